#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Memory helpers of the host, callable from any thread.

// Overwrites every byte with zero in a way the optimiser keeps; nothing for a null object.
void ZelmoraSecureZeroData(std::vector<std::uint8_t> *data);
// Overwrites count bytes from bytes with zero; nothing for a null pointer or a count of zero.
void ZelmoraSecureZeroBytes(void *bytes, std::size_t count);
// Asks the allocator to hand free memory back to the system.
void ZelmoraReleaseMallocMemory();
// The memory still available to the process, in bytes: the system's available memory, bounded by the process's
// memory control group when it has a limit; the largest value when neither can be read.
std::uint64_t ZelmoraAvailableProcessMemory();
