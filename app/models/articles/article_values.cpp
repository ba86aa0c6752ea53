/*
 * Reads loosely typed JSON members as texts, integers, percentages and times, with a missing
 * result instead of an error where a value does not fit. The integer readers share fromInteger,
 * fromReal and parseDecimal, and entryReadPercent adds rounding, a metadata fallback and a clamp
 * on top. The key lookups return pointers or references into the caller's object, so that object
 * must outlive them and stay unchanged meanwhile.
 */
#include "app/models/articles/article_values.h"

#include "app/utils/text/content_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace articleValues {

namespace {

// Has static lifetime because firstPresent returns it by reference when nothing is found.
const ordered_json kNull;

// Converting a double outside the qint64 range is undefined behaviour, so NaN and infinities give
// none and large values stop at the type's limits before the cast. From 9.2e18 upward the result
// is the maximum.
std::optional<qint64> fromReal(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    constexpr double kLimit = 9.2e18; // inside qint64 on both sides
    if (value >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (value <= -kLimit)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

// The caller must have checked that the value is an integer. An unsigned value above the qint64
// maximum stops at that maximum instead of wrapping to a negative number.
std::optional<qint64> fromInteger(const ordered_json &value)
{
    if (value.is_number_unsigned()) {
        const quint64 unsignedValue = value.get<quint64>();
        return unsignedValue > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                           : qint64(unsignedValue);
    }
    return value.get<qint64>();
}

} // namespace

std::optional<QString> textOf(const ordered_json &value)
{
    if (value.is_null())
        return std::nullopt;
    return contentText::textForm(value);
}

std::optional<qint64> parseDecimal(const QString &text)
{
    const QString trimmed = contentText::trimmed(text);
    // Skips one leading sign; a sign alone or an empty text leaves no digits and gives none.
    const qsizetype digitsFrom = (!trimmed.isEmpty() && (trimmed[0] == u'+' || trimmed[0] == u'-')) ? 1 : 0;
    if (digitsFrom == trimmed.size())
        return std::nullopt;
    // Only the digits 0 to 9 may follow the sign, so "1.5" and "1 000" give none.
    for (qsizetype i = digitsFrom; i < trimmed.size(); ++i) {
        if (trimmed[i] < u'0' || trimmed[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    // A text too large for qint64 gives none, unlike an oversized JSON number, which stops at the
    // limit.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The real -12.7 gives -12, but the text "12.7" gives none because texts must be whole decimals.
std::optional<qint64> truncatedInteger(const ordered_json &value)
{
    if (value.is_number_integer())
        return fromInteger(value);
    if (value.is_number_float())
        return fromReal(std::trunc(value.get<double>()));
    if (value.is_string())
        return parseDecimal(contentText::string(value));
    return std::nullopt;
}

std::optional<qint64> roundedInteger(const ordered_json &value)
{
    // 2.5 becomes 3 and -2.5 becomes -3. Only reals are rounded; the text "2.5" still gives none.
    if (value.is_number_float())
        return fromReal(std::round(value.get<double>())); // std::round takes halves away from zero
    return truncatedInteger(value);
}

qint64 clampPercent(qint64 value)
{
    return std::clamp<qint64>(value, 0, 100);
}

std::optional<ordered_json> metadataOf(const ordered_json &object)
{
    const ordered_json &metadata = contentText::member(object, "metadata");
    if (!metadata.is_object())
        return std::nullopt;
    return metadata;
}

std::optional<qint64> entryReadPercent(const ordered_json &object, const std::optional<ordered_json> &metadata)
{
    const ordered_json *value = &contentText::member(object, "readPercent");
    // Only a null or absent member turns to the metadata; one that is present but unreadable gives
    // none without a second try. A value of 87.6 yields 88, and 130 yields 100.
    if (value->is_null() && metadata)
        value = &firstPresent(*metadata, {"readPercent", "percent", "progressPercent"});
    const std::optional<qint64> percent = roundedInteger(*value);
    return percent ? std::optional<qint64>(clampPercent(*percent)) : std::nullopt;
}

qint64 isoMicrosOrEpoch(const ordered_json &value)
{
    const std::optional<QString> text = textOf(value);
    // 0 therefore stands for a missing time, an unreadable one and the epoch itself alike.
    if (!text)
        return 0;
    return json::parseIsoTimeMicros(*text).value_or(0);
}

std::string lowerCasedKey(const std::string &key)
{
    std::string lower = key;
    for (char &c : lower) {
        // The first non-ASCII byte abandons the bytewise work and folds the whole original key as
        // UTF-8. The casts to unsigned char matter because std::tolower is undefined for negative
        // values other than EOF.
        if (static_cast<unsigned char>(c) >= 0x80)
            return QString::fromStdString(key).toLower().toStdString(); // Unicode case folding
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

LowerCasedMembers lowerCasedMembers(const ordered_json &object)
{
    LowerCasedMembers members;
    if (!object.is_object())
        return members;
    members.reserve(object.size());
    for (const auto &[key, value] : object.items()) {
        std::string lower = lowerCasedKey(key);
        const auto same = std::find_if(
            members.begin(), members.end(), [&lower](const auto &entry) { return entry.first == lower; });
        // Members "Id": 1, "Title": "x", "id": 2 give "id" pointing at 2, then "title".
        if (same != members.end())
            same->second = &value;
        else
            members.emplace_back(std::move(lower), &value);
    }
    return members;
}

// The key is compared as it stands, so it must already be in lower case.
const ordered_json *findLowerCased(const LowerCasedMembers &members, std::string_view key)
{
    for (const auto &[name, value] : members) {
        if (name == key)
            return value;
    }
    return nullptr;
}

const ordered_json &firstPresent(const ordered_json &object, std::initializer_list<const char *> keys)
{
    if (!object.is_object())
        return kNull;
    for (const char *key : keys) {
        const auto found = object.find(key);
        // Only null counts as missing: an empty string, 0 or false is returned and ends the
        // search.
        if (found != object.end() && !found->is_null())
            return *found;
    }
    return kNull;
}

} // namespace articleValues
