#pragma once

#include "app/platform/desktop/haptic_feedback.h"

// Haptics on a desktop: there is no actuator to drive, so every call is accepted and does nothing.
class NoHapticFeedback final : public HapticFeedback {
public:
    void lightImpact() override { }
    void selectionClick() override { }
};
