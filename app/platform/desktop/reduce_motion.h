#pragma once

#include <optional>

class QVariant;

// Whether the desktop asks for no animations, one flag for the whole process: set once at start-up from the
// platform and read by every view that animates (a page turn then changes the page at once).
class ReduceMotion {
public:
    static bool isEnabled();
    static void setEnabled(bool enabled);

    // ZELMORA_REDUCE_MOTION=1 (or 0) when set; else the desktop's animation setting read from the XDG desktop
    // portal; else off. Asks the session bus, so it is called once, at start-up.
    static bool readFromPlatform();

    // The portal's answer for org.gnome.desktop.interface enable-animations, given as a value, a variant or the
    // nested variant that Read returns; none when it holds no boolean.
    static std::optional<bool> animationsEnabledFromPortal(const QVariant &value);
};
