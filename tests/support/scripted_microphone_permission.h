#pragma once

#include "engine/audio/microphone_permission.h"

#include <optional>

// A permission whose status the test sets, and whose pending prompt it answers by hand.
class ScriptedMicrophonePermission : public MicrophonePermission {
public:
    Status status() override { return current; }
    void requestAccess(std::function<void(bool granted)> answer) override { pending = std::move(answer); }
    // Answers the open prompt, if any.
    void answer(bool granted)
    {
        if (auto callback = std::exchange(pending, nullptr))
            callback(granted);
    }

    Status current = Status::Authorized;
    std::function<void(bool)> pending;
};
