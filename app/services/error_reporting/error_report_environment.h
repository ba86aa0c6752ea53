#pragma once

#include <QString>

// What a report says about where it happened; each part is "Unknown" when it cannot be read.
struct ErrorReportEnvironment {
    QString appVersion;
    QString platform;
    QString deviceInfo;
    QString osVersion;

    // This machine and this build.
    static ErrorReportEnvironment current();
};
