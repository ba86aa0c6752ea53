#include "host/inference/zelmora_memory.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

TEST(ZelmoraMemory, SecureZeroClearsEveryByteAndIgnoresNothing)
{
    std::vector<std::uint8_t> data {1, 2, 3, 255};
    ZelmoraSecureZeroData(&data);
    EXPECT_EQ(data, (std::vector<std::uint8_t> {0, 0, 0, 0}));

    std::uint8_t bytes[] = {9, 9, 9};
    ZelmoraSecureZeroBytes(bytes + 1, 2);
    EXPECT_EQ(bytes[0], 9);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0);

    ZelmoraSecureZeroData(nullptr);
    ZelmoraSecureZeroBytes(nullptr, 10);
    ZelmoraSecureZeroBytes(bytes, 0);
    EXPECT_EQ(bytes[0], 9);
}

// On Linux the answer is the memory really left (not the "always plenty" answer of other platforms), so the
// recogniser's low-memory gate means something here.
TEST(ZelmoraMemory, AvailableMemoryIsTheSystemsFigure)
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    std::uint64_t total = 0;
    while (in >> key >> kib >> unit) {
        if (key == "MemTotal:")
            total = kib * 1024;
    }
    ASSERT_GT(total, 0u);
    const std::uint64_t available = ZelmoraAvailableProcessMemory();
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, total);
    ZelmoraReleaseMallocMemory(); // must simply not fail
}
