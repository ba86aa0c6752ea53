#pragma once

#include <QString>

// Addresses the legal documents link to. The platform vendor's standard licence page is empty in this build, so
// the terms of use show no button until it is set (ZELMORA_VENDOR_LICENCE_URL, or an installed value).
struct LegalSettings {
    QString vendorLicenceUrl;

    // The installed settings, else those of the environment.
    static const LegalSettings &current();
    static void install(LegalSettings settings);
};
