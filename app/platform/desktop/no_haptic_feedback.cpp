/*
 * Gives every caller the same do-nothing haptic layer, built at first use.
 */
#include "app/platform/desktop/no_haptic_feedback.h"

HapticFeedback &HapticFeedback::platform()
{
    static NoHapticFeedback none;
    return none;
}
