#pragma once

namespace testsupport {

// While an object lives, this process is on a file system that keeps no file modes: every
// change of an open file's mode (fchmod) fails with `error`, as FAT through FUSE answers
// (ENOSYS), or another such file system (EOPNOTSUPP, EPERM). Any other error stands for a
// real fault. The test program's own fchmod stands in front of the C library's for the code
// under test (see modeless_files.cpp).
class ModelessFiles {
public:
    explicit ModelessFiles(int error);
    ~ModelessFiles();
    ModelessFiles(const ModelessFiles&) = delete;
    ModelessFiles& operator=(const ModelessFiles&) = delete;
    // How many mode changes were refused so far: the test sees that the case was reached.
    static int refused();
};

} // namespace testsupport
