#pragma once

// Real short file systems for tests of what happens when a write cannot complete.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace testsupport {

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
        std::vector<std::pair<QString, QByteArray>> files;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            QFile file(QDir(folder).filePath(name));
            if (file.open(QIODevice::ReadOnly))
                files.emplace_back(name, file.readAll());
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (mount("belltrove-test", QFile::encodeName(folder).constData(), "tmpfs", 0,
                  options.constData()) != 0) {
            m_why = "mount of a tmpfs failed";
            return;
        }
        m_mounted = true;
        for (const auto& [name, bytes] : files) {
            QFile file(QDir(folder).filePath(name));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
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
