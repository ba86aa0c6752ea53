#pragma once

#include "app/utils/json/json_number.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// Member order matters in stored files and 120 must stay apart from 120.0: every JSON value is an ordered_json.
using ordered_json = nlohmann::ordered_json;

// Lets a QString go into and come out of a JSON value as UTF-8 text: obj["title"] = title.
NLOHMANN_JSON_NAMESPACE_BEGIN
template<>
struct adl_serializer<QString> {
    template<typename BasicJson>
    static void to_json(BasicJson &value, const QString &text)
    {
        value = text.toStdString();
    }
    template<typename BasicJson>
    static void from_json(const BasicJson &value, QString &text)
    {
        text = QString::fromStdString(value.template get<std::string>());
    }
};
NLOHMANN_JSON_NAMESPACE_END

// Tolerant reading of back-end replies and stored files, and the compact writer. Readers never throw: a missing,
// null or mistyped value gives none (or the fallback).
namespace json {

// True when the lower-cased text contains "<html", "<body", "</html>" or "<!doctype html": an error page from a
// proxy or a missing service rather than an answer.
bool looksLikeHtml(std::string_view body);

// Lists and objects nested deeper than this are refused: copying or writing such a value recurses once per level
// and would exhaust the stack.
constexpr int kMaxDepth = 512;
// True when the text's lists and objects (outside strings) nest more than kMaxDepth levels.
bool nestsTooDeep(std::string_view text);

// The JSON value of the text, or none when it is not JSON (a leading UTF-8 byte-order mark is skipped) or when
// its lists and objects nest more than kMaxDepth levels deep.
std::optional<ordered_json> parse(std::string_view text);
// A reply body: none when it is empty, looks like HTML or is not JSON.
std::optional<ordered_json> parseBody(QByteArrayView body);
template<typename Response>
requires requires(const Response &response)
{
    response.body;
}
std::optional<ordered_json> parseBody(const Response &response)
{
    return parseBody(QByteArrayView(response.body));
}

// The object under "data", "result" or "item" (the first that holds an object), else the value itself.
const ordered_json &unwrapObject(const ordered_json &root);
// The value itself when it is a list, else the first of the keys that holds a list; null when none does.
const ordered_json *findList(
    const ordered_json &root, std::initializer_list<std::string_view> keys = {"items", "data", "result", "value"});
// As findList, with an empty list when none is found.
const ordered_json &unwrapList(
    const ordered_json &root, std::initializer_list<std::string_view> keys = {"items", "data", "result", "value"});

// The member under the key as given, then its camelCase, PascalCase and snake_case spellings ("coverUrl",
// "CoverUrl", "cover_url"); a null member counts as absent. Null when none is found or object is no object.
const ordered_json *find(const ordered_json &object, std::string_view key);
// The first non-null member under exactly these spellings, in order.
const ordered_json *findAny(const ordered_json &object, std::initializer_list<std::string_view> keys);

// Conversions of one value. Text: a string as it stands, a number or boolean in its JSON form ("42", "1.5",
// "true"). Integers: numbers (reals truncated) and texts holding a number. Reals: numbers and numeric texts.
// Booleans: booleans, numbers (non-zero is true) and the texts "true", "false", "1", "0".
std::optional<QString> toString(const ordered_json &value);
std::optional<qint64> toInt(const ordered_json &value);
std::optional<double> toDouble(const ordered_json &value);
std::optional<bool> toBool(const ordered_json &value);
// A number kept as written (integer or real); numbers only, texts are not read.
std::optional<JsonNumber> toNumber(const ordered_json &value);

// Typed readers of one member, found as find() finds it.
QString string(const ordered_json &object, std::string_view key, const QString &fallback = {});
qint64 integer(const ordered_json &object, std::string_view key, qint64 fallback = 0);
double real(const ordered_json &object, std::string_view key, double fallback = 0.0);
bool boolean(const ordered_json &object, std::string_view key, bool fallback = false);
std::optional<JsonNumber> number(const ordered_json &object, std::string_view key);

// ISO-8601 date or date-time: "2025-03-01", "2025-03-01T08:15:30", a space instead of "T", the basic form
// without separators, any number of fraction digits (kept to microseconds), and "Z" or an offset such as
// "+05:00", "+0500" or "+05". A time without a zone designator is local time. Impossible dates and times give
// none. The result is the instant in UTC epoch microseconds.
std::optional<qint64> parseIsoTimeMicros(QStringView text);
// The same instant as a UTC QDateTime (milliseconds).
std::optional<QDateTime> parseIsoTime(QStringView text);

// "2025-03-01T08:15:30.250Z": milliseconds always, three more digits when the microseconds are not zero.
QString formatIsoUtc(qint64 utcMicros);
QString formatIsoUtc(const QDateTime &time);
// The local wall-clock time in the same form, without a zone designator.
QString formatIsoLocal(qint64 utcMicros);
QString formatIsoLocal(const QDateTime &time);
// The wall-clock time at the given offset from UTC, followed by the offset: "2025-03-01T13:15:30.250+05:00".
QString formatIsoWithOffset(qint64 utcMicros, int offsetSeconds);

// The compact text of the value, members in their order, 120.0 written as "120.0"; invalid UTF-8 in strings
// is replaced rather than thrown on.
std::string compact(const ordered_json &value);
QString compactText(const ordered_json &value);

} // namespace json
