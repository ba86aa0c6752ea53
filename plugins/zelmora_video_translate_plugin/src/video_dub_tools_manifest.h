#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json_fwd.hpp>

// A media tool the server offers for one platform.
struct VideoDubToolArtifact {
    QString platform;
    QString url;
    QString sha256;
    qint64 sizeBytes = 0;

    static VideoDubToolArtifact fromJson(const nlohmann::ordered_json &json);
};

// The server's list of media tools. This desktop uses the system's ffmpeg and downloads none of them.
struct VideoDubToolsManifest {
    QString version = QStringLiteral("1.0.0");
    QList<VideoDubToolArtifact> artifacts;

    static VideoDubToolsManifest fromJson(const nlohmann::ordered_json &json);
};
