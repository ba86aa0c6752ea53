/*
 * Wipes buffers, hands freed heap back to the system and estimates how much memory the process may
 * still take. The estimate starts at the largest value and is lowered by the figures read from
 * /proc and the cgroup files, so a source that cannot be read sets no bound.
 */
#include "host/inference/zelmora_memory.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <malloc.h>
#include <optional>
#include <string.h>
#include <string>

namespace {
std::optional<std::uint64_t> readNumber(const std::string &path)
{
    std::ifstream in(path);
    std::uint64_t value = 0;
    if (in >> value)
        return value;
    return std::nullopt; // missing, unreadable, or "max"
}

std::optional<std::uint64_t> systemAvailableBytes()
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    // Expects a key, a number and a unit on each line; the loop ends at the first field that does
    // not fit this pattern.
    while (in >> key >> kib >> unit) {
        if (key == "MemAvailable:")
            return kib * 1024;
    }
    return std::nullopt;
}

// Room left under the cgroup v2 limit of this process, when it has one.
std::optional<std::uint64_t> cgroupAvailableBytes()
{
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("0::", 0) != 0)
            continue;
        // The entry "0::/app.slice" loses its first three characters and gives
        // /sys/fs/cgroup/app.slice.
        const std::string dir = "/sys/fs/cgroup" + line.substr(3);
        const std::optional<std::uint64_t> limit = readNumber(dir + "/memory.max");
        const std::optional<std::uint64_t> used = readNumber(dir + "/memory.current");
        if (!limit || !used)
            return std::nullopt;
        // Usage can stand above the limit: with a limit of 100 and 130 used, the unsigned
        // difference would wrap to a huge number, so the answer is 0.
        return *limit > *used ? *limit - *used : 0;
    }
    return std::nullopt;
}
} // namespace

void ZelmoraSecureZeroData(std::vector<std::uint8_t> *data)
{
    if (data)
        ZelmoraSecureZeroBytes(data->data(), data->size());
}

void ZelmoraSecureZeroBytes(void *bytes, std::size_t count)
{
    if (bytes && count > 0)
        explicit_bzero(bytes, count); // unlike memset, never removed as a dead store
}

void ZelmoraReleaseMallocMemory()
{
    malloc_trim(0);
}

std::uint64_t ZelmoraAvailableProcessMemory()
{
    std::uint64_t available = std::numeric_limits<std::uint64_t>::max();
    if (const std::optional<std::uint64_t> system = systemAvailableBytes())
        available = *system;
    if (const std::optional<std::uint64_t> group = cgroupAvailableBytes())
        available = std::min(available, *group);
    return available;
}
