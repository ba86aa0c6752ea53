/*
 * Keeps one set of legal addresses for the process: the first read takes it from the environment
 * unless an install came first, and a later install overwrites it.
 */
#include "app/config/legal_settings.h"

#include <optional>

namespace {

std::optional<LegalSettings> &installedLegalSettings()
{
    static std::optional<LegalSettings> settings;
    return settings;
}

} // namespace

const LegalSettings &LegalSettings::current()
{
    std::optional<LegalSettings> &settings = installedLegalSettings();
    if (!settings)
        settings = LegalSettings {qEnvironmentVariable("ZELMORA_VENDOR_LICENCE_URL").trimmed()};
    return *settings;
}

void LegalSettings::install(LegalSettings settings)
{
    installedLegalSettings() = std::move(settings);
}
