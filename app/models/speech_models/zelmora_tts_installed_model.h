#pragma once

#include "app/models/speech_models/zelmora_tts_model_release.h"

// A speech synthesis release installed or staged on the device: the catalogue revision it was staged under and
// where its archive lies.
struct ZelmoraTtsInstalledModel {
    ZelmoraTtsModelRelease release;
    qint64 revision = 0;
    QString archivePath;

    // {"release": <release>, "revision": <number>, "archivePath": <text>}; only "release" is checked (its own
    // error passes on, FormatError when it is no object). The storage recomputes and checks the archive path.
    static ZelmoraTtsInstalledModel fromJson(const ordered_json &map, const QString &primaryBaseUrl);
    static ZelmoraTtsInstalledModel fromJson(const ordered_json &map);
    ordered_json toJson() const;

    bool operator==(const ZelmoraTtsInstalledModel &) const = default;
};
