#pragma once

#include "app/theme/display_settings.h"

// Light display settings whose script a test switches; each switch announces a change.
class FakeScriptSettings : public DisplaySettings {
public:
    bool zaze = false;
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return zaze; }
    bool isLoaded() const override { return true; }
    void set(bool on)
    {
        zaze = on;
        emit changed();
    }
};
