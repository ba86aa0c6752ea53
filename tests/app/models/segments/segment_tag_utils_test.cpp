/*
 * Exercises the static helpers that recognise, normalise, collect and remove bracket tags such as
 * [!TIP]. Name normalisation underlies the rest: differently written names have to reduce to one
 * canonical form before they can be compared or deduplicated. Tags are gathered from running text,
 * from the start of a text and from JSON fields, and can then be appended to a segment type. The
 * stripping and preview helpers go the other way and take tokens out of text meant for display.
 * Several helpers have length or depth limits, tested here on or near both sides.
 */
#include "app/models/segments/segment_tag_utils.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using Tags = SegmentTagUtils;

TEST(NormalizeTagToken, CanonicalisesEveryWrittenForm)
{
    // Brackets, bang and outer spaces are dropped, letters are upper-cased, and a run of
    // separators becomes a single underscore, so "a.,;b / c\d" gives A_B_C_D. Known aliases are
    // then mapped, as steps is to LIST_STEPS. An unknown name is kept in its cleaned form, and a
    // token with nothing left gives an empty string.
    const struct {
        QString token;
        QString canonical;
    } rows[] = {
        {u" [!Кеңес] "_s, u"TIP"_s},
        {u"list-num"_s, u"LIST_NUM"_s},
        {u"List Num"_s, u"LIST_NUM"_s},
        {u"Numbered"_s, u"LIST_NUM"_s},
        {u"steps"_s, u"LIST_STEPS"_s},
        {u"FAQ?"_s, u"FAQ"_s},
        {u"мотивация"_s, u"MOTIVATION"_s}, // its Cyrillic "в" folds to "B" in the table's key too
        {u"\u0456nfo"_s, u"INFO"_s}, // Cyrillic і
        {u"фактi"_s, u"FACT"_s}, // Latin i
        {u"ФАКТІ"_s, u"FACT"_s}, // Cyrillic І
        {u"__a--b__"_s, u"A_B"_s},
        {u"a.,;b / c\\d"_s, u"A_B_C_D"_s},
        {u"!!!"_s, QString()},
        {u"   "_s, QString()},
        {u"Poem of the day"_s, u"POEM_OF_THE_DAY"_s},
        {u"арнаулы"_s, u"SPECIAL"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.token.toStdString());
        EXPECT_EQ(Tags::normalizeTagToken(row.token), row.canonical);
    }
}

TEST(ParseBracketTagToken, ReadsNameClosingAndBang)
{
    // The expected values are name, closing flag and bang flag. A slash at either end marks a
    // closing token. A bang counts wherever it stands, and one inside the name also turns into an
    // underscore, as in WAR_NING. Text after the bracket, or a token with no name left, gives no
    // result.
    const struct {
        QString text;
        std::optional<ParsedSegmentTagToken> token;
    } rows[] = {
        {u"[!TIP]"_s, ParsedSegmentTagToken {u"TIP"_s, false, true}},
        {u"[TIP!]"_s, ParsedSegmentTagToken {u"TIP"_s, false, true}},
        {u"[ ! tip ]"_s, ParsedSegmentTagToken {u"TIP"_s, false, true}},
        {u"[!кеңес]"_s, ParsedSegmentTagToken {u"TIP"_s, false, true}},
        {u"\u200B[/TIP]"_s, ParsedSegmentTagToken {u"TIP"_s, true, false}},
        {u"[TIP/]"_s, ParsedSegmentTagToken {u"TIP"_s, true, false}},
        {u"[1]"_s, ParsedSegmentTagToken {u"1"_s, false, false}},
        {u"[WAR!NING]"_s, ParsedSegmentTagToken {u"WAR_NING"_s, false, true}},
        {u"[]"_s, std::nullopt},
        {u"[ ]"_s, std::nullopt},
        {u"[!]"_s, std::nullopt},
        {u"[/]"_s, std::nullopt},
        {u"[---]"_s, std::nullopt},
        {u"TIP"_s, std::nullopt},
        {u"[TIP] x"_s, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(Tags::parseBracketTagToken(row.text), row.token);
    }
}

TEST(ExtractBracketTags, FindsDistinctOpeningTokensAndSkipsLongOnes)
{
    // Closing tokens are skipped, the bang is not required, and a repeated tag is listed once at
    // its first position.
    EXPECT_EQ(Tags::extractBracketTags(u"a [!TIP] b [/TIP] [note] [!TIP]"_s), (QStringList {u"TIP"_s, u"NOTE"_s}));
    const QString longToken = u"["_s + QString(79, u'x') + u"]"_s; // 81 characters with its brackets
    // The overlong token is passed over without ending the scan, so the tag after it is still
    // found.
    EXPECT_EQ(Tags::extractBracketTags(longToken + u" [!FACT]"_s), QStringList {u"FACT"_s});
}

TEST(ExtractLeadingMetadataTags, ReadsTheTokensThatOpenTheText)
{
    // A quote marker before the tokens, and the colon and dash after them, do not stop the
    // reading.
    EXPECT_EQ(
        Tags::extractLeadingMetadataTags(u"> [!TIP]: [!NOTE] \u2014 text"_s), (QStringList {u"TIP"_s, u"NOTE"_s}));
    EXPECT_EQ(Tags::extractLeadingMetadataTags(u"&gt; [!FACT] text"_s), QStringList {u"FACT"_s});
    // By default a leading token needs its bang; the Optional rule on the next line accepts the
    // same text.
    EXPECT_TRUE(Tags::extractLeadingMetadataTags(u"[TIP] text"_s).isEmpty());
    EXPECT_EQ(Tags::extractLeadingMetadataTags(u"[TIP] text"_s, Tags::BangRule::Optional), QStringList {u"TIP"_s});
    EXPECT_TRUE(Tags::extractLeadingMetadataTags(u"[/TIP] text"_s).isEmpty());
    EXPECT_TRUE(Tags::extractLeadingMetadataTags(u"text [!TIP]"_s).isEmpty());

    const QString seven = u"[!A1] [!A2] [!A3] [!A4] [!A5] [!A6] [!A7] text"_s;
    // At most six leading tokens are read, so the seventh is left out.
    EXPECT_EQ(Tags::extractLeadingMetadataTags(seven).size(), 6);

    const QString farClose = u"[!"_s + QString(79, u'x') + u"] text"_s; // first "]" at position 81
    EXPECT_TRUE(Tags::extractLeadingMetadataTags(farClose).isEmpty());
    const QString nearClose = u"[!"_s + QString(78, u'x') + u"] text"_s; // at position 80
    EXPECT_EQ(Tags::extractLeadingMetadataTags(nearClose).size(), 1);
}

TEST(CollectExplicitTagsFromJson, ReadsTagFieldsInTheirShapes)
{
    // One string may hold several bracket tokens, and a bar separates names. The title is not a
    // tag field, so its WARNING is not collected.
    const ordered_json tagged
        = ordered_json::parse(R"({"tags": ["Tip", "[!NOTE] [!FACT]"], "labels": "a|b", "title": "[!WARNING]"})");
    EXPECT_EQ(
        Tags::collectExplicitTagsFromJson(tagged), (QStringList {u"TIP"_s, u"NOTE"_s, u"FACT"_s, u"A"_s, u"B"_s}));
    EXPECT_EQ(Tags::collectExplicitTagsFromJson(ordered_json::parse(R"({"tag": {"tagName": "tip"}})")),
        QStringList {u"TIP"_s});
    // Inside a tag object tagName is read but name is not, so an object with only a name adds
    // nothing.
    EXPECT_TRUE(Tags::collectExplicitTagsFromJson(ordered_json::parse(R"({"tag": {"name": "tip"}})")).isEmpty());
    // The comma splits this into two tags, whereas normalizeTagToken would join "List Num" into
    // LIST_NUM.
    EXPECT_EQ(Tags::collectExplicitTagsFromJson(ordered_json::parse(R"({"tag": "list, num"})")),
        (QStringList {u"LIST"_s, u"NUM"_s}));
    // Lists and objects are followed four levels below the field, not five.
    EXPECT_EQ(
        Tags::collectExplicitTagsFromJson(ordered_json::parse(R"({"tags": [[[["tip"]]]]})")), QStringList {u"TIP"_s});
    EXPECT_TRUE(Tags::collectExplicitTagsFromJson(ordered_json::parse(R"({"tags": [[[[["tip"]]]]]})")).isEmpty());
}

TEST(AppendTagsToType, AddsOnlyMissingTags)
{
    EXPECT_EQ(Tags::appendTagsToType(QString(), {u"tip"_s}), u"unknown [!TIP]"_s);
    // The Kazakh word normalises to TIP, which the type already carries, so only NOTE is added.
    EXPECT_EQ(Tags::appendTagsToType(u"paragraph [!TIP]"_s, {u"кеңес"_s, u"note"_s}), u"paragraph [!TIP] [!NOTE]"_s);
    // The type is cleaned of spaces and invisible characters even when there are no tags to add.
    EXPECT_EQ(Tags::appendTagsToType(u" video\u200B "_s, {}), u"video"_s);
}

TEST(NormalizeInlineCalloutToken, MapsNamesToCallouts)
{
    // Several names share one callout, as danger does with WARNING. TITLE is a valid tag elsewhere
    // but not an inline callout, so it gives no value.
    const struct {
        QString text;
        std::optional<QString> callout;
    } rows[] = {{u"danger"_s, u"WARNING"_s}, {u"success"_s, u"TIP"_s}, {u"Кеңес"_s, u"TIP"_s}, {u"error"_s, u"ERROR"_s},
        {u"TITLE"_s, std::nullopt}, {QString(), std::nullopt}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(Tags::normalizeInlineCalloutToken(row.text), row.callout);
    }
}

TEST(InlineCalloutRegexAlternation, ListsEveryNameLongestFirst)
{
    // A regex alternation takes the first branch that matches, so longer names come first to avoid
    // being cut short by a shorter prefix. Names of equal length are not alphabetical, as TIP,
    // FAQ, IMG shows, and this exact comparison fixes their order too.
    EXPECT_EQ(Tags::inlineCalloutRegexAlternation(),
        u"MOTIVATION|DEFINITION|SUBHEADING|CONCLUSION|LIST_STEPS|IMPORTANT|LIST_DOT|LIST_NUM|DIALOGUE|WARNING|"
        u"EXAMPLE|CAUTION|SUCCESS|DIVIDER|SPOILER|DANGER|QUOTE|ERROR|TABLE|HUMOR|STORY|VIDEO|FACT|NOTE|INFO|LEAD|"
        u"POEM|CODE|TASK|TEXT|TIP|FAQ|IMG"_s);
}

TEST(StripDanglingRenderTokens, DropsTagTokensAndKeepsOtherBrackets)
{
    const QString text = u"Hello [!TIP] world [B]x[/B] [LINK id=5] [CUSTOM]"_s;
    // Only the token itself is removed, so the spaces on both sides of it remain. [CUSTOM] has no
    // bang and is not a known name, so it stays.
    EXPECT_EQ(Tags::stripDanglingRenderTokens(text), u"Hello  world x  [CUSTOM]"_s);
    EXPECT_EQ(
        Tags::stripDanglingRenderTokens(text, {u"B"_s, u"TERM"_s, u"I"_s, u"QUOTE"_s}, Tags::InlineFormatting::Keep),
        u"Hello  world [B]x[/B]  [CUSTOM]"_s);
    // The listed names are kept whatever their case. The three spaces at the end are those that
    // stood before the three removed tokens.
    EXPECT_EQ(Tags::stripDanglingRenderTokens(u"a [TIP] b [URL] [LINKED] [ / link ]"_s, {u"tip"_s}), u"a [TIP] b   "_s);

    const QString farClose = u"a ["_s + QString(149, u'x') + u"] b"_s;
    EXPECT_EQ(Tags::stripDanglingRenderTokens(farClose), farClose);
    // This token is far longer than the 80-position limit for leading tags and is still removed
    // here.
    EXPECT_EQ(Tags::stripDanglingRenderTokens(u"[!"_s + QString(139, u'x') + u"]"_s), QString());
}

TEST(SanitizePreviewText, GivesOneCleanLine)
{
    // Unlike stripDanglingRenderTokens, this also removes unknown upper-case tokens such as
    // [CUSTOM], collapses the spaces left behind and closes the gap before punctuation. Markdown
    // headings have at most six hashes, so seven are ordinary text.
    const struct {
        const char *name;
        QString text;
        QString preview;
    } rows[] = {
        {"quoteHeadingAndTag", u"> ## Title\r\n[!TIP] Use it , now !"_s, u"Title Use it, now!"_s},
        {"upperCaseTokenRemoved", u"Go [CUSTOM] on"_s, u"Go on"_s},
        {"upperCaseTokenWithArguments", u"Go [REF id=7 ] on"_s, u"Go on"_s},
        {"lowerCaseBracketsStay", u"Go [see] on"_s, u"Go [see] on"_s},
        {"linkAnyCase", u"a [link to=1] b"_s, u"a b"_s},
        {"sevenHashesStay", u"####### x"_s, u"####### x"_s},
        {"invisibleAndNbsp", u"\uFEFFa\u00A0\u200Bb"_s, u"a b"_s},
        {"empty", QString(), QString()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Tags::sanitizePreviewText(row.text), row.preview);
    }
}
