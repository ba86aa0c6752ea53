// ISO-8601 reading and writing for the json namespace (declared in json.h).
#include "app/utils/json/json.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

namespace json {

namespace {

constexpr qint64 kMicrosPerSecond = 1000000;
constexpr qint64 kSecondsPerDay = 86400;
constexpr qint64 kUnixEpochJulianDay = 2440588;

// Rounds the quotient down where C++ division rounds toward zero: -1 / 1000 is 0, but floorDiv(-1,
// 1000) is -1. With the positive divisors used here, the remainder that callers work out from it
// is not negative, which times before 1970 depend on.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// A left-to-right reader over the text; every read checks the length first.
class Cursor {
public:
    explicit Cursor(QStringView text)
        : m_text(text)
    {
    }
    bool atEnd() const { return m_pos >= m_text.size(); }
    bool peek(QChar c) const { return !atEnd() && m_text[m_pos] == c; }
    bool accept(QChar c)
    {
        if (!peek(c))
            return false;
        ++m_pos;
        return true;
    }
    bool peekDigit() const { return !atEnd() && m_text[m_pos].unicode() >= '0' && m_text[m_pos].unicode() <= '9'; }
    // Exactly count digits, or none read.
    std::optional<int> digits(int count)
    {
        // Either failure leaves m_pos where it was, since it moves only after the last digit has
        // been checked.
        if (m_pos + count > m_text.size())
            return std::nullopt;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = m_text[m_pos + i].unicode();
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        m_pos += count;
        return value;
    }
    // The fraction digits as microseconds: the first six count, the rest are dropped.
    std::optional<qint64> fractionMicros()
    {
        if (!peekDigit())
            return std::nullopt;
        // The value is scaled to six places: "5" becomes 500000 and "1234567" becomes 123456.
        // Digits past the sixth still have to be consumed, or the zone would not be found after
        // them.
        qint64 micros = 0;
        int count = 0;
        while (peekDigit()) {
            if (count < 6)
                micros = micros * 10 + (m_text[m_pos].unicode() - '0');
            ++count;
            ++m_pos;
        }
        for (; count < 6; ++count)
            micros *= 10;
        return micros;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

struct Fields {
    QDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    qint64 micros = 0;
    std::optional<int> offsetSeconds; // none: local time
};

// Each hyphen is optional by itself, so 2024-01-31 and 20240131 read the same. A sign in front
// applies to the year, which takes exactly four digits.
std::optional<QDate> readDate(Cursor &cursor)
{
    int sign = 1;
    if (cursor.accept(u'-'))
        sign = -1;
    else
        cursor.accept(u'+');
    const std::optional<int> year = cursor.digits(4);
    if (!year)
        return std::nullopt;
    cursor.accept(u'-');
    const std::optional<int> month = cursor.digits(2);
    if (!month)
        return std::nullopt;
    cursor.accept(u'-');
    const std::optional<int> day = cursor.digits(2);
    if (!day)
        return std::nullopt;
    // QDate does the calendar check: 2023-02-30 is turned away here, and so is the year 0000,
    // which QDate does not have.
    const QDate date(sign * *year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Reads the hour, then an optional minute, second and fraction, with or without colons: 12, 12:30
// and 123005 all pass. A colon commits to two digits after it, so "12:" fails.
bool readTime(Cursor &cursor, Fields &fields)
{
    const std::optional<int> hour = cursor.digits(2);
    if (!hour)
        return false;
    fields.hour = *hour;
    const bool colon = cursor.accept(u':');
    if (colon || cursor.peekDigit()) {
        const std::optional<int> minute = cursor.digits(2);
        if (!minute)
            return false;
        fields.minute = *minute;
        const bool secondColon = cursor.accept(u':');
        if (secondColon || cursor.peekDigit()) {
            const std::optional<int> second = cursor.digits(2);
            if (!second)
                return false;
            fields.second = *second;
            if (cursor.accept(u'.') || cursor.accept(u',')) {
                const std::optional<qint64> micros = cursor.fractionMicros();
                if (!micros)
                    return false;
                fields.micros = *micros;
            }
        }
    }
    // digits() admits 00 to 99, so the ranges are checked here; 24:00 and a leap second written as
    // 60 are refused.
    return fields.hour < 24 && fields.minute < 60 && fields.second < 60;
}

// Reads Z or a signed offset. The caller comes here with text left over, so finding neither is an
// error and not local time.
bool readZone(Cursor &cursor, Fields &fields)
{
    cursor.accept(u' ');
    if (cursor.accept(u'Z') || cursor.accept(u'z')) {
        fields.offsetSeconds = 0;
        return true;
    }
    int sign = 0;
    if (cursor.accept(u'+'))
        sign = 1;
    else if (cursor.accept(u'-'))
        sign = -1;
    else
        return false;
    const std::optional<int> hours = cursor.digits(2);
    if (!hours || *hours > 23)
        return false;
    int minutes = 0;
    if (cursor.accept(u':') || cursor.peekDigit()) {
        const std::optional<int> read = cursor.digits(2);
        if (!read || *read > 59)
            return false;
        minutes = *read;
    }
    // The sign covers the minutes as well: -05:30 gives -(5 * 3600 + 30 * 60) = -19800.
    fields.offsetSeconds = sign * (*hours * 3600 + minutes * 60);
    return true;
}

// A date alone is enough and stands for midnight local time, as the other fields keep their
// defaults. Text left over at the end fails the whole read.
std::optional<Fields> readFields(QStringView text)
{
    Cursor cursor(text.trimmed());
    Fields fields;
    const std::optional<QDate> date = readDate(cursor);
    if (!date)
        return std::nullopt;
    fields.date = *date;
    if (cursor.accept(u'T') || cursor.accept(u't') || cursor.accept(u' ')) {
        if (!readTime(cursor, fields))
            return std::nullopt;
        if (!cursor.atEnd() && !readZone(cursor, fields))
            return std::nullopt;
    }
    if (!cursor.atEnd())
        return std::nullopt;
    return fields;
}

// Seconds from 1970-01-01T00:00 on the same clock, with no zone applied: 1970-01-02 01:00:00 gives
// 86400 + 3600 = 90000.
qint64 wallSeconds(const QDate &date, int hour, int minute, int second)
{
    return (date.toJulianDay() - kUnixEpochJulianDay) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

// Date, "T" and time with milliseconds, plus three digits when the microseconds are not zero.
QString formatWallClock(const QDate &date, const QTime &time, qint64 microsOfSecond)
{
    const int year = date.year();
    QString text = (year >= 0 && year <= 9999) ? QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'))
                                               : (year < 0 ? QStringLiteral("-") : QStringLiteral("+"))
            + QStringLiteral("%1").arg(qAbs(year), 6, 10, QLatin1Char('0'));
    text += QStringLiteral("-%1-%2T%3:%4:%5.%6")
                .arg(date.month(), 2, 10, QLatin1Char('0'))
                .arg(date.day(), 2, 10, QLatin1Char('0'))
                .arg(time.hour(), 2, 10, QLatin1Char('0'))
                .arg(time.minute(), 2, 10, QLatin1Char('0'))
                .arg(time.second(), 2, 10, QLatin1Char('0'))
                .arg(int(microsOfSecond / 1000), 3, 10, QLatin1Char('0'));
    if (microsOfSecond % 1000 != 0)
        text += QStringLiteral("%1").arg(int(microsOfSecond % 1000), 3, 10, QLatin1Char('0'));
    return text;
}

// Moves the instant by the offset and splits it with floorDiv, so times before 1970 work too: -1
// microsecond at offset 0 is second -1 with 999999 left, day -1 and second of day 86399, written
// 1969-12-31T23:59:59.999999.
QString formatShifted(qint64 utcMicros, qint64 offsetSeconds)
{
    const qint64 wallMicros = utcMicros + offsetSeconds * kMicrosPerSecond;
    const qint64 seconds = floorDiv(wallMicros, kMicrosPerSecond);
    const qint64 micros = wallMicros - seconds * kMicrosPerSecond;
    const qint64 days = floorDiv(seconds, kSecondsPerDay);
    const int secondOfDay = int(seconds - days * kSecondsPerDay);
    return formatWallClock(QDate::fromJulianDay(days + kUnixEpochJulianDay),
        QTime(secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60), micros);
}

qint64 toMicros(const QDateTime &time)
{
    return time.toMSecsSinceEpoch() * 1000;
}

} // namespace

// With an offset the result is plain arithmetic; without one the system's local zone decides, so
// the same text can give different instants on different machines.
std::optional<qint64> parseIsoTimeMicros(QStringView text)
{
    const std::optional<Fields> fields = readFields(text);
    if (!fields)
        return std::nullopt;
    if (fields->offsetSeconds) {
        const qint64 seconds = wallSeconds(fields->date, fields->hour, fields->minute, fields->second);
        return (seconds - *fields->offsetSeconds) * kMicrosPerSecond + fields->micros;
    }
    const QDateTime local(fields->date, QTime(fields->hour, fields->minute, fields->second), Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    // local was built from whole seconds, so the fraction is added here and loses nothing to
    // QDateTime's milliseconds.
    return toMicros(local) + fields->micros;
}

std::optional<QDateTime> parseIsoTime(QStringView text)
{
    const std::optional<qint64> micros = parseIsoTimeMicros(text);
    if (!micros)
        return std::nullopt;
    // The result is in UTC whatever offset was written. What is finer than a millisecond is
    // dropped toward the earlier time, so -1 microsecond becomes -1 millisecond.
    return QDateTime::fromMSecsSinceEpoch(floorDiv(*micros, 1000), QTimeZone::utc());
}

QString formatIsoUtc(qint64 utcMicros)
{
    return formatShifted(utcMicros, 0) + QLatin1Char('Z');
}

QString formatIsoUtc(const QDateTime &time)
{
    return formatIsoUtc(toMicros(time));
}

QString formatIsoLocal(qint64 utcMicros)
{
    // Qt does the zone conversion in milliseconds, so the rest is put back by hand: for 1234567
    // the local time holds 234 ms, and 234 * 1000 + 567 gives 234567.
    const qint64 ms = floorDiv(utcMicros, 1000);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    return formatWallClock(local.date(), local.time(), qint64(local.time().msec()) * 1000 + (utcMicros - ms * 1000));
}

QString formatIsoLocal(const QDateTime &time)
{
    return formatIsoLocal(toMicros(time));
}

QString formatIsoWithOffset(qint64 utcMicros, int offsetSeconds)
{
    // The sign is written from offsetSeconds, so the digits use the magnitude: -5400 gives 90
    // minutes and -01:30. Zero is written +00:00, not Z.
    const int magnitude = qAbs(offsetSeconds) / 60;
    return formatShifted(utcMicros, offsetSeconds) + (offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        + QStringLiteral("%1:%2")
              .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
              .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

} // namespace json
