#pragma once

#include "engine/audio/microphone_permission.h"

// Linux asks no microphone permission of a program outside a sandbox: access is always authorised.
class DesktopMicrophonePermission : public MicrophonePermission {
public:
    Status status() override { return Status::Authorized; }
    void requestAccess(std::function<void(bool granted)> answer) override { answer(true); }
};
