#pragma once

#include <QString>

class BackendStandIn;
class StandInCatalogue;

// A video upload of the media library for the stand-in, played from the server's own address: the catalogue's
// media list with one more item, and the file itself (ranges answered, as the player asks for them).
class StandInMediaVideo {
public:
    static inline const QString kId = QStringLiteral("stand-in-media-video");
    // A book summary: the hub opened from the songs tab lists only those.
    static inline const QString kTitle = QStringLiteral("Дала әндері — кітапбаян бейнесі");
    static QString filePath() { return QStringLiteral("/uploads/media/") + kId + QStringLiteral(".mp4"); }

    // Routes both onto the stand-in; false when the video file cannot be read.
    static bool serve(BackendStandIn &backEnd, const StandInCatalogue &catalogue, const QString &videoFile);
};
