#pragma once

// Real short file systems for tests of what happens when a write cannot complete.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace testsupport {

// The files that a folder holds (hidden ones too), read before a file system is mounted over
// it, so that the same files can be written onto the new one.
class FolderFiles {
public:
    explicit FolderFiles(const QString& folder)
    {
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            QFile file(QDir(folder).filePath(name));
            if (file.open(QIODevice::ReadOnly))
                m_files.emplace_back(name, file.readAll());
        }
    }
    void writeTo(const QString& folder) const
    {
        for (const auto& [name, bytes] : m_files) {
            QFile file(QDir(folder).filePath(name));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
    }

private:
    std::vector<std::pair<QString, QByteArray>> m_files;
};

// A small tmpfs mounted over a folder, with the files that the folder held copied onto it,
// so that a program working in that folder meets a real file system that runs out of space.
// Needs root (mount); mounted() is false otherwise and why() says so. Unmounted when it goes,
// which brings the folder's old files back.
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder, qint64 bytes = 1024 * 1024) : m_folder(folder)
    {
        if (geteuid() != 0) {
            m_why = "mounting a small file system needs root";
            return;
        }
        const FolderFiles files(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (mount("belltrove-test", QFile::encodeName(folder).constData(), "tmpfs", 0,
                  options.constData()) != 0) {
            m_why = "mount of a tmpfs failed";
            return;
        }
        m_mounted = true;
        files.writeTo(folder);
    }
    ~SmallDisk()
    {
        if (m_mounted)
            umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const char* why() const { return m_why; }

    // Takes the free space with a hidden file until no byte more fits, then gives back
    // `pagesLeft` pages of 4 kB. True when the file system was full.
    bool fill(int pagesLeft = 0)
    {
        const QByteArray filler = QFile::encodeName(QDir(m_folder).filePath(".filler"));
        const int fd = open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        static const QByteArray block(1 << 16, 'f');
        bool full = false;
        off_t size = 0;
        for (qsizetype chunk = block.size(); chunk > 0;) {
            const ssize_t written = write(fd, block.constData(), static_cast<size_t>(chunk));
            if (written > 0) {
                size += written;
            } else if (written < 0 && errno == ENOSPC) {
                if (chunk == 1) {
                    full = true;
                    break;
                }
                chunk /= 2;
            } else {
                break;
            }
        }
        if (full && pagesLeft > 0)
            full = ftruncate(fd, std::max<off_t>(0, (size / 4096 - pagesLeft) * 4096)) == 0;
        close(fd);
        return full;
    }

private:
    QString m_folder;
    bool m_mounted = false;
    const char* m_why = "";
};

// A program's exit code, its output kept out of the test's.
inline int runQuietly(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// A small ext4 file system in a file of its own, mounted over a folder through a loop
// device, with the files that the folder held copied onto it: a real disk file system, on
// which (unlike tmpfs) a new name needs a block of the disk once the folder's blocks are full.
// Needs root, mkfs.ext4 and loop devices; mounted() is false otherwise and why() says so.
class SmallExt4Disk {
public:
    explicit SmallExt4Disk(const QString& folder, int kilobytes = 2048) : m_folder(folder)
    {
        if (geteuid() != 0) {
            m_why = "mounting a file system needs root";
            return;
        }
        const FolderFiles files(folder);
        const QString image = m_image.filePath("disk.ext4");
        // Blocks of 1 kB, none kept for root, no journal and folders as plain lists: the
        // blocks in use are few and known.
        if (!m_image.isValid() ||
            runQuietly("mkfs.ext4", {"-q", "-F", "-b", "1024", "-m", "0", "-N", "256",
                                            "-O", "^has_journal,^dir_index", image,
                                            QString::number(kilobytes)}) != 0) {
            m_why = "mkfs.ext4 failed or is missing";
            return;
        }
        if (runQuietly("mount", {"-o", "loop", image, folder}) != 0) {
            m_why = "mounting the image through a loop device failed";
            return;
        }
        m_mounted = true;
        files.writeTo(folder);
        ::sync();
    }
    ~SmallExt4Disk()
    {
        if (m_mounted)
            umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallExt4Disk(const SmallExt4Disk&) = delete;
    SmallExt4Disk& operator=(const SmallExt4Disk&) = delete;

    bool mounted() const { return m_mounted; }
    const char* why() const { return m_why; }

    // Leaves room for `blocksLeft` blocks of data and none for another name in the folder:
    // the data blocks are taken by a hidden file, then the folder is filled with empty
    // hidden files of names `nameLength` long until it cannot grow, then `blocksLeft` blocks
    // are given back. True when it came out so.
    bool fillFolderAndDisk(int nameLength, int blocksLeft)
    {
        const QByteArray dir = QFile::encodeName(m_folder) + '/';
        const QByteArray filler = dir + ".filler";
        const int fd = open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        static const QByteArray block(1024, 'f');
        off_t size = 0;
        for (ssize_t written; (written = write(fd, block.constData(), block.size())) > 0;)
            size += written;
        fsync(fd);
        bool folderFull = false;
        for (int i = 0; i < 100000 && !folderFull; ++i) {
            QByteArray name = "." + QByteArray::number(i);
            name = name.leftJustified(nameLength, 'n');
            const int made = open((dir + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (made >= 0)
                close(made);
            else
                folderFull = errno == ENOSPC;
        }
        const bool ok = folderFull && ftruncate(fd, std::max<off_t>(0, size - blocksLeft * 1024)) == 0 &&
                        fsync(fd) == 0;
        close(fd);
        return ok;
    }

private:
    QTemporaryDir m_image;
    QString m_folder;
    bool m_mounted = false;
    const char* m_why = "";
};

// A FAT file system in a file of its own, mounted over a folder by the FUSE FAT driver
// (fusefat), with the files that the folder held copied onto it: a game folder on a memory
// stick or a disc image as that driver serves it, which keeps no file modes (a change of
// mode answers ENOSYS), makes no unnamed files and exchanges no names. Needs root (/dev/fuse),
// mkfs.fat (package dosfstools) and fusefat; mounted() is false otherwise and why() says so.
class FatDisk {
public:
    explicit FatDisk(const QString& folder) : m_folder(folder)
    {
        if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0) {
            m_why = "mounting through FUSE needs root and /dev/fuse";
            return;
        }
        const FolderFiles files(folder);
        const QString image = m_image.filePath("disk.fat");
        // FAT32: its folders hold as many names as the game folder needs (FAT12 and FAT16
        // give the top folder 512 entries, and a long name takes several).
        if (!m_image.isValid() || runQuietly("mkfs.fat", {"-C", "-F", "32", image, "40960"}) != 0) {
            m_why = "mkfs.fat failed or is missing (package dosfstools)";
            return;
        }
        // Over the folder, which holds files (nonempty).
        if (runQuietly("fusefat", {"-o", "rw+,nonempty", image, folder}) != 0) {
            m_why = "fusefat failed or is missing (package fusefat)";
            return;
        }
        // The driver's own answer says nothing of the mount: the folder must now be FUSE's.
        struct statfs mounted {};
        constexpr long kFuseMagic = 0x65735546;
        if (statfs(QFile::encodeName(folder).constData(), &mounted) != 0 ||
            long(mounted.f_type) != kFuseMagic) {
            m_why = "fusefat did not mount the image";
            return;
        }
        m_mounted = true;
        files.writeTo(folder);
    }
    ~FatDisk()
    {
        if (m_mounted)
            umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    FatDisk(const FatDisk&) = delete;
    FatDisk& operator=(const FatDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const char* why() const { return m_why; }

private:
    QTemporaryDir m_image;
    QString m_folder;
    bool m_mounted = false;
    const char* m_why = "";
};

// A limit on the size of the files that this process writes, with the signal that passing it
// raises ignored, so that write() fails with EFBIG as on a full disk. The whole process is
// limited while it lives; the old limit and handler come back when it goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_saved;
        small.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return m_ok; }

private:
    struct rlimit m_saved {};
    void (*m_handler)(int) = SIG_DFL;
    bool m_ok = false;
};

} // namespace testsupport
