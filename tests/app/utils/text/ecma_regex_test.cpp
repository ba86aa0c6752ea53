/*
 * Holds the regex class to JavaScript's behaviour by replaying results stored as JSON. The table
 * is loaded once, cut into rows, and each row becomes one parameterized test, either for matching
 * and replacing or for splitting. The helpers turn JSON values into Qt strings and spans and keep
 * null apart from empty, because JavaScript tells an undefined capture from an empty one. The
 * plain tests after them cover refused patterns, error text, start offsets, named groups, sharing
 * between threads and nested use.
 */
#include "app/utils/text/ecma_regex.h"
#include "tests/support/test_paths.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using json = nlohmann::ordered_json;

namespace {

// Expectations computed by node itself: tools/ecma_regex_expectations.mjs.
const json &expectations()
{
    // Parsed on first use and kept for the whole run, so the returned reference stays valid. A
    // file that cannot be opened gives an empty object instead of an exception, and rowsOf then
    // finds no table in it.
    static const json data = [] {
        QFile file(testPaths::testData(QStringLiteral("ecma_regex_expectations.json")));
        if (!file.open(QIODevice::ReadOnly))
            return json::object();
        return json::parse(file.readAll().toStdString());
    }();
    return data;
}

// Null becomes a null QString, which the split test later tells apart from an empty one.
QString text(const json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Text that UTF-8 cannot carry, such as a lone surrogate, comes as an object listing its
    // UTF-16 units. For example [97, 55296] gives a two-unit string: "a" followed by half a pair.
    QString units;
    for (const json &unit : value.at("utf16"))
        units.append(QChar(char16_t(unit.get<int>())));
    return units;
}

// One row of the table; printed by name, since the whole row is long.
struct Row {
    json data;
    friend void PrintTo(const Row &row, std::ostream *out) { *out << row.data.at("name").get<std::string>(); }
};

std::vector<Row> rowsOf(const char *table)
{
    std::vector<Row> rows;
    const json &data = expectations();
    if (data.contains(table)) {
        for (const json &row : data.at(table))
            rows.push_back({row});
    }
    return rows;
}

// gtest needs these names to be unique within a suite and made of characters it accepts in test
// names, so a new row in the table has to follow that too.
std::string rowName(const testing::TestParamInfo<Row> &info)
{
    return info.param.data.at("name").get<std::string>();
}

EcmaRegex::Span spanOf(const json &pair)
{
    // A null pair stands for a group that took no part in the match and maps to the default Span;
    // otherwise the pair is passed on in its stored order.
    return pair.is_null() ? EcmaRegex::Span {} : EcmaRegex::Span {pair[0].get<qsizetype>(), pair[1].get<qsizetype>()};
}

// Adds the flag only when it is absent, since JavaScript refuses a repeated flag: "i" becomes
// "ig", but "gi" stays as it is.
QString flagsWith(const QString &flags, QChar flag)
{
    return flags.contains(flag) ? flags : flags + flag;
}

class EcmaRegexAgainstNode : public testing::TestWithParam<Row> { };
class EcmaRegexSplitAgainstNode : public testing::TestWithParam<Row> { };

} // namespace

// An unopened file or a missing section reaches the suites as an empty list, with no rows to
// check. This test turns that into a failure of its own.
TEST(EcmaRegexExpectations, AreThere)
{
    EXPECT_FALSE(rowsOf("rows").empty());
    EXPECT_FALSE(rowsOf("splits").empty());
}

TEST_P(EcmaRegexAgainstNode, MatchesReplacesAndFailsAsJavaScriptDoes)
{
    const json &row = GetParam().data;
    const QString pattern = text(row.at("pattern"));
    const QString flags = text(row.at("flags"));
    // Rows marked as errors must already throw in the constructor. The test ends here for them,
    // before the input and result members are read.
    if (row.value("error", false)) {
        EXPECT_THROW(EcmaRegex(pattern, flags), EcmaRegex::Error);
        return;
    }
    const QString input = text(row.at("input"));
    const EcmaRegex regex(pattern, flags);
    EXPECT_EQ(regex.test(input), row.at("test").get<bool>());

    const QList<EcmaRegex::Match> matches = regex.matchAll(input);
    const json &expected = row.at("matches");
    ASSERT_EQ(matches.size(), qsizetype(expected.size()));
    for (qsizetype i = 0; i < matches.size(); ++i) {
        SCOPED_TRACE(i);
        const json &spans = expected[i].at("spans");
        // Span 0 is the whole match, so the list is one longer than the group count. The assertion
        // also stops the loop below from asking for a group that does not exist.
        ASSERT_EQ(matches[i].groupCount() + 1, int(spans.size()));
        for (int group = 0; group < int(spans.size()); ++group) {
            EXPECT_EQ(matches[i].span(group), spanOf(spans[group])) << "group " << group;
            // A group that did not take part must read back as a null string, and one that matched
            // nothing as a non-null empty string.
            EXPECT_EQ(matches[i].captured(group).isNull(), spans[group].is_null()) << "group " << group;
        }
        for (const auto &[name, span] : expected[i].at("named").items())
            EXPECT_EQ(matches[i].span(QString::fromStdString(name)), spanOf(span)) << name;
    }
    // A single match from the start must agree with the first entry of matchAll; the check for a
    // value comes before it is dereferenced.
    if (!matches.isEmpty()) {
        const std::optional<EcmaRegex::Match> first = regex.match(input);
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->span(), matches[0].span());
    }

    const json &replacements = expectations().at("replacements");
    // With the g flag, replace has to give the same text as replaceAll, so one expected column
    // serves both calls below.
    const EcmaRegex global(pattern, flagsWith(flags, u'g'));
    for (size_t i = 0; i < replacements.size(); ++i) {
        const QString replacement = text(replacements[i]);
        SCOPED_TRACE(replacement.toStdString());
        EXPECT_EQ(regex.replace(input, replacement), text(row.at("replace")[i]));
        EXPECT_EQ(regex.replaceAll(input, replacement), text(row.at("replaceAll")[i]));
        EXPECT_EQ(global.replace(input, replacement), text(row.at("replaceAll")[i]));
    }
    // The callback writes each match as its text and start offset in braces, so "ab" found at 3
    // becomes {ab@3}. This shows that the callback gets the right match and that its result is
    // inserted as it stands.
    const QString withCallback = regex.replaceAll(input, [](const EcmaRegex::Match &match) {
        return u'{' + match.captured() + u'@' + QString::number(match.start()) + u'}';
    });
    EXPECT_EQ(withCallback, text(row.at("callback")));
}

INSTANTIATE_TEST_SUITE_P(Table, EcmaRegexAgainstNode, testing::ValuesIn(rowsOf("rows")), rowName);

TEST_P(EcmaRegexSplitAgainstNode, SplitsAsJavaScriptDoes)
{
    const json &row = GetParam().data;
    const EcmaRegex regex(text(row.at("pattern")), text(row.at("flags")));
    QStringList expected;
    for (const json &part : row.at("parts"))
        expected.append(text(part));
    const QStringList parts = regex.split(text(row.at("input")), row.at("limit").get<qsizetype>());
    // QString equality treats null and empty as the same, so this compares the text only and the
    // loop below checks which parts are null.
    ASSERT_EQ(parts, expected);
    for (qsizetype i = 0; i < parts.size(); ++i)
        EXPECT_EQ(parts[i].isNull(), row.at("parts")[i].is_null()) << i; // undefined captures stay null
}

INSTANTIATE_TEST_SUITE_P(Table, EcmaRegexSplitAgainstNode, testing::ValuesIn(rowsOf("splits")), rowName);

// These patterns and flags must be refused when the object is built, so that no caller is left
// holding a regex that fails or behaves differently at match time.
TEST(EcmaRegex, RefusesWhatPcreCannotExpressAtConstruction)
{
    const struct {
        const char *name;
        QString pattern;
        QString flags;
    } rows[] = {
        {"variableLengthLookbehind", u"(?<=a+)b"_s, {}},
        {"lookbehindWithOptionalPart", u"(?<=https?://)x"_s, {}},
        {"escapedLoneSurrogate", u"\\uD800"_s, {}},
        {"indicesFlag", u"a"_s, u"d"_s},
        {"unicodeSetsFlag", u"a"_s, u"v"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(EcmaRegex(row.pattern, row.flags), EcmaRegex::Error);
    }
}

TEST(EcmaRegex, ErrorNamesThePattern)
{
    try {
        EcmaRegex regex(u"(?<=\\d+)x"_s);
        FAIL() << "no error";
    } catch (const EcmaRegex::Error &error) {
        // The message must quote the pattern as the regex sees it, with a single backslash.
        EXPECT_NE(std::string(error.what()).find("(?<=\\d+)x"), std::string::npos) << error.what();
    }
}

TEST(EcmaRegex, MatchFromHonoursTheStartAndStickiness)
{
    const EcmaRegex plain(u"\\d"_s);
    const EcmaRegex sticky(u"\\d"_s, u"y"_s);
    const QString input = u"a1b2"_s;
    // The digits of "a1b2" stand at 1 and 3. A search from 2 runs on to 3, while the sticky
    // pattern has to match exactly at 2, where "b" stands, and so finds nothing.
    EXPECT_EQ(plain.match(input, 2)->start(), 3);
    EXPECT_FALSE(sticky.match(input, 2).has_value());
    EXPECT_EQ(sticky.match(input, 3)->start(), 3);
    // The input has four units, so a start of 5 lies past its end and gives no match.
    EXPECT_FALSE(plain.match(input, 5).has_value());
    EXPECT_EQ(plain.flags(), EcmaRegex::Flags());
    EXPECT_EQ(sticky.flags(), EcmaRegex::Flag::Sticky);
}

TEST(EcmaRegex, NamedGroupsAreReadByName)
{
    const EcmaRegex regex(u"(?<word>\\p{L}+)(?:-(?<tail>\\d+))?"_s, u"u"_s);
    EXPECT_EQ(regex.groupNames(), (QStringList {u"word"_s, u"tail"_s}));
    const std::optional<EcmaRegex::Match> match = regex.match(u"  қазақ"_s);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->captured(u"word"), u"қазақ"_s);
    // A named group that did not take part and a name the pattern lacks both read as null. Group 2
    // is "tail", counted by its opening parenthesis.
    EXPECT_TRUE(match->captured(u"tail").isNull());
    EXPECT_TRUE(match->captured(u"missing").isNull());
    EXPECT_FALSE(match->hasCaptured(2));
}

TEST(EcmaRegex, AnEmptyCaptureIsNotNull)
{
    // The regex is a temporary that is gone after this line, so the match must stay readable
    // without it.
    const std::optional<EcmaRegex::Match> match = EcmaRegex(u"a(b*)"_s).match(u"a"_s);
    ASSERT_TRUE(match);
    EXPECT_FALSE(match->captured(1).isNull());
    EXPECT_TRUE(match->captured(1).isEmpty());
}

// Four threads share one const regex by reference, so matching must not write to state the object
// shares between calls. Thread number times 1000 keeps the inputs apart: thread 2 at step 7 turns
// "a2007b7" into "a<2007>b<7>", and a mix-up between threads would show as a wrong number.
TEST(EcmaRegex, OneCompiledPatternServesManyThreads)
{
    const EcmaRegex regex(u"(?<n>\\d+)"_s, u"g"_s);
    std::vector<std::unique_ptr<QThread>> threads;
    std::atomic<int> failures = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([&regex, &failures, t] {
            for (int i = 0; i < 500; ++i) {
                const QString input = u"a%1b%2"_s.arg(t * 1000 + i).arg(i);
                if (regex.replace(input, u"<$<n>>"_s) != u"a<%1>b<%2>"_s.arg(t * 1000 + i).arg(i))
                    ++failures;
            }
        }));
        threads.back()->start();
    }
    // The threads hold references to locals and a QThread must not be destroyed while it runs, so
    // they are all joined before the count is read.
    for (auto &thread : threads)
        thread->wait();
    EXPECT_EQ(failures.load(), 0);
}

// The inner replace runs while the outer one is still walking its input. If both used the same
// match buffer, the outer loop would lose its place after the first word.
TEST(EcmaRegex, CallbackMayUseOtherPatternsWhileReplacing)
{
    const EcmaRegex words(u"\\p{L}+"_s, u"gu"_s);
    const EcmaRegex vowels(u"[аәеиоөұүуыіэюя]"_s, u"gi"_s);
    const QString result
        = words.replace(u"Сәлем әлем"_s, [&](const EcmaRegex::Match &m) { return vowels.replace(m.captured(), u"*"); });
    EXPECT_EQ(result, u"С*л*м *л*м"_s);
}
