#pragma once

#include "host/inference/zelmora_ort_error.h"
#include "host/inference/zelmora_ort_tensor.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ort {
struct Session;
}
class ZelmoraORTRunControl;

// One ONNX Runtime session, built only from model bytes in memory with the options every speech model gets, run on
// the CPU. Failures are reported through the error out-parameter (when given) and an empty answer; nothing throws.
// There is no lock around the session: each engine runs one operation at a time.
class ZelmoraORTInMemorySession {
public:
    using Tensors = std::map<std::string, ZelmoraORTTensor>;

    // Holds no session: runs fail with "ORT session is not initialized.".
    ZelmoraORTInMemorySession();
    ~ZelmoraORTInMemorySession();
    ZelmoraORTInMemorySession(ZelmoraORTInMemorySession &&other) noexcept;
    ZelmoraORTInMemorySession &operator=(ZelmoraORTInMemorySession &&other) noexcept;

    // Builds the session from the bytes, then overwrites them with zeros, whether creation succeeded or not.
    // A thread count below 1 means 2.
    static std::optional<ZelmoraORTInMemorySession> initWithMutableBytes(
        void *bytes, std::size_t length, std::int32_t intraOpThreads, ZelmoraORTError *error);
    static std::optional<ZelmoraORTInMemorySession> initWithMutableModelData(
        std::vector<std::uint8_t> &modelData, std::int32_t intraOpThreads, ZelmoraORTError *error);

    // Inputs are wrapped in place (the caller's buffers must hold at least what the shape needs); each requested
    // output is copied into a new tensor. A control that is cancelled refuses the run; a cancel during the run
    // stops it with the runtime's error.
    std::optional<Tensors> runWithInputs(const Tensors &inputs, const std::vector<std::string> &outputNames,
        ZelmoraORTRunControl *control, ZelmoraORTError *error) const;

    bool hasSession() const { return m_session != nullptr; }

private:
    explicit ZelmoraORTInMemorySession(std::unique_ptr<Ort::Session> session);

    std::unique_ptr<Ort::Session> m_session;
};
