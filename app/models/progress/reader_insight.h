#pragma once

#include "app/utils/json/json.h"

#include <QString>

// The reader's own figures for the profile screen, as the back end sends them.
struct ReaderInsight {
    qint64 fullReadsLast30Days = 0;
    double percentileMoreThanReaders = 0;
    // True when the percentile was present and readable; derived again on every read, never read back.
    bool hasPercentileMoreThanReaders = false;
    QString motivationMessage {};
    qint64 savedCount = 0;
    qint64 likesCount = 0;

    // Never fails: counts truncate reals toward zero, and a missing or unreadable field keeps its default.
    static ReaderInsight fromJson(const ordered_json &object);
    // The percentile is written as null when unknown, so that it reads back as unknown.
    ordered_json toJson() const;

    bool operator==(const ReaderInsight &) const = default;
};
