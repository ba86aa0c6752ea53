#pragma once

#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"

#include <memory>
#include <optional>
#include <string>

// The handler's side of one method call: answer it once, from any thread; the caller gets the answer on the main
// thread. Copies share the call, and only the first answer counts. A call that is never answered (every copy
// dropped) is answered with the error "no_reply", so that its caller does not wait for ever.
class MethodResult {
public:
    explicit MethodResult(BinaryReply reply);

    void success(const EncodableValue &result = {}) const;
    void error(const std::string &code, const std::optional<std::string> &message = std::nullopt,
        const EncodableValue &details = {}) const;
    void notImplemented() const;

    bool isAnswered() const;

private:
    struct Call;
    std::shared_ptr<Call> m_call;
};
