#include "installer/install_files.h"

#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <stdio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace installer {

namespace {

QByteArray native(const QString& path)
{
    return platform::nativePath(path);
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
        const ssize_t copied =
            copy_file_range(from, nullptr, to, nullptr, static_cast<size_t>(left), 0);
        if (copied > 0) {
            left -= copied;
            continue;
        }
        if (copied == 0)
            return true; // the file shrank while being copied
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
            errno == EPERM)
            break; // not supported here: plain reads and writes
        return false;
    }
    if (left == 0)
        return true;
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
    struct stat a { };
    struct stat b { };
    if (stat(native(first).constData(), &a) != 0 || stat(native(second).constData(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

FolderIndex::FolderIndex(const QString& folder)
{
    platform::WildcardListing listing(folder, QStringLiteral("*"));
    while (std::optional<QString> name = listing.next())
        add(*name);
}

std::optional<QString> FolderIndex::find(const QString& name) const
{
    if (m_exact.contains(name))
        return name;
    const auto found = m_folded.constFind(platform::foldCase(name));
    if (found == m_folded.constEnd())
        return std::nullopt;
    return *found;
}

void FolderIndex::add(const QString& name)
{
    m_exact.insert(name);
    m_folded.insert(platform::foldCase(name), name);
}

bool canReplace(const QString& path)
{
    struct stat info { };
    if (stat(native(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Root may write anything: the write bits stand for the read-only attribute.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           access(native(path).constData(), W_OK) == 0;
}

bool copyReplacing(const QString& source, const QString& target, bool replacing)
{
    platform::ignoreFileSizeSignal();
    const int from = open(native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return false;
    struct stat info { };
    if (fstat(from, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(from);
        return false;
    }
    // New file or replacement alike, the copy is written under a hidden name beside the
    // target (listings leave it out) and takes the target's name only when it is whole, so
    // that a name of the game folder never holds a part of a file, whenever the install
    // stops. Created like any new file, it gets ordinary permissions under the umask.
    static std::atomic<unsigned> serial{0};
    const QByteArray path = native(target);
    const QByteArray folder = path.left(path.lastIndexOf('/') + 1);
    static const QByteArray process = QByteArray::number(getpid()) + '-';
    const QByteArray stem = folder + kCopyTemporaryPrefix + process;
    QByteArray temporary;
    int to = -1;
    for (int attempt = 0; to < 0 && attempt < 100; ++attempt) {
        temporary = stem + QByteArray::number(++serial);
        to = open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (to < 0 && errno != EEXIST)
            break;
    }
    if (to < 0) {
        close(from);
        return false;
    }
    // No sync of each sound file: the name changes only once the copy is whole, which is
    // what keeps every name whole when the program stops or is killed. A crash of the whole
    // system may leave the newest copies empty, as after cp, and installing again brings
    // them back; syncing each file would cost many times the copy. (The small text files
    // that the programs rewrite are synced: platform::replaceFile.)
    bool ok = copyContent(from, to, info.st_size);
    close(from);
    ok = close(to) == 0 && ok;
    if (ok && replacing && renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, path.constData(),
                        RENAME_EXCHANGE) == 0) {
        // The new file took the name in one step and the old one now has the temporary
        // name. A plain rename over the old file would make ext4 write the new file's data
        // out at once (its guard for programs that rename without syncing), which costs
        // more than the copy; the exchange leaves the data to the usual write-back.
        if (unlink(temporary.constData()) == 0)
            return true;
        // What had the name was no file (a folder): it gets its name back.
        renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, path.constData(), RENAME_EXCHANGE);
        unlink(temporary.constData());
        return false;
    }
    // No file of that name (a name that came meanwhile is replaced all the same), or a file
    // system without the exchange.
    ok = ok && rename(temporary.constData(), path.constData()) == 0;
    if (!ok)
        unlink(temporary.constData());
    return ok;
}

void removeLeftoverCopies(const QString& folder)
{
    platform::removeLeftoverFiles(native(folder), [](const char* name) {
        return std::strncmp(name, kCopyTemporaryPrefix, std::strlen(kCopyTemporaryPrefix)) == 0;
    });
}

} // namespace installer
