#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_call.h"
#include "engine/method_response.h"
#include "engine/method_result.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <string>

using MethodCallHandler = std::function<void(const MethodCall &call, MethodResult result)>;

// A named channel of method calls over a messenger, encoded with StandardMethodCodec both ways.
// Main thread only (answers may come from any thread through MethodResult).
class MethodChannel {
public:
    MethodChannel(BinaryMessenger messenger, std::string name);
    // Removes the handler this channel installed, unless another one replaced it meanwhile.
    ~MethodChannel();
    MethodChannel(const MethodChannel &) = delete;
    MethodChannel &operator=(const MethodChannel &) = delete;

    const std::string &name() const { return m_name; }

    // Answers on the main thread, on a later turn of the event loop.
    QCoro::Task<MethodResponse> invokeMethod(std::string method, EncodableValue arguments = {}) const;
    void invokeMethod(
        std::string method, EncodableValue arguments, std::function<void(const MethodResponse &)> onResponse) const;

    // An empty handler removes the current one; calls then get the not-implemented answer.
    void setMethodCallHandler(MethodCallHandler handler);

private:
    BinaryMessenger m_messenger;
    std::string m_name;
    BinaryMessenger::HandlerId m_handlerId = 0;
};
