/*
 * Builds editable documents from content strings and checks what is read, edited and written back.
 * Reading undoes code fences and nested JSON text and takes the segments it finds; otherwise it
 * gathers text from the members of an older layout, and at last keeps the whole input as one
 * paragraph. Edits show up in both the raw JSON and the typed segments, so several cases look at
 * both. The JSON written back shows that members the document does not read survive in their
 * order.
 */
#include "app/models/segments/article_segments_adapter.h"
#include "app/models/segments/editable_segments_document.h"
#include "app/models/segments/segment_format_error.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A segment without text adds an empty string, so positions in the list match those in the
// document.
QStringList textsOf(const EditableSegmentsDocument &document)
{
    QStringList texts;
    for (const Segment &segment : document.segments())
        texts += segment.text().value_or(QString());
    return texts;
}

QList<qint64> indexesOf(const EditableSegmentsDocument &document)
{
    QList<qint64> indexes;
    for (const Segment &segment : document.segments())
        indexes += segment.index();
    return indexes;
}

// Dumping a JSON string adds the quotes and escapes, so each nested call wraps its input in one
// more level of JSON text.
QString quoted(const QString &text)
{
    return QString::fromStdString(ordered_json(text.toStdString()).dump());
}

EditableSegmentsDocument documentOf(const QString &content)
{
    // The document is given only the clock's address, so the clock must outlive this call; static
    // storage sees to that.
    static FakeClock clock;
    return EditableSegmentsDocument::fromContentJson(content, &clock);
}

// Positions and indexes agree here, 0 to 4, until a test deletes a block. The members before and
// after the list show whether the root keeps its order.
const QString kFiveBlocks
    = uR"({"title":"T","segments":[{"type":"paragraph","index":0,"text":"a"},{"type":"paragraph","index":1,"text":"b"},{"type":"paragraph","index":2,"text":"c"},{"type":"paragraph","index":3,"text":"d"},{"type":"paragraph","index":4,"text":"e"}],"slug":"s"})"_s;

} // namespace

TEST(EditableSegmentsDocument, EmptyContentGivesAnEmptyDocument)
{
    for (const QString &text : {QString(), u"  \n\t"_s}) {
        const EditableSegmentsDocument document = documentOf(text);
        EXPECT_TRUE(document.segments().isEmpty());
        EXPECT_EQ(document.toContentJson(), u"{\"segments\":[]}"_s);
        EXPECT_FALSE(document.isDirty());
    }
}

TEST(EditableSegmentsDocument, RecoversWrappedDocuments)
{
    const QString list = uR"([{"type":"paragraph","text":"a"}])"_s;
    const struct {
        const char *name;
        QString content;
    } rows[] = {
        {"fencedJson", u"```json\n"_s + list + u"\n```"_s},
        {"fencedUpperLabel", u"```JSON\n"_s + list + u"```"_s},
        {"jsonTextThreeLevels", quoted(quoted(quoted(list)))},
        {"dataHoldsJsonText", u"{\"data\": "_s + quoted(u"{\"segments\": "_s + list + u"}"_s) + u"}"_s},
        {"resultEnvelope", u"{\"result\": {\"items\": "_s + list + u"}}"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(textsOf(documentOf(row.content)), QStringList {u"a"_s});
    }

    // A fourth level of JSON text is not undone: the content is kept whole as one paragraph.
    const QString fourLevels = quoted(quoted(quoted(quoted(list))));
    EXPECT_EQ(textsOf(documentOf(fourLevels)), QStringList {fourLevels});
}

TEST(EditableSegmentsDocument, ReadsTheLegacyArticleLayout)
{
    const QString article = u"{\"title\": \"T\", \"content\": \"Para one\\n\\nPara two\", \"id\": 9}"_s;
    const EditableSegmentsDocument document = documentOf(article);
    const QList<Segment> segments = document.segments();
    ASSERT_EQ(segments.size(), 3);
    EXPECT_EQ(segments[0].type(), u"heading"_s);
    EXPECT_EQ(segments[0].level(), 1);
    EXPECT_EQ(textsOf(document), (QStringList {u"T"_s, u"Para one"_s, u"Para two"_s}));
    EXPECT_EQ(indexesOf(document), (QList<qint64> {0, 1, 2}));
    // The older members stay where they were and the segments found are added after them, so
    // writing back keeps the article. The id gives no text.
    EXPECT_EQ(document.toContentJson(),
        uR"({"title":"T","content":"Para one\n\nPara two","id":9,"segments":[{"type":"heading","index":0,"text":"T","level":1},{"type":"paragraph","index":1,"text":"Para one"},{"type":"paragraph","index":2,"text":"Para two"}]})"_s);

    const struct {
        const char *name;
        QString content;
        // Runs of whitespace collapse and a repeated text counts once. With no known member, foo
        // still gives its value, but id is skipped, so that content falls back to its raw text.
        // Strings such as "null" and "{}" count as no text.
        QStringList texts;
    } rows[] = {
        {"repeatedTextOnce", uR"({"title": "A", "summary": "A"})"_s, {u"A"_s}},
        {"subtitleAndDescription", uR"({"subTitle": "S", "Description": " d  e "})"_s, {u"S"_s, u"d e"_s}},
        {"anyMemberWhenNothingNamed", uR"({"foo": 1})"_s, {u"1"_s}},
        {"skippedMembersOnly", uR"({"id": 5})"_s, {uR"({"id": 5})"_s}},
        {"bodyHoldsJsonText", uR"({"body": "{\"text\": \"inner\"}"})"_s, {u"inner"_s}},
        {"placeholdersDropped", uR"({"content": ["null", "{}", " x "]})"_s, {u"x"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(textsOf(documentOf(row.content)), row.texts);
    }
    // Nothing usable: the root is replaced by the one-paragraph document.
    EXPECT_EQ(documentOf(uR"({"id": 5})"_s).toContentJson(),
        uR"({"segments":[{"type":"paragraph","index":0,"text":"{\"id\": 5}"}]})"_s);
}

TEST(EditableSegmentsDocument, CapsFragmentsAndDepth)
{
    // The 300 texts differ from each other because a repeated text would be taken only once and
    // the cap of 220 would not be reached.
    ordered_json texts = ordered_json::array();
    for (int i = 0; i < 300; ++i)
        texts.push_back("text " + std::to_string(i));
    const ordered_json many = {{"content", texts}};
    EXPECT_EQ(documentOf(QString::fromStdString(many.dump())).segments().size(), 220);

    auto buried = [](int levels) {
        // The loop spells out array() because braces around a single JSON value may copy it
        // instead of nesting it.
        ordered_json value = "deep";
        for (int i = 0; i < levels; ++i)
            value = ordered_json::array({value});
        return QString::fromStdString(ordered_json {{"content", value}}.dump());
    };
    EXPECT_EQ(textsOf(documentOf(buried(8))), QStringList {u"deep"_s});
    EXPECT_EQ(textsOf(documentOf(buried(9))), QStringList {buried(9)}); // not found: the whole text stays
}

TEST(EditableSegmentsDocument, PlainTextBecomesOneParagraph)
{
    // A blank line does not split plain text, though it splits the content member of the older
    // layout.
    EXPECT_EQ(textsOf(documentOf(u"First\n\nSecond"_s)), QStringList {u"First\n\nSecond"_s});
    EXPECT_EQ(textsOf(documentOf(u"```\nfenced body\n```"_s)), QStringList {u"fenced body"_s});
}

// Fixed fault: every "```" pair was taken for a code fence, so inline code lost its marks on write-back.
TEST(EditableSegmentsDocument, KeepsFencesThatDoNotWrapTheWholeText)
{
    // The second text starts and ends with a fence, yet these belong to two pairs, so looking at
    // the two ends alone would strip the wrong marks.
    for (const QString &text : {u"Run ```ls``` first"_s, u"```ls``` lists ```x```"_s}) {
        SCOPED_TRACE(text.toStdString());
        const EditableSegmentsDocument document = documentOf(text);
        EXPECT_EQ(textsOf(document), QStringList {text});
        EXPECT_EQ(document.toContentJson(),
            u"{\"segments\":[{\"type\":\"paragraph\",\"index\":0,\"text\":"_s + quoted(text) + u"}]}"_s);
    }
    EXPECT_EQ(textsOf(documentOf(uR"({"content": "See ```a``` and ```b```"})"_s)),
        QStringList {u"See ```a``` and ```b```"_s});
}

TEST(EditableSegmentsDocument, TakesAFencedBlockInsideTextOnlyWhenItHoldsTheSegments)
{
    const QString list = uR"([{"type":"paragraph","text":"a"}])"_s;
    const QString document = u"{\"segments\": "_s + list + u"}"_s;
    const struct {
        const char *name;
        QString content;
    } taken[] = {
        {"introAndOutro", u"Here it is:\n```json\n"_s + document + u"\n```\nThanks"_s},
        {"fenceOnOneLine", u"```json "_s + list + u"```"_s},
        {"underContentMember", u"{\"content\": "_s + quoted(u"See:\n```\n"_s + list + u"\n```"_s) + u"}"_s},
    };
    for (const auto &row : taken) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(textsOf(documentOf(row.content)), QStringList {u"a"_s});
    }

    const struct {
        const char *name;
        // Only the first fenced block counts, so a list in the second one is left alone. A block
        // must also be closed and hold a segment object: {"segments": [1]} has the member but no
        // object in it.
        QString content;
    } kept[] = {
        {"firstBlockIsCode", u"Run ```ls``` then ```json\n"_s + list + u"\n```"_s},
        {"blockWithoutSegments", u"See ```json\n{\"title\": \"x\"}\n``` here"_s},
        {"blockWithNoSegmentObject", u"Intro ```json\n{\"segments\": [1]}\n``` outro"_s},
        {"unclosedFence", u"Intro ```json\n"_s + list},
    };
    for (const auto &row : kept) {
        SCOPED_TRACE(row.name);
        const EditableSegmentsDocument whole = documentOf(row.content);
        EXPECT_EQ(textsOf(whole), QStringList {row.content});
        EXPECT_EQ(whole.toContentJson(),
            u"{\"segments\":[{\"type\":\"paragraph\",\"index\":0,\"text\":"_s + quoted(row.content) + u"}]}"_s);
    }
}

TEST(EditableSegmentsDocument, SortsByIndexOnlyWhenEveryBlockHasOne)
{
    const EditableSegmentsDocument sorted
        = documentOf(uR"([{"text":"c","index":3},{"text":"a","index":1},{"text":"b","index":2}])"_s);
    EXPECT_EQ(textsOf(sorted), (QStringList {u"a"_s, u"b"_s, u"c"_s}));
    // The raw list is sorted along with the typed one, so a position means the same block in both.
    EXPECT_EQ(sorted.rawSegments().front().at("text"), "a");
    EXPECT_EQ(sorted.toContentJson(), uR"([{"text":"a","index":1},{"text":"b","index":2},{"text":"c","index":3}])"_s);

    // One block lacks an index, so the received order stands; taking the gap as zero would have
    // put "a" first.
    const EditableSegmentsDocument unsorted = documentOf(uR"([{"text":"c","index":3},{"text":"a"}])"_s);
    EXPECT_EQ(textsOf(unsorted), (QStringList {u"c"_s, u"a"_s}));
}

TEST(EditableSegmentsDocument, RefusedSegmentFailsTheDocument)
{
    FakeClock clock;
    // Neither the string "2" nor the float 2.0 is converted to an index, and one such block fails
    // the whole document.
    for (const QString &content : {uR"([{"index": "2"}])"_s, uR"({"segments": [{"index": 2.0}]})"_s}) {
        SCOPED_TRACE(content.toStdString());
        EXPECT_THROW(documentOf(content), SegmentFormatError);
        QString failure;
        // The adapter turns the exception into an empty result and a message; the call after the
        // loop shows that the message pointer can be left out.
        EXPECT_FALSE(ArticleSegmentsAdapter::open(content, &clock, &failure));
        EXPECT_TRUE(failure.contains(u"index"_s));
    }
    EXPECT_TRUE(ArticleSegmentsAdapter::open(kFiveBlocks, &clock));
}

TEST(EditableSegmentsDocument, ReplaceTextKeepsTheReceivedText)
{
    FakeClock clock;
    EditableSegmentsDocument document = EditableSegmentsDocument::fromContentJson(kFiveBlocks, &clock);
    // Blank text, the position after the last block and a negative one are refused, and a refusal
    // must not mark the document as changed.
    EXPECT_FALSE(document.replaceText(0, u"  "_s, u"u1"_s));
    EXPECT_FALSE(document.replaceText(5, u"x"_s, u"u1"_s));
    EXPECT_FALSE(document.replaceText(-1, u"x"_s, u"u1"_s));
    EXPECT_FALSE(document.isDirty());

    ASSERT_TRUE(document.replaceText(1, u" new b "_s, u"u1"_s));
    // The stamp is local time with milliseconds and no zone, so the expected value depends on the
    // machine's time zone and is computed here rather than written out.
    const QString stamp
        = QDateTime::fromMSecsSinceEpoch(clock.nowUtcMs(), Qt::LocalTime).toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    EXPECT_TRUE(document.isDirty());
    const ordered_json &raw = document.rawSegments()[1];
    EXPECT_EQ(raw.at("text"), "b");
    // The edit goes beside the received text, trimmed; fullText and plainTextOf prefer it while
    // text still gives the old one.
    EXPECT_EQ(raw.at("edited_text"), "new b");
    EXPECT_EQ(raw.at("edited_by"), "u1");
    EXPECT_EQ(QString::fromStdString(raw.at("edited_at").get<std::string>()), stamp);
    const Segment edited = document.segments()[1];
    EXPECT_EQ(edited.text(), u"b"_s);
    EXPECT_EQ(edited.fullText(), u"new b"_s);
    EXPECT_EQ(EditableSegmentsDocument::plainTextOf(edited), u"new b"_s);
    EXPECT_EQ(edited.editedAt(), stamp);

    EXPECT_TRUE(ArticleSegmentsAdapter::replaceText(document, u"article_editor"_s, 2, u"new c"_s));
    EXPECT_EQ(document.rawSegments()[2].at("edited_by"), "article_editor");
    EXPECT_EQ(document.rawSegments()[2].at("edited_text"), "new c");
}

TEST(EditableSegmentsDocument, UnderlineDeleteAndInsert)
{
    EditableSegmentsDocument document = documentOf(kFiveBlocks);
    ASSERT_TRUE(document.toggleUnderline(0));
    EXPECT_TRUE(document.segments()[0].isUnderlined());
    ASSERT_TRUE(document.toggleUnderline(0));
    EXPECT_FALSE(document.segments()[0].isUnderlined());
    // Switching off writes false instead of removing the member, which is why it shows up in the
    // final JSON.
    EXPECT_EQ(document.rawSegments()[0].at("underline"), false);
    EXPECT_FALSE(document.toggleUnderline(5));

    // Deletion goes by position: after "c" is gone four blocks remain, and 4 is out of range
    // although a block with index 4 exists.
    ASSERT_TRUE(document.deleteSegment(2));
    EXPECT_FALSE(document.deleteSegment(4));
    EXPECT_EQ(textsOf(document), (QStringList {u"a"_s, u"b"_s, u"d"_s, u"e"_s}));
    // The highest index is 4, so the next is 5; using the count of 4 would repeat an index in use.
    EXPECT_EQ(document.resolveNextSegmentIndex(), 5);

    EXPECT_FALSE(document.insertSegment(ordered_json::object()));
    // A null index counts as missing, so the block gets the next one, 5.
    ASSERT_TRUE(document.insertSegment({{"type", "image"}, {"url", "/p.png"}, {"index", nullptr}}));
    EXPECT_EQ(document.segments().back().index(), 5);
    EXPECT_EQ(document.segments().back().url(), u"/p.png"_s);
    EXPECT_EQ(document.rawSegments().back().at("index"), 5);

    // A refused block must leave both lists at five, or raw and typed positions would drift apart.
    EXPECT_THROW(document.insertSegment({{"type", "image"}, {"index", "6"}}), SegmentFormatError);
    EXPECT_EQ(document.segments().size(), 5);
    EXPECT_EQ(document.rawSegments().size(), 5u);

    // Members the document does not read survive, and the root keeps its member order.
    EXPECT_EQ(document.toContentJson(),
        uR"({"title":"T","segments":[{"type":"paragraph","index":0,"text":"a","underline":false},{"type":"paragraph","index":1,"text":"b"},{"type":"paragraph","index":3,"text":"d"},{"type":"paragraph","index":4,"text":"e"},{"type":"image","url":"/p.png","index":5}],"slug":"s"})"_s);
}

TEST(EditableSegmentsDocument, NextIndex)
{
    const struct {
        const char *name;
        QString content;
        // Two blocks at -4 and -2 give 2, not -1, the highest plus one. A block without an index
        // counts as 0, so beside -4 the next is 1.
        qint64 next;
    } rows[] = {
        {"empty", QString(), 0},
        {"allNegative", uR"([{"index":-4},{"index":-2}])"_s, 2},
        {"missingCountsAsZero", uR"([{"index":-4},{"text":"x"}])"_s, 1},
        {"highestPlusOne", uR"([{"index":7},{"index":2}])"_s, 8},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(documentOf(row.content).resolveNextSegmentIndex(), row.next);
    }
}

TEST(EditableSegmentsDocument, PlainTextOfFallsBackThroughTheFields)
{
    const struct {
        const char *json;
        // Sentences win over the block's own text and are joined with a space; the empty first one
        // still takes part, hence the leading space. Markup from html is passed on as it is, and
        // parts that are no objects or whose text is no string are skipped.
        QString text;
    } rows[] = {
        {R"({"type":"paragraph","text":"t","sentences":[{"text":""},{"text":"","html":"<b>h</b>"},{"text":"s"}]})",
            u" <b>h</b> s"_s},
        {R"({"type":"heading","text":"","html":"<i>h</i>"})", u"<i>h</i>"_s},
        {R"({"type":"table","parts":[{"text":"p1"},"skip",{"text":5},{"text":"p2"}]})", u"p1 p2"_s},
        {R"({"type":"divider"})", QString()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(EditableSegmentsDocument::plainTextOf(Segment::fromJson(ordered_json::parse(row.json))), row.text);
    }
}
