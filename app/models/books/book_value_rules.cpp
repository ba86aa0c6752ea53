/*
 * Turns loosely typed JSON values from the server and the database into times, flags, texts and
 * integers. The readers test the JSON type before taking a value, so an unexpected kind ends in an
 * empty result or a default. Book and category times share one conversion and differ only in
 * whether small integers count as seconds, and integers written as text go through parseInteger.
 * Date-times carry their zone kind in the QDateTime itself, which lets the formatter write back
 * the kind that the parser saw. No state is kept between calls.
 */
#include "app/models/books/book_value_rules.h"

#include "app/utils/text/content_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bookValues {

namespace {

enum class SecondsRule { Apply, Ignore };

// With Apply, 1'700'000'000 becomes 1'700'000'000'000, while 10'000'000'001 is already
// milliseconds and stays. Negative values lie below the limit too, so -5 becomes -5000. Only the
// lower end needs an overflow check, because the largest value multiplied is ten thousand million.
std::optional<qint64> integerMillis(qint64 value, SecondsRule rule)
{
    if (rule == SecondsRule::Apply && value <= kLargestSecondsValue) {
        // Seconds that would overflow as milliseconds are no time at all.
        if (value < std::numeric_limits<qint64>::min() / 1000)
            return std::nullopt;
        return value * 1000;
    }
    return value;
}

std::optional<qint64> millis(const ordered_json &value, SecondsRule rule)
{
    if (value.is_number_float()) {
        // Reals are handled before the general number test, which would accept them too. The
        // fraction is dropped before the seconds rule applies, so 1700000000.9 gives
        // 1700000000000.
        const double real = value.get<double>();
        // Truncation of a real outside the 64-bit range is undefined.
        if (!std::isfinite(real) || std::abs(real) >= 9.2e18)
            return std::nullopt;
        return integerMillis(qint64(real), rule);
    }
    if (value.is_number()) {
        const std::optional<qint64> integer = contentText::integer(value);
        return integer ? integerMillis(*integer, rule) : std::nullopt;
    }
    if (!value.is_string())
        return std::nullopt;
    const QString text = contentText::string(value);
    // Integer texts are tried before dates, so "20240101" is read as a number and not as a day.
    if (const std::optional<qint64> integer = parseInteger(text))
        return integerMillis(*integer, rule);
    // An ISO text names its instant in full, so the seconds rule does not touch it. The division
    // drops the part below a millisecond: 1500 microseconds give 1.
    if (const std::optional<qint64> micros = json::parseIsoTimeMicros(contentText::trimmed(text)))
        return *micros / 1000;
    return std::nullopt;
}

// The text is compared untrimmed, and whatever is neither "true" nor "1" counts as false, the
// empty text included.
bool textFlag(const QString &text)
{
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == u"1";
}

} // namespace

std::optional<qint64> bookMillis(const ordered_json &value)
{
    return millis(value, SecondsRule::Apply);
}

std::optional<qint64> categoryMillis(const ordered_json &value)
{
    return millis(value, SecondsRule::Ignore);
}

bool bookActiveFlag(const ordered_json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    // An empty optional does not equal 1, so an integer that cannot be read gives false.
    if (value.is_number_integer())
        return contentText::integer(value) == 1;
    if (value.is_string())
        return textFlag(contentText::string(value));
    // Null, reals, arrays and objects land here, so even 0.0 leaves the book active. deletedFlag
    // ends in false for the same kinds.
    return true;
}

bool deletedFlag(const ordered_json &object)
{
    const ordered_json *value = json::findAny(object, {"deleted", "isDeleted"});
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number_integer())
        return contentText::integer(*value) == 1;
    if (value->is_string())
        return textFlag(contentText::string(*value));
    return false;
}

// Texts are settled here, so "YES" is true and "on" is false; bookActiveFlag only sees the other
// kinds.
bool categoryActiveFlag(const ordered_json &value)
{
    if (value.is_string()) {
        const QString text = contentText::string(value).toLower();
        return text == u"true" || text == u"1" || text == u"yes";
    }
    return bookActiveFlag(value);
}

// The default covers null alone. A JSON true or the text "1" is not a number and gives false,
// while the real 1.0 gives true.
bool storedFlag(const ordered_json &value, bool whenMissing)
{
    if (value.is_null())
        return whenMissing;
    return value.is_number() && value.get<double>() == 1.0;
}

std::optional<QString> textOf(const ordered_json &value)
{
    if (value.is_null())
        return std::nullopt;
    return contentText::textForm(value);
}

// A real gives none even when it is whole: neither 3.0 nor the text "3.0" passes.
std::optional<qint64> storedInteger(const ordered_json &value)
{
    if (value.is_number_integer())
        return contentText::integer(value);
    if (value.is_string())
        return parseInteger(contentText::string(value));
    return std::nullopt;
}

std::optional<qint64> parseInteger(const QString &text)
{
    const QString trimmed = contentText::trimmed(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    const qsizetype digitsFrom = (trimmed[0] == u'+' || trimmed[0] == u'-') ? 1 : 0;
    if (digitsFrom == trimmed.size())
        return std::nullopt;
    // Only ASCII digits may follow the sign, so " +42 " gives 42 and "4 2" gives none.
    for (qsizetype i = digitsFrom; i < trimmed.size(); ++i) {
        if (trimmed[i] < u'0' || trimmed[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // Digits alone do not ensure a fit: 9223372036854775808 is one too large, clears ok and gives
    // none.
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QDateTime parseDateTime(const QString &text)
{
    const QString trimmed = contentText::trimmed(text);
    const std::optional<QDateTime> instant = json::parseIsoTime(trimmed);
    if (!instant)
        return {};
    // The zone, when written, follows the time: after the "T" or space, a "Z" or a signed offset.
    const auto separator
        = std::find_if(trimmed.begin(), trimmed.end(), [](QChar c) { return c == u'T' || c == u't' || c == u' '; });
    // Only the part after the separator is searched, since the hyphens of the date would pass for
    // an offset. "2024-05-01" has no such part and counts as local.
    const QStringView time = separator == trimmed.end() ? QStringView() : QStringView(separator + 1, trimmed.end());
    const bool zoned = time.endsWith(u'Z', Qt::CaseInsensitive) || time.contains(u'+') || time.contains(u'-');
    return zoned ? instant->toUTC() : instant->toLocalTime();
}

QString formatDateTime(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    // A written offset is not kept: "2024-05-01T10:00:00+08:00" is held as 02:00 UTC and is
    // written as such.
    return time.timeSpec() == Qt::UTC ? json::formatIsoUtc(time) : json::formatIsoLocal(time);
}

ordered_json optionalText(const std::optional<QString> &text)
{
    return text ? ordered_json(*text) : ordered_json();
}

} // namespace bookValues
