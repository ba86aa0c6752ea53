/*
 * Tells whether the ffmpeg program can be found and has it draw a test pattern into a video file,
 * blocking until it ends.
 */
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

// A one-second 320 × 160 video, written by the ffmpeg program with its own MPEG-4 encoder.
inline bool hasFfmpegProgram()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

inline bool writeOneSecondVideo(const QString &path)
{
    QProcess ffmpeg;
    // Ten frames a second for one second makes ten frames; -y replaces an existing file instead of
    // asking.
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=320x160:rate=10"), QStringLiteral("-t"), QStringLiteral("1"),
            QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
            path});
    // A program that cannot start, takes over a minute, crashes or reports an error gives false.
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}
