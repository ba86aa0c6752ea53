/*
 * Pins the tolerant reading of JSON and ISO times and the exact text written back. Bodies go
 * through parsed() or parseBody(), then through readers that look a key up in several spellings,
 * unwrap lists and objects, or convert a value with a fallback. The time tests work in
 * microseconds since 1970 and hold the process in a fixed zone, because local forms depend on TZ.
 * Number and time tests also write a value and read it back, so both directions must agree.
 */
#include "app/utils/json/json.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A body that doesn't parse marks the test as failed but doesn't stop it; the caller goes on with
// a null value.
ordered_json parsed(std::string_view text)
{
    std::optional<ordered_json> value = json::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(ordered_json());
}

// Sets TZ for one test: 5 h east of UTC, no daylight saving (POSIX counts west as positive).
class FixedLocalZone {
public:
    // The old value is saved in the initializer list, before the body overwrites it. TZ belongs to
    // the whole process, so nothing else may depend on local time while an object of this class
    // lives.
    FixedLocalZone()
        : m_saved(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", "XYZ-5");
        // Makes the C library read TZ again; changing the variable alone need not affect a zone it
        // has already loaded.
        tzset();
    }
    // Runs at the end of the test even when an ASSERT returns early, so the zone doesn't leak into
    // later tests.
    ~FixedLocalZone()
    {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_saved;
    // qgetenv gives an empty array both for an unset and for an empty variable; this flag lets the
    // destructor restore the right one.
    bool m_had;
};

// Microseconds since 1970. The last six digits are zero, so rows can add a fraction such as 250000
// for .250 directly.
constexpr qint64 kMar1At0815Utc = 1740816930LL * 1000000; // 2025-03-01T08:15:30Z

} // namespace

// The order of spellings decides, not the order in the body: with both present, "coverUrl" beats
// "cover_url" although it comes second. A null value doesn't end the search, so the next spelling
// still gets its turn; objects and arrays count as no text and give the fallback.
TEST(Json, ReadsAKeyInEverySpellingAndSkipsNulls)
{
    const struct {
        const char *name;
        const char *body;
        const char *key;
        const char *expected;
    } rows[] = {
        {"camelCase", R"({"coverUrl":"a"})", "coverUrl", "a"},
        {"PascalCase", R"({"CoverUrl":"a"})", "coverUrl", "a"},
        {"snake_case", R"({"cover_url":"a"})", "coverUrl", "a"},
        {"askedInSnakeCase", R"({"CoverUrl":"a"})", "cover_url", "a"},
        {"firstSpellingWins", R"({"cover_url":"snake","coverUrl":"camel"})", "coverUrl", "camel"},
        {"nullCountsAsAbsent", R"({"coverUrl":null,"cover_url":"a"})", "coverUrl", "a"},
        {"numberAsText", R"({"id":42})", "id", "42"},
        {"realAsText", R"({"id":1.5})", "id", "1.5"},
        {"missing", R"({"other":"a"})", "coverUrl", "fallback"},
        {"objectIsNoText", R"({"coverUrl":{}})", "coverUrl", "fallback"},
        {"notAnObject", R"(["coverUrl"])", "coverUrl", "fallback"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(json::string(parsed(row.body), row.key, u"fallback"_s), QString::fromUtf8(row.expected));
    }
    // findAny takes the names literally: "Title" is no match for "title", so the search moves on
    // to "name".
    EXPECT_EQ(json::findAny(parsed(R"({"Title":"x","name":"y"})"), {"title", "name"})->get<std::string>(), "y");
}

// The list and the object are looked for separately in the same body. In "firstListWins" the
// object search stops at "data" and finds id 7, while the list search passes over "data", which
// holds no list, and takes "result". A wrapped object also beats fields beside it, so "item" gives
// 8 and not "outer".
TEST(Json, UnwrapsListsAndObjectsFromTheirWrappers)
{
    const struct {
        const char *name;
        const char *body;
        std::size_t listSize;
        const char *objectId;
    } rows[] = {
        {"bareList", R"([{"id":"1"},{"id":"2"}])", 2, ""},
        {"items", R"({"items":[{"id":"1"}]})", 1, ""},
        {"dataList", R"({"data":[{"id":"1"},{"id":"2"},{"id":"3"}]})", 3, ""},
        {"result", R"({"result":[{"id":"1"}]})", 1, ""},
        {"value", R"({"value":[{"id":"1"}]})", 1, ""},
        {"firstListWins", R"({"data":{"id":"7"},"result":[{"id":"1"}]})", 1, "7"},
        {"noList", R"({"items":"none"})", 0, ""},
        {"bareObject", R"({"id":"5"})", 0, "5"},
        {"dataObject", R"({"data":{"id":"6"}})", 0, "6"},
        {"resultObject", R"({"result":{"id":"7"}})", 0, "7"},
        {"itemObject", R"({"item":{"id":"8"},"id":"outer"})", 0, "8"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ordered_json root = parsed(row.body);
        EXPECT_EQ(json::unwrapList(root).size(), row.listSize);
        EXPECT_EQ(json::string(json::unwrapObject(root), "id"), QString::fromUtf8(row.objectId));
    }
    // findList reports a missing list as a null pointer, where unwrapList gives an empty list, as
    // the "noList" row shows.
    EXPECT_EQ(json::findList(parsed(R"({"items":"none"})")), nullptr);
    // The caller may name its own wrapper keys; "items" is absent here, so "articles" is taken.
    EXPECT_EQ(json::unwrapList(parsed(R"({"articles":[1]})"), {"items", "articles"}).size(), 1u);
}

// The nesting limit is 512: that depth still parses and one more is refused. Brackets inside a
// text don't count, even after an escaped quote, so the row with 1000 of them parses. A leading
// byte order mark is skipped.
TEST(Json, ParseBodyTreatsEmptyHtmlAndBrokenBodiesAsMissing)
{
    const struct {
        const char *name;
        QByteArray body;
        bool parses;
    } rows[] = {
        {"object", R"({"a":1})", true},
        {"list", "[1,2]", true},
        {"byteOrderMark", "\xEF\xBB\xBF{\"a\":1}", true},
        {"empty", "", false},
        {"blank", "  \n", false},
        {"htmlPage", "<!DOCTYPE html><html><body>502</body></html>", false},
        {"htmlFragment", "<BODY>Not found</BODY>", false},
        {"broken", R"({"a":)", false},
        {"nested512Deep", QByteArray(512, '[') + QByteArray(512, ']'), true},
        {"nested513Deep", QByteArray(513, '[') + QByteArray(513, ']'), false},
        // Copying or writing a value nested this deep would exhaust the stack.
        {"nestedAMillionDeep", "{\"a\":" + QByteArray(1000000, '[') + QByteArray(1000000, ']') + "}", false},
        {"bracketsInTexts", "[\"" + QByteArray(1000, '[') + "\\\"\"]", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(json::parseBody(row.body).has_value(), row.parses);
    }
    // A local type shows that parseBody also takes an object with a "body" member, not just the
    // bytes.
    struct Reply {
        QByteArray body;
    };
    EXPECT_EQ(json::parseBody(Reply {R"({"a":1})"})->at("a"), 1);
    // A closing html tag after other text is enough, while a lone "<" is not.
    EXPECT_TRUE(json::looksLikeHtml("x </html>"));
    EXPECT_FALSE(json::looksLikeHtml("a < b"));
}

// Comparing the text shows what comparing values would hide: 120 and 120.0 are equal as numbers
// but must keep their own forms.
TEST(Json, NumbersKeepTheirIntegerOrRealFormWhenReadAndWrittenBack)
{
    const std::string text = R"({"whole":120,"real":120.0,"half":0.5,"negative":-7,"big":18446744073709551615})";
    const ordered_json value = parsed(text);
    EXPECT_EQ(json::compact(value), text);

    // Stops the test if nothing was read, because the next line dereferences the result.
    ASSERT_TRUE(json::number(value, "whole"));
    EXPECT_TRUE(json::number(value, "whole")->isInteger());
    EXPECT_FALSE(json::number(value, "real")->isInteger());
    // 18446744073709551615 is 2^64 - 1, which fits an unsigned 64-bit value but not a signed one.
    EXPECT_FALSE(json::number(value, "big")->isInteger()); // past the 64-bit signed range

    ordered_json copy = ordered_json::object();
    // Takes the values through the reader and back; a route through double alone would write 120
    // as 120.0.
    for (const char *key : {"whole", "real", "half", "negative"})
        copy[key] = json::number(value, key)->toJson();
    EXPECT_EQ(json::compact(copy), R"({"whole":120,"real":120.0,"half":0.5,"negative":-7})");
}

TEST(Json, TypedReadersAcceptTolerantForms)
{
    const ordered_json value
        = parsed(R"({"a":120,"b":120.9,"c":" 42 ","d":"4.5","e":"x","f":true,"g":"FALSE","h":0,"i":"1","j":-2.5})");
    EXPECT_EQ(json::integer(value, "a"), 120);
    EXPECT_EQ(json::integer(value, "b"), 120); // truncated toward zero
    EXPECT_EQ(json::integer(value, "c"), 42);
    EXPECT_EQ(json::integer(value, "d"), 4);
    EXPECT_EQ(json::integer(value, "e", -1), -1);
    // Negative values are cut toward zero as well: -2.5 gives -2, where rounding down would give
    // -3.
    EXPECT_EQ(json::integer(value, "j"), -2);
    EXPECT_DOUBLE_EQ(json::real(value, "a"), 120.0);
    EXPECT_DOUBLE_EQ(json::real(value, "d"), 4.5);
    EXPECT_DOUBLE_EQ(json::real(value, "e", 9.0), 9.0);
    EXPECT_TRUE(json::boolean(value, "f"));
    // The fallback is true here and on the next line, so false can only come from the value
    // itself: "FALSE" in any case, or 0.
    EXPECT_FALSE(json::boolean(value, "g", true));
    EXPECT_FALSE(json::boolean(value, "h", true));
    EXPECT_TRUE(json::boolean(value, "i"));
    EXPECT_TRUE(json::boolean(value, "e", true)); // unreadable: the fallback
    EXPECT_FALSE(json::number(value, "c")); // texts are not numbers as written
}

// Members stay in the order they were added, so "zeta" comes before "alpha"; a sorting object type
// would swap them.
TEST(Json, CompactWriterKeepsMemberOrderAndText)
{
    ordered_json value = ordered_json::object();
    value["zeta"] = 1;
    value["alpha"] = QStringLiteral("Кітап");
    value["mid"] = ordered_json::array({2.0, nullptr, false});
    EXPECT_EQ(json::compactText(value), QStringLiteral(R"({"zeta":1,"alpha":"Кітап","mid":[2.0,null,false]})"));
    EXPECT_EQ(value["alpha"].get<QString>(), QStringLiteral("Кітап"));
    EXPECT_EQ(json::compact(parsed(R"({ "b" : 1 , "a" : [ ] })")), R"({"b":1,"a":[]})");
    // 0xFF can't occur in UTF-8. It is written as U+FFFD, the bytes EF BF BD, where the library's
    // default strict mode would throw.
    EXPECT_EQ(json::compact(ordered_json(std::string("bad \xFF byte"))), "\"bad \xEF\xBF\xBD byte\"");
}

// Offsets are taken off to reach UTC: 13:15:30+05:00 and 03:15:30-05 both mean 08:15:30Z. Digits
// past the sixth are cut, not rounded, so .1234569 gives 123456. A date alone means local
// midnight, here 19:00Z on the day before, which is why that row subtracts the time of day and
// five hours more.
TEST(JsonIsoTime, ReadsUtcOffsetsAndLocalTimes)
{
    FixedLocalZone zone;
    const struct {
        const char *name;
        const char *text;
        qint64 micros;
    } rows[] = {
        {"utcZ", "2025-03-01T08:15:30Z", kMar1At0815Utc},
        {"utcMillis", "2025-03-01T08:15:30.250Z", kMar1At0815Utc + 250000},
        {"utcMicros", "2025-03-01T08:15:30.123456Z", kMar1At0815Utc + 123456},
        {"extraDigitsDropped", "2025-03-01T08:15:30.1234569Z", kMar1At0815Utc + 123456},
        {"offset", "2025-03-01T13:15:30+05:00", kMar1At0815Utc},
        {"offsetNoColon", "2025-03-01T13:15:30+0500", kMar1At0815Utc},
        {"offsetHoursOnly", "2025-03-01T03:15:30-05", kMar1At0815Utc},
        {"spaceSeparator", "2025-03-01 08:15:30z", kMar1At0815Utc},
        {"basicForm", "20250301T081530Z", kMar1At0815Utc},
        {"minutesOnly", "2025-03-01T08:15Z", kMar1At0815Utc - 30000000},
        {"noOffsetIsLocal", "2025-03-01T13:15:30", kMar1At0815Utc},
        {"dateOnlyIsLocalMidnight", "2025-03-01", kMar1At0815Utc - (8 * 3600 + 15 * 60 + 30 + 5 * 3600) * 1000000LL},
        {"commaFraction", "2025-03-01T08:15:30,5Z", kMar1At0815Utc + 500000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(json::parseIsoTimeMicros(QString::fromLatin1(row.text)), row.micros);
    }
    // Impossible dates and times are refused rather than carried over: 30 February doesn't become
    // 2 March, nor hour 24 the next day. Trailing characters and a point without digits fail too.
    for (const char *bad : {"", "2025-02-30T00:00:00Z", "2025-03-01T24:00:00Z", "2025-03-01T08:15:30+05:00x",
             "2025-3-1", "yesterday", "2025-03-01T08:15:30.Z"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(json::parseIsoTimeMicros(QString::fromLatin1(bad)));
    }
    EXPECT_EQ(json::parseIsoTime(u"2025-03-01T08:15:30.250Z")->toMSecsSinceEpoch(), kMar1At0815Utc / 1000 + 250);
}

// The fraction has three digits when the time falls on a whole millisecond and six otherwise:
// 250000 gives .250, but 123456 gives .123456.
TEST(JsonIsoTime, WritesUtcOffsetAndLocalForms)
{
    FixedLocalZone zone;
    EXPECT_EQ(json::formatIsoUtc(kMar1At0815Utc), u"2025-03-01T08:15:30.000Z"_s);
    EXPECT_EQ(json::formatIsoUtc(kMar1At0815Utc + 250000), u"2025-03-01T08:15:30.250Z"_s);
    EXPECT_EQ(json::formatIsoUtc(kMar1At0815Utc + 123456), u"2025-03-01T08:15:30.123456Z"_s);
    // One microsecond before 1970 must borrow from the second before; division that cuts toward
    // zero would land in 1970.
    EXPECT_EQ(json::formatIsoUtc(-1), u"1969-12-31T23:59:59.999999Z"_s);
    EXPECT_EQ(json::formatIsoWithOffset(kMar1At0815Utc, 5 * 3600), u"2025-03-01T13:15:30.000+05:00"_s);
    EXPECT_EQ(json::formatIsoWithOffset(kMar1At0815Utc, -(3 * 3600 + 30 * 60)), u"2025-03-01T04:45:30.000-03:30"_s);
    EXPECT_EQ(json::formatIsoLocal(kMar1At0815Utc + 7), u"2025-03-01T13:15:30.000007"_s);
    EXPECT_EQ(json::formatIsoUtc(QDateTime::fromMSecsSinceEpoch(kMar1At0815Utc / 1000, QTimeZone::utc())),
        u"2025-03-01T08:15:30.000Z"_s);
    for (const qint64 micros : {kMar1At0815Utc, kMar1At0815Utc + 123456, qint64(0)}) {
        EXPECT_EQ(json::parseIsoTimeMicros(json::formatIsoUtc(micros)), micros);
        // The local form carries no offset, so it reads back the same only while the zone is
        // unchanged; the guard above ensures that.
        EXPECT_EQ(json::parseIsoTimeMicros(json::formatIsoLocal(micros)), micros);
        EXPECT_EQ(json::parseIsoTimeMicros(json::formatIsoWithOffset(micros, 5 * 3600)), micros);
    }
}
