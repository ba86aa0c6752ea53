#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <QStringList>

// A speech synthesis model release, from the model command service or the built-in manifest.
struct ZelmoraTtsModelRelease {
    static constexpr const char *kRuntimeId = "zelmora-tts-v1";

    QString id; // 32 lower-case hexadecimal digits; the archive's file name stem
    QString name = QStringLiteral("Zelmora TTS");
    QString version; // not empty
    QString platform = QStringLiteral("all");
    QString runtimeId = QString::fromLatin1(kRuntimeId);
    QString downloadPath; // the server path as the catalogue sends it, possibly empty
    QStringList downloadUrls; // https addresses, recorded only: the archive is fetched from the primary server
    qint64 sizeBytes = 0;
    QString sha256; // lower-case

    // Throws FormatError("Invalid Zelmora TTS model release metadata"). A downloadPath starting with "/" adds the
    // primary base followed by it to downloadUrls; the one-argument form takes the installed settings' base.
    static ZelmoraTtsModelRelease fromJson(const ordered_json &map, const QString &primaryBaseUrl);
    static ZelmoraTtsModelRelease fromJson(const ordered_json &map);
    ordered_json toJson() const;

    // Same id, version, platform, digest and size.
    bool samePackage(const ZelmoraTtsModelRelease &other) const;
    // A release this build can use ("all", or "macos", the back end's family for it).
    bool matchesPlatform() const;

    bool operator==(const ZelmoraTtsModelRelease &) const = default;
};
