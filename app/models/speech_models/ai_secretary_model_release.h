#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <QUrl>
#include <optional>

// A speech recognition model release as the model catalogue describes it: which archive to fetch and how to
// recognise it. Built only from JSON that passes every check, so a release in hand is always well-formed.
struct AiSecretaryModelRelease {
    static constexpr qint64 kMaxSizeBytes = 34359738368; // 32 GiB
    static constexpr const char *kRuntimeId = "vospel-asr-v1";

    QString id; // 32 lower-case hexadecimal digits; the archive's file name stem
    QString name; // as given, at most 80 characters
    QString version;
    QString platform; // "android", "ios", "macos", "windows", "linux" or "all"
    QString runtimeId;
    QString downloadUrl; // recorded and written back; the archive is always fetched from the primary server
    qint64 sizeBytes = 0;
    QString sha256; // lower-case
    std::optional<QString> sourceFingerprint; // lower-case; carried, never interpreted

    // Throws FormatError("Invalid AI secretary model release") at the first member that breaks the rules, or
    // ModelRecordTypeError when an identifying member is not a string.
    static AiSecretaryModelRelease fromJson(const ordered_json &map);
    ordered_json toJson() const;

    // Same runtime, size and digest: the same file, whatever the release is called.
    bool sameArchive(const AiSecretaryModelRelease &other) const;
    // Same id, version and platform, and the same archive.
    bool samePackage(const AiSecretaryModelRelease &other) const;
    // A release this build can use ("macos", the back end's family for it, or "all").
    bool matchesPlatform() const;

    // An https address with a public host name or address, no credentials, query or fragment.
    static bool isSafeDownloadUrl(const QUrl &url);

    bool operator==(const AiSecretaryModelRelease &) const = default;
};
