/*
 * Stops the process part of the way through its first write to a chosen place. arm stores a piece
 * of path text, and the write functions defined at the end take the place of the C library's for
 * this program and look for that text in the path behind each descriptor. On a match they pass on
 * only part of the bytes, announce the path on standard output and never return; other calls go
 * through unchanged. arm has to be called before the write that is to be held.
 */
#include "tests/host/interrupted_writes/write_interruption.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set once before the write is started, read by every thread that writes.
std::atomic<const char *> armedPathPart {nullptr};
// Shared by all threads, so that several held writes give one announcement.
std::atomic<bool> announced {false};

template<typename Function>
Function next(const char *name)
{
    // The definition after this program's: the C library's, or a sanitizer's in front of it.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using WriteFunction = ssize_t (*)(int, const void *, size_t);
using PwriteFunction = ssize_t (*)(int, const void *, size_t, off_t);
using CopyRangeFunction = ssize_t (*)(int, loff_t *, int, loff_t *, size_t, unsigned int);
using SendfileFunction = ssize_t (*)(int, int, off_t *, size_t);

WriteFunction nextWrite()
{
    static const WriteFunction function = next<WriteFunction>("write");
    return function;
}

// The path of the regular file behind the descriptor when it holds the armed text; empty otherwise.
std::string heldPath(int fd)
{
    const char *part = armedPathPart.load(std::memory_order_acquire);
    if (!part)
        return {};
    struct stat info { };
    // Pipes, sockets and terminals are let through; only regular files are held.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    // readlink adds no terminating zero, so one byte is kept free for it.
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return {};
    path[length] = '\0';
    return std::strstr(path, part) ? std::string(path) : std::string();
}

[[noreturn]] void holdForEver(const std::string &path)
{
    if (!announced.exchange(true)) {
        // Goes through the next definition so that the announcement cannot itself be held.
        const std::string line = std::string(writeInterruption::kAnnouncement) + path + "\n";
        (void)nextWrite()(STDOUT_FILENO, line.data(), line.size());
    }
    // pause returns after a handled signal, hence the loop.
    for (;;)
        ::pause();
}

size_t half(size_t count)
{
    // half(10) is 5, and half(1) is 1, so at least one byte is written.
    return std::max<size_t>(1, count / 2);
}

} // namespace

void writeInterruption::arm(QByteArray pathPart)
{
    // The copy is needed because pathPart ends with this call; it is never freed, as any thread
    // may still read it.
    armedPathPart.store(strdup(pathPart.constData()), std::memory_order_release);
}

extern "C" {

ssize_t write(int fd, const void *buffer, size_t count)
{
    if (count > 0) {
        if (const std::string path = heldPath(fd); !path.empty()) {
            (void)nextWrite()(fd, buffer, half(count));
            holdForEver(path);
        }
    }
    return nextWrite()(fd, buffer, count);
}

ssize_t pwrite(int fd, const void *buffer, size_t count, off_t offset)
{
    static const PwriteFunction function = next<PwriteFunction>("pwrite");
    if (count > 0) {
        if (const std::string path = heldPath(fd); !path.empty()) {
            (void)function(fd, buffer, half(count), offset);
            holdForEver(path);
        }
    }
    return function(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t count, off_t offset)
{
    static const PwriteFunction function = next<PwriteFunction>("pwrite64");
    if (count > 0) {
        if (const std::string path = heldPath(fd); !path.empty()) {
            (void)function(fd, buffer, half(count), offset);
            holdForEver(path);
        }
    }
    return function(fd, buffer, count, offset);
}

// QFile::copy hands the copy to the kernel through these.
ssize_t copy_file_range(int in, loff_t *inOffset, int out, loff_t *outOffset, size_t count, unsigned int flags)
{
    static const CopyRangeFunction function = next<CopyRangeFunction>("copy_file_range");
    if (count > 0) {
        // The output is checked, not the source. At most 4096 bytes are copied: for a 1 MiB
        // request, half would be 524288.
        if (const std::string path = heldPath(out); !path.empty()) {
            (void)function(in, inOffset, out, outOffset, std::min<size_t>(half(count), 4096), flags);
            holdForEver(path);
        }
    }
    return function(in, inOffset, out, outOffset, count, flags);
}

ssize_t sendfile(int out, int in, off_t *offset, size_t count)
{
    static const SendfileFunction function = next<SendfileFunction>("sendfile");
    if (count > 0) {
        // sendfile takes the output descriptor first, unlike copy_file_range.
        if (const std::string path = heldPath(out); !path.empty()) {
            (void)function(out, in, offset, std::min<size_t>(half(count), 4096));
            holdForEver(path);
        }
    }
    return function(out, in, offset, count);
}

} // extern "C"
