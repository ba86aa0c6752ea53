#pragma once

#include "app/utils/json/json.h"

#include <QDateTime>
#include <QString>

// One remembered reading session of at least a minute: when it started and at which local minute of which local
// day, for learning the time of day at which the reader usually reads.
struct ReadingHabit {
    // Book id + ":" + the session's UTC start as ISO-8601 text.
    QString id;
    QDateTime at; // UTC
    int minute = 0; // 0 ..= 1439, local
    QString day; // local day key

    // Throws FormatError unless "id", "at" and "day" are texts (the time a readable ISO-8601 one) and "minute" a
    // number; the minute is truncated and clamped to 0 ..= 1439.
    static ReadingHabit fromJson(const ordered_json &object);
    ordered_json toJson() const;

    bool operator==(const ReadingHabit &) const = default;
};

// The minute of the day held by a stored number: truncated and clamped to 0 ..= 1439.
int clampedDayMinute(const ordered_json &number);
