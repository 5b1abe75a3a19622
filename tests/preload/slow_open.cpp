// Loaded into a real program under test (LD_PRELOAD) to make one folder a slow medium, as a
// scratched disc or a busy network share is: every open of a file below the folder
// BELLTROVE_SLOW_FOLDER waits BELLTROVE_SLOW_OPEN_MS milliseconds, one open at a time
// (the medium serves one request after the other, however many threads ask). Reads stay as
// fast as the file system makes them. Nothing else of the program changes.
#undef _FORTIFY_SOURCE

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>

namespace {

const char* slowFolder;
size_t slowFolderLength;
long slowMs;
pthread_mutex_t medium = PTHREAD_MUTEX_INITIALIZER;

__attribute__((constructor)) void readSettings()
{
    slowFolder = getenv("BELLTROVE_SLOW_FOLDER");
    slowFolderLength = slowFolder ? strlen(slowFolder) : 0;
    const char* ms = getenv("BELLTROVE_SLOW_OPEN_MS");
    slowMs = ms ? atol(ms) : 0;
}

void waitForMedium(const char* path)
{
    if (!slowFolderLength || slowMs <= 0 || !path || strncmp(path, slowFolder, slowFolderLength) != 0 ||
        (path[slowFolderLength] != '/' && path[slowFolderLength] != '\0'))
        return;
    const int saved = errno;
    pthread_mutex_lock(&medium);
    timespec wait = {slowMs / 1000, (slowMs % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
    pthread_mutex_unlock(&medium);
    errno = saved;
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
        return real(path, flags, mode);                                                    \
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
        return real(folder, path, flags, mode);                                            \
    }

SLOW_OPEN(open)
SLOW_OPEN(open64)
SLOW_OPENAT(openat)
SLOW_OPENAT(openat64)
