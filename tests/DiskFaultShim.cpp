// Makes one folder read-only or full for the program, root or not: the C library calls that write
// there fail as the kernel would fail them. Preloaded into the real clock, linked into a test.
//
// $TIKTAK_DISK_FAULT names a control file, read at every call that could write into a folder:
// absent or empty, nothing fails; "readonly DIR" makes creating, renaming into and writing in DIR
// fail with EROFS; "full DIR" lets a new file be made there but its first write stores only half
// of what it is given (as a file system does when it fills up) and every later write fails with
// ENOSPC. Only the calls the program makes its files with are covered: mkstemp, mkdir, rename,
// write, and open making a file (the lock file) that is not there yet.
#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Fault { None, ReadOnly, Full };

struct State
{
    Fault fault = Fault::None;
    std::string dir; // the folder as the kernel names it, without a trailing slash
};

// The control file as it is now. Read with the raw system calls, which are not covered.
State current()
{
    State state;
    const char *control = std::getenv("TIKTAK_DISK_FAULT");
    if (!control || !*control)
        return state;
    const int fd = ::open(control, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return state;
    char text[PATH_MAX + 16] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return state;
    std::string line(text, size_t(n));
    line = line.substr(0, line.find('\n'));
    const size_t space = line.find(' ');
    if (space == std::string::npos)
        return state;
    const std::string kind = line.substr(0, space);
    char resolved[PATH_MAX];
    if (!::realpath(line.substr(space + 1).c_str(), resolved))
        return state;
    state.dir = resolved;
    state.fault = kind == "readonly" ? Fault::ReadOnly : kind == "full" ? Fault::Full : Fault::None;
    return state;
}

// Whether path is the folder or lies inside it. Relative paths are taken from the working folder.
bool inside(const State &state, const char *path)
{
    if (!path)
        return false;
    std::string p = path;
    if (p.empty() || p[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return false;
        p = std::string(cwd) + '/' + p;
    }
    return p == state.dir || p.compare(0, state.dir.size() + 1, state.dir + '/') == 0;
}

template <typename F>
F next(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

int failWith(int error)
{
    errno = error;
    return -1;
}

} // namespace

extern "C" {

int mkstemp(char *templ)
{
    static const auto real = next<int (*)(char *)>("mkstemp");
    const State state = current();
    if (state.fault == Fault::ReadOnly && inside(state, templ))
        return failWith(EROFS);
    return real(templ);
}

int mkstemp64(char *templ)
{
    return mkstemp(templ);
}

int open(const char *path, int flags, ...)
{
    static const auto real = next<int (*)(const char *, int, ...)>("open");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
        const State state = current();
        struct stat st;
        if (state.fault == Fault::ReadOnly && inside(state, path) && ::lstat(path, &st) != 0)
            return failWith(EROFS);
    }
    return real(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    return open(path, flags, mode);
}

int mkdir(const char *path, mode_t mode)
{
    static const auto real = next<int (*)(const char *, mode_t)>("mkdir");
    const State state = current();
    if (state.fault != Fault::None && inside(state, path))
        return failWith(state.fault == Fault::ReadOnly ? EROFS : ENOSPC);
    return real(path, mode);
}

int rename(const char *from, const char *to)
{
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    const State state = current();
    if (state.fault == Fault::ReadOnly && (inside(state, from) || inside(state, to)))
        return failWith(EROFS);
    return real(from, to);
}

ssize_t write(int fd, const void *data, size_t count)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    // Sockets, pipes and terminals go straight through, and so does everything while no fault is set.
    struct stat st;
    if (count == 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return real(fd, data, count);
    const State state = current();
    if (state.fault == Fault::None)
        return real(fd, data, count);
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX] = {};
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0 || !inside(state, path))
        return real(fd, data, count);
    if (state.fault == Fault::ReadOnly)
        return failWith(EROFS);
    if (st.st_size == 0 && count > 1)
        return real(fd, data, count / 2);
    return failWith(ENOSPC);
}

} // extern "C"
