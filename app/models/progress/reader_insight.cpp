/*
 * Converts the reader's figures between JSON and a plain record through the lenient readers, so an
 * unreadable field costs only its own value. The percentile is read ahead of the rest because both
 * its value and its known flag come from that single reading.
 */
#include "app/models/progress/reader_insight.h"

#include "app/models/progress/reader_api_values.h"

using readerApiValues::insightInteger;
using readerApiValues::member;

ReaderInsight ReaderInsight::fromJson(const ordered_json &object)
{
    const std::optional<double> percentile
        = readerApiValues::lenientReal(member(object, "percentileMoreThanReaders", "PercentileMoreThanReaders"));
    // A stored percentile of 0 gives 0 with the flag true, while a missing one gives 0 with the
    // flag false, so callers need the flag to tell them apart.
    return ReaderInsight {
        .fullReadsLast30Days = insightInteger(member(object, "fullReadsLast30Days", "FullReadsLast30Days")),
        .percentileMoreThanReaders = percentile.value_or(0),
        .hasPercentileMoreThanReaders = percentile.has_value(),
        .motivationMessage = readerApiValues::text(member(object, "motivationMessage", "MotivationMessage")),
        .savedCount = insightInteger(member(object, "savedCount", "SavedCount")),
        .likesCount = insightInteger(member(object, "likesCount", "LikesCount")),
    };
}

ordered_json ReaderInsight::toJson() const
{
    ordered_json object = ordered_json::object();
    object["fullReadsLast30Days"] = fullReadsLast30Days;
    // Null when unknown: the flag is derived from this member when the object is read back, so a written 0 would
    // turn an unknown percentile into a known one.
    object["percentileMoreThanReaders"]
        = hasPercentileMoreThanReaders ? ordered_json(percentileMoreThanReaders) : ordered_json();
    object["hasPercentileMoreThanReaders"] = hasPercentileMoreThanReaders;
    object["motivationMessage"] = motivationMessage;
    object["savedCount"] = savedCount;
    object["likesCount"] = likesCount;
    return object;
}
