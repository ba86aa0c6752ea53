#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json_fwd.hpp>

// A voice the server can dub with: `name` is sent, `label` is shown.
struct VideoDubVoice {
    QString name;
    QString label;

    static VideoDubVoice fromJson(const nlohmann::ordered_json &json);
};

// The server's voices and the one it uses when none is chosen.
struct VideoDubVoices {
    // The page offers each voice as a chip: a server that sends 100,000 held the UI thread for seconds.
    static constexpr qsizetype kMostVoices = 64;

    QString defaultVoice = QStringLiteral("Kore");
    QList<VideoDubVoice> voices;

    static VideoDubVoices fromJson(const nlohmann::ordered_json &json);
};
