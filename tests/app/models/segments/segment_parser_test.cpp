/*
 * Feeds raw text to parseSegmentsFromJson and checks the segments, the error and the normalized
 * JSON that come back. One entry point takes several kinds of input: JSON documents, bare HTML and
 * bracket tag markup, each with its own route to a list of segments. On failure the error is set
 * while the segments and normalized JSON stay empty. JSON input comes back as cleaned source text,
 * whereas HTML and markup get a newly built document. The two helpers flatten a result into lists
 * of types and texts, so that a table row can state a whole outcome.
 */
#include "app/models/segments/segment_parser.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList typesOf(const SegmentParseResult &result)
{
    QStringList types;
    for (const Segment &segment : result.segments)
        types += segment.type();
    return types;
}

// Falls back from text to html to an empty string, so each segment adds exactly one entry. A
// divider with neither field still holds its place, which keeps this list in step with the one
// from typesOf.
QStringList textsOf(const SegmentParseResult &result)
{
    QStringList texts;
    for (const Segment &segment : result.segments)
        texts += segment.text().value_or(segment.html().value_or(QString()));
    return texts;
}

} // namespace

TEST(ParseSegmentsFromJson, ReportsEachFailure)
{
    // Zero-width spaces, a byte order mark and a no-break space count as blank, so invisibleOnly
    // gives the same error as an empty string. A list holding only 1 and "a" is reported as empty
    // because neither item is an object. A tag line with no text after it yields no segment at
    // all.
    const struct {
        const char *name;
        QString text;
        QString error;
    } rows[] = {
        {"empty", QString(), u"JSON бос"_s},
        {"invisibleOnly", u" \u200B\uFEFF \u00A0"_s, u"JSON бос"_s},
        {"emptyList", u"[]"_s, u"Segments бос"_s},
        {"listWithoutObjects", u"[1, \"a\"]"_s, u"Segments бос"_s},
        {"emptyObject", u"{}"_s, u"JSON ішінде segments массиві табылмады"_s},
        {"listAsTextUnderContent", u"{\"content\": \"[{\\\"type\\\": \\\"paragraph\\\"}]\"}"_s,
            u"JSON ішінде segments массиві табылмады"_s},
        {"loneTagLine", u"[!TIP]"_s, u"Мәтіннен segment табылмады"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const SegmentParseResult result = parseSegmentsFromJson(row.text);
        EXPECT_EQ(result.error, row.error);
        EXPECT_TRUE(result.segments.isEmpty());
        EXPECT_FALSE(result.normalizedJson);
    }

    // These end in a parser message: plain prose, JSON inside a code fence, which is not
    // unwrapped, and a list whose second index is the string "2". That one wrong type fails the
    // whole list; the valid first item is not kept.
    const char *malformed[] = {"Hello world", "```json\n{\"segments\": [{\"type\": \"paragraph\"}]}\n```",
        "[\n  {\"type\": \"paragraph\", \"index\": 1},\n  {\"type\": \"paragraph\", \"index\": \"2\"}\n]"};
    for (const char *text : malformed) {
        SCOPED_TRACE(text);
        const SegmentParseResult result = parseSegmentsFromJson(QString::fromUtf8(text));
        // The checks below dereference the error, so the test has to stop here if it is unset.
        ASSERT_TRUE(result.error);
        EXPECT_TRUE(result.error->startsWith(u"JSON форматы қате: "_s)) << result.error->toStdString();
        // Some detail must follow the fixed prefix; its wording is left open.
        EXPECT_GT(result.error->size(), u"JSON форматы қате: "_s.size());
    }
}

TEST(ParseSegmentsFromJson, ReadsDocumentsInTheirShapes)
{
    // Each shape must lead to the same single segment with text "a". The jsonString row is a whole
    // document encoded as a JSON string and is decoded a second time. The same encoding below a
    // "content" key is refused, as listAsTextUnderContent shows in the failure test.
    const struct {
        const char *name;
        const char *json;
    } rows[] = {
        {"bareList", R"([{"type": "paragraph", "text": "a"}])"},
        {"underSegments", R"({"title": "x", "segments": [{"type": "paragraph", "text": "a"}]})"},
        {"envelopeObject", R"({"data": {"segments": [{"type": "paragraph", "text": "a"}]}})"},
        {"envelopeList", R"({"payload": [{"type": "paragraph", "text": "a"}]})"},
        {"underBook", R"({"book": {"content": [{"type": "paragraph", "text": "a"}]}})"},
        {"jsonString", R"("[{\"type\": \"paragraph\", \"text\": \"a\"}]")"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString text = QString::fromUtf8(row.json);
        // The byte order mark and space in front and the newline behind must be gone from
        // normalizedJson, which is compared with the bare text.
        const SegmentParseResult result = parseSegmentsFromJson(u"\uFEFF "_s + text + u"\n"_s);
        EXPECT_FALSE(result.error);
        EXPECT_EQ(textsOf(result), QStringList {u"a"_s});
        EXPECT_EQ(result.normalizedJson, text); // the cleaned input, not re-encoded
    }
}

TEST(ParseSegmentsFromJson, OrdersByIndexWhenAnySegmentHasOne)
{
    // The item without an index sorts ahead of index 1, so the source order two, none, one becomes
    // none, one, two.
    const QString indexed = uR"([{"text": "two", "index": 2}, {"text": "none"}, {"text": "one", "index": 1}])"_s;
    const SegmentParseResult sorted = parseSegmentsFromJson(indexed);
    EXPECT_EQ(textsOf(sorted), (QStringList {u"none"_s, u"one"_s, u"two"_s}));
    // Sorting affects only the segments; the returned JSON keeps the order in which it was
    // written.
    EXPECT_EQ(sorted.normalizedJson, indexed);

    // With no index on either item nothing is sorted, and b stays before a.
    const SegmentParseResult unsorted = parseSegmentsFromJson(uR"([{"text": "b"}, {"text": "a"}])"_s);
    EXPECT_EQ(textsOf(unsorted), (QStringList {u"b"_s, u"a"_s}));
}

// Fixed fault: a JSON document one of whose lines starts like a tag token was read as tag markup, and the
// markup's segments replaced the document when the article was saved.
TEST(ParseSegmentsFromJson, ReadsAJsonDocumentAsJsonEvenWhenALineLooksLikeATag)
{
    // The line break inside the document puts "[" at the start of the second line, which is where
    // a tag token would stand.
    const QString document = u"{\"segments\": [{\"type\": \"paragraph\", \"index\": 0, \"text\": \"a\", \"parts\":\n"
                             "[{\"text\": \"x\"}]}]}"_s;
    const SegmentParseResult result = parseSegmentsFromJson(document);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(typesOf(result), QStringList {u"paragraph"_s});
    EXPECT_EQ(result.normalizedJson, document);

    // The middle line, [1], has the form of a bracket token named 1. Reading the whole text as
    // JSON first gives a list without objects, hence the empty-segments error and not a markup
    // paragraph.
    const SegmentParseResult list = parseSegmentsFromJson(u"[\n[1]\n]"_s);
    EXPECT_EQ(list.error, u"Segments бос"_s);
}

TEST(ParseSegmentsFromJson, WrapsBareHtmlInOneParagraph)
{
    const SegmentParseResult result = parseSegmentsFromJson(u"<p>Hello</p>"_s);
    EXPECT_FALSE(result.error);
    ASSERT_EQ(result.segments.size(), 1);
    EXPECT_EQ(result.segments[0].type(), u"paragraph"_s);
    EXPECT_EQ(result.segments[0].index(), 0);
    EXPECT_EQ(result.segments[0].html(), u"<p>Hello</p>"_s);
    // There is no source JSON to hand back here, so the document is built from the segment, with
    // its index written out.
    EXPECT_EQ(result.normalizedJson, uR"({"segments":[{"type":"paragraph","index":0,"html":"<p>Hello</p>"}]})"_s);
}

TEST(ParseSegmentsFromJson, ReadsTagMarkup)
{
    const SegmentParseResult tip = parseSegmentsFromJson(u"[!TIP] Drink water"_s);
    ASSERT_EQ(tip.segments.size(), 1);
    EXPECT_EQ(tip.segments[0].type(), u"paragraph [!TIP]"_s);
    EXPECT_EQ(tip.segments[0].index(), 0);
    EXPECT_EQ(tip.segments[0].text(), u"Drink water"_s);
    EXPECT_EQ(tip.normalizedJson, uR"({"segments":[{"type":"paragraph [!TIP]","index":0,"text":"Drink water"}]})"_s);

    // In inlineSwitches the closing [/TIP] returns to the enclosing WARNING, so one line gives
    // three segments. [B] is formatting and not a callout, so it stays in the text. In
    // closeBeyond80IsText the "[!" and 79 letters fill positions 0 to 80, which puts the "]" at
    // 81, and the line is read as plain text.
    const struct {
        const char *name;
        QString markup;
        // Runs parallel to texts: entry i of both describes segment i. The divider row therefore
        // carries an empty text for the words it drops.
        QStringList types;
        QStringList texts;
    } rows[] = {
        {"title", u"[TITLE] Chapter one"_s, {u"heading [!TITLE]"_s}, {u"Chapter one"_s}},
        {"dividerDropsText", u"[DIVIDER] anything\nafter"_s, {u"divider [!DIVIDER]"_s, u"paragraph"_s},
            {QString(), u"after"_s}},
        {"noNameIsText", u"[---]\n[!TIP] x"_s, {u"paragraph"_s, u"paragraph [!TIP]"_s}, {u"[---]"_s, u"x"_s}},
        {"inlineSwitches", u"[!WARNING] Careful [!TIP] relax [/TIP] again"_s,
            {u"paragraph [!WARNING]"_s, u"paragraph [!TIP]"_s, u"paragraph [!WARNING]"_s},
            {u"Careful"_s, u"relax"_s, u"again"_s}},
        {"inlineFormattingStays", u"[!NOTE] a [B]b[/B] c"_s, {u"paragraph [!NOTE]"_s}, {u"a [B]b[/B] c"_s}},
        {"paragraphs", u"One\r\ntwo\n \nthree\n[!TIP] t"_s, {u"paragraph"_s, u"paragraph"_s, u"paragraph [!TIP]"_s},
            {u"One two"_s, u"three"_s, u"t"_s}},
        {"formattingLineAndQuotedTag", u"[B] bold words\n> [!NOTE] A note"_s, {u"paragraph"_s, u"paragraph [!NOTE]"_s},
            {u"[B] bold words"_s, u"A note"_s}},
        {"gathersFollowingLines", u"[!NOTE]\n\nFirst line\nsecond line\n\nNext paragraph"_s,
            {u"paragraph [!NOTE]"_s, u"paragraph"_s}, {u"First line second line"_s, u"Next paragraph"_s}},
        {"closingLineEndsParagraph", u"a\n[/NOTE]\nb\n[!TIP]"_s, {u"paragraph"_s, u"paragraph"_s}, {u"a"_s, u"b"_s}},
        {"closeBeyond80IsText", u"[!"_s + QString(79, u'x') + u"] y\n[!TIP] z"_s,
            {u"paragraph"_s, u"paragraph [!TIP]"_s}, {u"[!"_s + QString(79, u'x') + u"] y"_s, u"z"_s}},
        {"longInlineTokenIsText", u"[!TIP] a [!"_s + QString(80, u'x') + u"] b"_s, {u"paragraph [!TIP]"_s},
            {u"a [!"_s + QString(80, u'x') + u"] b"_s}},
        // The rest of a tag line keeps its trailing spaces unless bracketed text splits it; lines gathered after
        // a bare tag line are trimmed.
        {"restKeepsTrailingSpaces", u"[!TIP] Drink water  \n[TITLE] Chapter \t\nx"_s,
            {u"paragraph [!TIP]"_s, u"heading [!TITLE]"_s, u"paragraph"_s},
            {u"Drink water  "_s, u"Chapter \t"_s, u"x"_s}},
        {"bracketedRestIsTrimmed", u"[!NOTE] a [B]b[/B] c  \nx"_s, {u"paragraph [!NOTE]"_s, u"paragraph"_s},
            {u"a [B]b[/B] c"_s, u"x"_s}},
        {"gatheredLinesAreTrimmed", u"[!NOTE]\nFirst  \nsecond  \n\nx"_s, {u"paragraph [!NOTE]"_s, u"paragraph"_s},
            {u"First second"_s, u"x"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const SegmentParseResult result = parseSegmentsFromJson(row.markup);
        EXPECT_FALSE(result.error);
        EXPECT_EQ(typesOf(result), row.types);
        EXPECT_EQ(textsOf(result), row.texts);
        // Markup segments are numbered from 0 in list order, without gaps, even where one line was
        // split into several.
        for (qsizetype i = 0; i < result.segments.size(); ++i)
            EXPECT_EQ(result.segments[i].index(), i);
    }
    const SegmentParseResult title = parseSegmentsFromJson(u"[TITLE] Chapter one"_s);
    // QList::value returns a default-constructed segment when the list is empty, so a parse
    // failure shows up as a failed comparison and not as an out-of-range access.
    EXPECT_EQ(title.segments.value(0).level(), 1);
    EXPECT_EQ(title.normalizedJson,
        uR"({"segments":[{"type":"heading [!TITLE]","index":0,"text":"Chapter one","level":1}]})"_s);
}

TEST(ParseSegmentsFromJson, BuildsStepListsUpToTheNextTagLine)
{
    // Each non-blank line becomes one list item. The blank line before "Choose a book" does not
    // end the list, as it would end a gathered paragraph; only the [!TIP] line does.
    const SegmentParseResult result
        = parseSegmentsFromJson(u"[LIST_STEPS] Open the app\nSign in\n\nChoose a book\n[!TIP] Done"_s);
    EXPECT_EQ(typesOf(result), (QStringList {u"paragraph [!LIST_STEPS]"_s, u"paragraph [!TIP]"_s}));
    EXPECT_EQ(
        result.segments.value(0).html(), u"<ol><li>Open the app</li><li>Sign in</li><li>Choose a book</li></ol>"_s);
    EXPECT_EQ(result.segments.value(1).text(), u"Done"_s);

    // The item on the tag line keeps its trailing spaces; the lines after it are trimmed.
    const SegmentParseResult spaced = parseSegmentsFromJson(u"[LIST_STEPS] Open  \n  Sign in  \n[!TIP] x"_s);
    EXPECT_EQ(spaced.segments.value(0).html(), u"<ol><li>Open  </li><li>Sign in</li></ol>"_s);

    // STEPS produces the same ordered list, here with its first item on the line after the tag.
    // The characters < and & become entities because the item text is placed inside HTML, while
    // double quotes are left as they are.
    const SegmentParseResult escaped = parseSegmentsFromJson(u"[STEPS]\na < b & c \"q\""_s);
    EXPECT_EQ(escaped.segments.value(0).html(), u"<ol><li>a &lt; b &amp; c \"q\"</li></ol>"_s);
}
