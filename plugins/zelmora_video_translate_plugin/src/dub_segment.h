#pragma once

#include <QString>
#include <QtNumeric>
#include <algorithm>
#include <limits>
#include <nlohmann/json_fwd.hpp>

// One spoken passage of a dubbing timeline: where it lies in the source video and where its dubbed speech lies on
// the output time line, in milliseconds.
struct DubSegment {
    qint64 startMs = 0;
    qint64 endMs = 0;
    qint64 dubbedStartMs = 0;
    qint64 dubbedEndMs = 0;
    // 0 when unknown.
    qint64 dubbedAudioDurationMs = 0;
    QString sourceText;
    QString translatedText;

    static DubSegment fromJson(const nlohmann::ordered_json &json);

    // The passage has a source span and a dubbed length to lay it out by.
    bool hasExpandedTiming() const
    {
        return (dubbedAudioDurationMs > 0 || dubbedEndMs > dubbedStartMs) && endMs > startMs;
    }
    qint64 effectiveDubbedEndMs() const
    {
        if (dubbedAudioDurationMs <= 0)
            return std::max(dubbedStartMs, dubbedEndMs);
        // A server's times past what the type holds end at its largest value instead of wrapping round.
        qint64 end = 0;
        return qAddOverflow(dubbedStartMs, dubbedAudioDurationMs, &end) ? std::numeric_limits<qint64>::max() : end;
    }

    bool operator==(const DubSegment &) const = default;
};
