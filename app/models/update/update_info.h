#pragma once

#include <QString>
#include <QtGlobal>
#include <nlohmann/json_fwd.hpp>

class ApiConfig;

// One published release of the application, as the update endpoint announces it and as the cached forced update
// keeps it.
struct UpdateInfo {
    QString version;
    qint64 buildNumber = 0;
    QString releaseNotes;
    // Resolved against the primary base.
    QString downloadUrl;
    bool isForceUpdate = false;
    // Lower-case hex; empty when the server gave none.
    QString sha256;

    // Reads the announcement; absent members give empty texts, build 0 and not forced. Only the JSON boolean true
    // forces an update.
    static UpdateInfo fromJson(const nlohmann::ordered_json &json, const ApiConfig &api);
    // Exactly the six members, as fromJson reads them back.
    nlohmann::ordered_json toJson() const;

    bool operator==(const UpdateInfo &) const = default;
};
