#pragma once

#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

// The dubbing job the user started and has not finished; at most one is kept.
struct VideoDubActiveTask {
    QString jobId;
    QString sourceVideoPath;
    // The picked file's name as shown.
    QString displayName;
    double durationSeconds = 0.0;
    QString targetLanguage = QStringLiteral("kk");
    std::optional<QString> voice;
    bool monitoringPaused = false;
    bool finalizationPending = false;

    static VideoDubActiveTask fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const VideoDubActiveTask &) const = default;
};
