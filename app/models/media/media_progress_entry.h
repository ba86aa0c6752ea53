#pragma once

#include <QString>
#include <QtGlobal>

// How far the reader got in one lesson's audio or video, as the media progress store keeps it.
struct MediaProgressEntry {
    QString courseId {};
    QString courseTitle {};
    QString contentId {};
    QString contentTitle {};
    QString contentType {};
    QString thumbnailUrl {};
    qint64 progressPercent = 0;
    qint64 positionSeconds = 0;
    bool completed = false;

    bool isAudio() const { return contentType.trimmed().toLower() == QStringLiteral("audio"); }

    bool operator==(const MediaProgressEntry &) const = default;
};
