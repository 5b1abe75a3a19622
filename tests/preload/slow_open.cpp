// Loaded into a real program under test (LD_PRELOAD) to make one folder a slow medium, as a
// scratched disc, a CD drive or a busy network share is: every open of a file below the folder
// BELLTROVE_SLOW_FOLDER waits BELLTROVE_SLOW_OPEN_MS milliseconds, and with
// BELLTROVE_SLOW_READ_KBPS every read from such a file takes as long as that many kilobytes
// (1 000 bytes) a second allow, one request at a time (the medium serves one request after
// the other, however many threads ask). The medium is another file system than the one
// copied to: a copy from it goes through reads, not the kernel's copy between files.
// Nothing else of the program changes.
#undef _FORTIFY_SOURCE

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>

namespace {

const char* slowFolder;
size_t slowFolderLength;
long slowMs;
long bytesPerSecond;
pthread_mutex_t medium = PTHREAD_MUTEX_INITIALIZER;
// The descriptors open on files of the medium.
constexpr int kMostDescriptors = 1 << 16;
std::atomic<bool> onMedium[kMostDescriptors];

__attribute__((constructor)) void readSettings()
{
    slowFolder = getenv("BELLTROVE_SLOW_FOLDER");
    slowFolderLength = slowFolder ? strlen(slowFolder) : 0;
    const char* ms = getenv("BELLTROVE_SLOW_OPEN_MS");
    slowMs = ms ? atol(ms) : 0;
    const char* kbps = getenv("BELLTROVE_SLOW_READ_KBPS");
    bytesPerSecond = kbps ? atol(kbps) * 1000 : 0;
}

bool isOnMedium(const char* path)
{
    return slowFolderLength && path && strncmp(path, slowFolder, slowFolderLength) == 0 &&
           (path[slowFolderLength] == '/' || path[slowFolderLength] == '\0');
}

bool isOnMedium(int fd)
{
    return fd >= 0 && fd < kMostDescriptors && onMedium[fd].load(std::memory_order_relaxed);
}

// Holds the medium for `us` microseconds.
void busyMedium(long long us)
{
    if (us <= 0)
        return;
    const int saved = errno;
    pthread_mutex_lock(&medium);
    timespec wait = {time_t(us / 1000000), long(us % 1000000) * 1000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
    pthread_mutex_unlock(&medium);
    errno = saved;
}

void waitForMedium(const char* path)
{
    if (slowMs > 0 && isOnMedium(path))
        busyMedium(slowMs * 1000LL);
}

int opened(const char* path, int fd)
{
    if (fd >= 0 && fd < kMostDescriptors)
        onMedium[fd].store(isOnMedium(path), std::memory_order_relaxed);
    return fd;
}

// Read `bytes` from the medium: the time that takes at its speed.
ssize_t hasRead(int fd, ssize_t bytes)
{
    if (bytes > 0 && bytesPerSecond > 0 && isOnMedium(fd))
        busyMedium(bytes * 1000000LL / bytesPerSecond);
    return bytes;
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

} // namespace

#define SLOW_OPEN(name)                                                                    \
    extern "C" int name(const char* path, int flags, ...)                                             \
    {                                                                                      \
        static int (*real)(const char*, int, ...);                                         \
        if (!real)                                                                         \
            real = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, #name));                \
        va_list arguments;                                                                 \
        va_start(arguments, flags);                                                        \
        const mode_t mode = modeOf(flags, arguments);                                      \
        va_end(arguments);                                                                 \
        waitForMedium(path);                                                               \
        return opened(path, real(path, flags, mode));                                                    \
    }

#define SLOW_OPENAT(name)                                                                  \
    extern "C" int name(int folder, const char* path, int flags, ...)                                 \
    {                                                                                      \
        static int (*real)(int, const char*, int, ...);                                    \
        if (!real)                                                                         \
            real = reinterpret_cast<int (*)(int, const char*, int, ...)>(dlsym(RTLD_NEXT, #name));           \
        va_list arguments;                                                                 \
        va_start(arguments, flags);                                                        \
        const mode_t mode = modeOf(flags, arguments);                                      \
        va_end(arguments);                                                                 \
        waitForMedium(path);                                                               \
        return opened(path, real(folder, path, flags, mode));                                            \
    }

SLOW_OPEN(open)
SLOW_OPEN(open64)
SLOW_OPENAT(openat)
SLOW_OPENAT(openat64)

// Reads from the medium take their time; the kernel's copies between files are refused as
// between two file systems, so that a copy reads.
extern "C" ssize_t read(int fd, void* buffer, size_t size)
{
    static auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    return hasRead(fd, real(fd, buffer, size));
}

extern "C" ssize_t __read_chk(int fd, void* buffer, size_t size, size_t)
{
    return read(fd, buffer, size);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t size, off_t offset)
{
    static auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
    return hasRead(fd, real(fd, buffer, size, offset));
}

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset)
{
    return pread64(fd, buffer, size, offset);
}

extern "C" ssize_t readv(int fd, const iovec* parts, int count)
{
    static auto real = next<ssize_t (*)(int, const iovec*, int)>("readv");
    return hasRead(fd, real(fd, parts, count));
}

extern "C" ssize_t copy_file_range(int in, off_t* inAt, int out, off_t* outAt, size_t size,
                                   unsigned flags)
{
    static auto real = next<ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned)>("copy_file_range");
    if (bytesPerSecond > 0 && isOnMedium(in)) {
        errno = EXDEV;
        return -1;
    }
    return real(in, inAt, out, outAt, size, flags);
}

extern "C" ssize_t sendfile64(int out, int in, off_t* at, size_t size)
{
    static auto real = next<ssize_t (*)(int, int, off_t*, size_t)>("sendfile64");
    if (bytesPerSecond > 0 && isOnMedium(in)) {
        errno = EINVAL;
        return -1;
    }
    return real(out, in, at, size);
}

extern "C" ssize_t sendfile(int out, int in, off_t* at, size_t size)
{
    return sendfile64(out, in, at, size);
}

extern "C" int close(int fd)
{
    static auto real = next<int (*)(int)>("close");
    if (fd >= 0 && fd < kMostDescriptors)
        onMedium[fd].store(false, std::memory_order_relaxed);
    return real(fd);
}
