#include "installer/install_files.h"

#include "platform/files.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace installer {

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// The permissions of a newly created ordinary file under the process's umask.
mode_t ordinaryMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool copyContent(int from, int to, off_t size)
{
    // The kernel copies without passing the data through the program where it can.
    off_t left = size;
    while (left > 0) {
        const ssize_t copied = copy_file_range(from, nullptr, to, nullptr, static_cast<size_t>(left), 0);
        if (copied > 0) {
            left -= copied;
            continue;
        }
        if (copied == 0)
            break; // the file shrank while being copied; read the rest below
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
            errno == EPERM)
            break; // not supported here: plain reads and writes
        return false;
    }
    static thread_local char buffer[1 << 17];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        if (!writeAll(to, buffer, static_cast<size_t>(got)))
            return false;
    }
}

} // namespace

bool sameFolder(const QString& first, const QString& second)
{
    struct stat a {};
    struct stat b {};
    if (stat(native(first).constData(), &a) != 0 || stat(native(second).constData(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::optional<QString> existingEntry(const QString& folder, const QString& name)
{
    const QString path = platform::resolveNoCase(folder, name);
    struct stat info {};
    if (lstat(native(path).constData(), &info) != 0)
        return std::nullopt;
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool canReplace(const QString& path)
{
    struct stat info {};
    if (stat(native(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Root may write anything: the write bits stand for the read-only attribute.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           access(native(path).constData(), W_OK) == 0;
}

bool copyReplacing(const QString& source, const QString& target)
{
    const int from = open(native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return false;
    struct stat info {};
    if (fstat(from, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(from);
        return false;
    }
    const int slash = static_cast<int>(target.lastIndexOf(QLatin1Char('/')));
    // A hidden name: listings of the folder leave it out while it exists.
    QByteArray temporary = native(target.left(slash + 1) + QStringLiteral(".belltrove-copy-XXXXXX"));
    const int to = mkostemp(temporary.data(), O_CLOEXEC);
    if (to < 0) {
        close(from);
        return false;
    }
    bool ok = copyContent(from, to, info.st_size) && fchmod(to, ordinaryMode()) == 0;
    close(from);
    ok = close(to) == 0 && ok;
    ok = ok && rename(temporary.constData(), native(target).constData()) == 0;
    if (!ok)
        unlink(temporary.constData());
    return ok;
}

} // namespace installer
