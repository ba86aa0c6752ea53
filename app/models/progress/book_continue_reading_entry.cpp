/*
 * Converts one continue-reading entry to and from JSON, refusing a malformed entry instead of
 * filling in defaults. Each member is checked in turn, and the record is built only once all the
 * checks have passed.
 */
#include "app/models/progress/book_continue_reading_entry.h"

#include "app/utils/errors/format_error.h"

#include <algorithm>
#include <cmath>

BookContinueReadingEntry BookContinueReadingEntry::fromJson(const ordered_json &object)
{
    if (!object.is_object())
        throw FormatError("a continue-reading entry is not an object");
    const auto progress = object.find("progress");
    // Finiteness has to be tested here, since the later std::clamp would let a NaN through
    // unchanged.
    if (progress == object.end() || !progress->is_number() || !std::isfinite(progress->get<double>()))
        throw FormatError("a continue-reading entry has no finite progress");
    const auto book = object.find("book");
    if (book == object.end() || !book->is_object())
        throw FormatError("a continue-reading entry has no book");
    const auto lastReadAt = object.find("lastReadAt");
    // Stays empty for a missing member, a member that is not a text and a text that does not
    // parse, so one test covers all three.
    std::optional<QDateTime> time;
    if (lastReadAt != object.end() && lastReadAt->is_string())
        time = json::parseIsoTime(QString::fromStdString(lastReadAt->get<std::string>()));
    if (!time)
        throw FormatError("a continue-reading entry has no readable last-read time");
    return BookContinueReadingEntry {
        .book = BookModel::fromJson(*book),
        .progress = std::clamp(progress->get<double>(), 0.0, 1.0),
        .lastReadAt = time->toUTC(),
    };
}

ordered_json BookContinueReadingEntry::toJson() const
{
    ordered_json object = ordered_json::object();
    object["book"] = book.toJson();
    object["progress"] = progress;
    object["lastReadAt"] = json::formatIsoUtc(lastReadAt);
    return object;
}
