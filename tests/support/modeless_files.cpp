#include "modeless_files.h"

#include <atomic>
#include <cerrno>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<int> failWith{0};
std::atomic<int> refusedCount{0};

} // namespace

// Defined in the test program, this fchmod is the one that the code linked into it calls;
// the system call is made directly when no failure is asked for.
extern "C" int fchmod(int fd, mode_t mode)
{
    if (const int error = failWith.load()) {
        ++refusedCount;
        errno = error;
        return -1;
    }
    return int(syscall(SYS_fchmod, fd, mode));
}

namespace testsupport {

ModelessFiles::ModelessFiles(int error)
{
    refusedCount = 0;
    failWith = error;
}

ModelessFiles::~ModelessFiles()
{
    failWith = 0;
}

int ModelessFiles::refused()
{
    return refusedCount;
}

} // namespace testsupport
