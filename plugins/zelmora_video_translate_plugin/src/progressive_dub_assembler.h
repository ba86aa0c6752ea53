#pragma once

#include "plugins/zelmora_video_translate_plugin/src/dub_segment.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_segment_artifact.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

// Builds a job's dubbed track as its segments arrive: each downloaded segment (raw mono 16-bit PCM) is placed at
// its output time in "progressive_dub.pcm" of the job's workspace, after silence; a segment that would start inside
// what is already written is skipped (speech is never mixed). At the end the track is cut or padded to the video's
// length and wrapped into a WAV file. The track's length is the only state. File work runs on a worker; calls for
// one workspace must not overlap.
class ProgressiveDubAssembler {
public:
    static inline const QString kTrackName = QStringLiteral("progressive_dub.pcm");

    // Appends the segment at its place, or leaves the track as it was: when the copy fails, the track is cut back
    // to its earlier length, so a later try of the same segment lands. FormatError, with nothing written, for a
    // sample rate <= 0 or past 384 kHz, or a start before 0 or past three times the video's length and ten minutes;
    // std::runtime_error for file failures.
    QCoro::Task<> appendSegment(
        QString segmentPath, VideoDubSegmentArtifact artifact, QString workspaceDir, double videoDurationSeconds);
    // The timeline of the ready entries, by source start.
    static QList<DubSegment> timeline(const QList<VideoDubSegmentArtifact> &artifacts);
    // Sets the track to the length the video needs and writes it as a WAV file at wavPath; answers wavPath. The last
    // entry's times are bounded as appendSegment's start is (FormatError, the track untouched).
    QCoro::Task<QString> finalizeWav(
        QString wavPath, QList<VideoDubSegmentArtifact> artifacts, QString workspaceDir, double videoDurationSeconds);

    // The 44-byte header of a mono 16-bit PCM WAV file; numbers beyond 32 bits keep their low 32 bits.
    static QByteArray wavHeader(qint64 dataBytes, qint64 sampleRate);
};
