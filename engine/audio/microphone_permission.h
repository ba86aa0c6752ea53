#pragma once

#include <functional>

// The platform's microphone authorisation: the status, and a request that shows the prompt when nothing was
// decided yet. The answer may arrive later, on any thread.
class MicrophonePermission {
public:
    enum class Status { NotDetermined, Restricted, Denied, Authorized };

    virtual ~MicrophonePermission() = default;
    virtual Status status() = 0;
    virtual void requestAccess(std::function<void(bool granted)> answer) = 0;
};
