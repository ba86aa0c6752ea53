#pragma once

// The short taps a control gives the hand at a press or at the start of a drag. Controls call it at those
// moments whatever the device; where there is nothing to buzz the layer does nothing.
class HapticFeedback {
public:
    virtual ~HapticFeedback() = default;

    // A tap was accepted.
    virtual void lightImpact() = 0;
    // A drag picked something up.
    virtual void selectionClick() = 0;

    // The process's layer: desktops have no actuator, so it does nothing.
    static HapticFeedback &platform();
};
