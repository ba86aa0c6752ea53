#pragma once

#include "host/inference/zelmora_memory.h"

#include <cstdint>
#include <vector>

// Overwrites a model entry's bytes with zeros when the scope ends, so decoded entries leave no plain copy behind
// whether decoding succeeds or throws.
class ZelmoraWipeOnExit {
public:
    explicit ZelmoraWipeOnExit(std::vector<std::uint8_t> &bytes)
        : m_bytes(bytes)
    {
    }
    ~ZelmoraWipeOnExit() { ZelmoraSecureZeroData(&m_bytes); }
    ZelmoraWipeOnExit(const ZelmoraWipeOnExit &) = delete;
    ZelmoraWipeOnExit &operator=(const ZelmoraWipeOnExit &) = delete;

private:
    std::vector<std::uint8_t> &m_bytes;
};
