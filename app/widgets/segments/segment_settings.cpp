/*
 * Copies the reading settings into a plain value; the initialisers must keep the struct's field
 * order.
 */
#include "app/widgets/segments/segment_settings.h"

#include "app/controllers/settings_controller.h"

SegmentSettings SegmentSettings::of(const SettingsController &settings)
{
    return {settings.fontSize(), settings.lineHeight(), settings.isDarkMode(), settings.textColor(),
        settings.backgroundColor()};
}
