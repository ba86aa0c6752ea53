/*
 * Checks how JSON becomes a Segment and what the getters derive from it. Most cases pass a literal
 * to segmentFrom(), which parses it and calls Segment::fromJson; a value of the wrong kind mostly
 * ends in SegmentFormatError, while null counts as absent. Further tests cover media paths found
 * in nested values, styles given as CSS or as objects, and the kind, tags and full text worked out
 * from several fields. The last one checks that copyWith keeps what it is not given.
 */
#include "app/config/api_settings.h"
#include "app/models/segments/segment_format_error.h"
#include "app/models/segments/segment_model.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

Segment segmentFrom(const char *json)
{
    // A literal that is not valid JSON throws the JSON library's own error here, so a mistyped row
    // cannot pass for a refusal by Segment.
    return Segment::fromJson(ordered_json::parse(json));
}

// A value wrapped in `levels` alternating lists and {"url": ...} objects.
ordered_json nested(ordered_json value, int levels)
{
    // The wrapping goes from the inside out, list first: two levels give {"url": [value]}.
    for (int level = 0; level < levels; ++level)
        value = level % 2 == 0 ? ordered_json::array({value}) : ordered_json {{"url", value}};
    return value;
}

} // namespace

TEST(SegmentFromJson, EmptyObjectGivesDefaults)
{
    const Segment segment = segmentFrom("{}");
    EXPECT_EQ(segment.type(), u"unknown"_s);
    // -1 marks a segment that came without an index, which keeps it apart from a real index 0.
    EXPECT_EQ(segment.index(), -1);
    EXPECT_FALSE(segment.style());
    EXPECT_FALSE(segment.url());
    EXPECT_FALSE(segment.imagePath());
    EXPECT_FALSE(segment.isUnderlined());
    EXPECT_FALSE(segment.book());
    EXPECT_FALSE(segment.sentences());
}

TEST(SegmentFromJson, TypeRuleTurnsTagNamesIntoTaggedParagraphs)
{
    // A type that is just a tag name becomes a paragraph with that tag in canonical form. Types
    // such as img and book keep their own meaning, although they serve as tags too. Names from
    // "tag" or "tags" are appended unless the type already has them, and a tag written in the type
    // keeps its case.
    const struct {
        const char *json;
        QString type;
    } rows[] = {
        {R"({"type": "кеңес"})", u"paragraph [!TIP]"_s},
        {R"({"type": " warning "})", u"paragraph [!WARNING]"_s},
        {R"({"type": "title"})", u"paragraph [!TITLE]"_s},
        {R"({"type": "video"})", u"video"_s},
        {R"({"type": "divider"})", u"divider"_s},
        {R"({"type": "img"})", u"img"_s},
        {R"({"type": "book"})", u"book"_s},
        {R"({"type": "text"})", u"text"_s},
        {R"({"type": "paragraph [!tip]"})", u"paragraph [!tip]"_s},
        {R"({"type": ""})", u"unknown"_s},
        {R"({"type": "paragraph", "tags": "tip, warning"})", u"paragraph [!TIP] [!WARNING]"_s},
        {R"({"type": "paragraph [!TIP]", "tag": "tip"})", u"paragraph [!TIP]"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(segmentFrom(row.json).type(), row.type);
    }
}

TEST(SegmentFromJson, RefusesValuesOfTheWrongKind)
{
    // 2.0 is refused although it is whole, because JSON reads it as a floating-point number.
    // 18446744073709551615 is an integer, but it is above 9223372036854775807, the largest signed
    // 64-bit value.
    const char *refused[] = {
        R"({"index": 2.0})",
        R"({"index": "2"})",
        R"({"index": 1e30})",
        R"({"index": 18446744073709551615})",
        R"({"level": 1.5})",
        R"({"type": 5})",
        R"({"text": ["a"]})",
        R"({"html": {}})",
        R"({"class": 1})",
        R"({"parts": "x"})",
        R"({"data": "x"})",
        R"({"data": {}})",
        R"({"data": [1]})",
        R"({"sentences": [1]})",
        R"({"sentences": [{"index": "0"}]})",
        R"({"sentences": [{"text": 5}]})",
        R"({"style": {"alignment": 1}})",
        R"({"style": {"text-indent": 2}})",
    };
    for (const char *json : refused) {
        SCOPED_TRACE(json);
        EXPECT_THROW(segmentFrom(json), SegmentFormatError);
    }
    // Null is absence, and an unusable "sentences" value is passed over rather than refused.
    EXPECT_EQ(segmentFrom(R"({"index": null, "text": null, "parts": null, "data": null})").index(), -1);
    EXPECT_FALSE(segmentFrom(R"({"sentences": "one. two."})").sentences());
    EXPECT_EQ(segmentFrom(R"({"index": 7, "level": 2})").level(), 2);
}

TEST(SegmentFromJson, ReadsFlagsSizesAndTableCells)
{
    EXPECT_TRUE(segmentFrom(R"({"underline": "True"})").isUnderlined());
    EXPECT_TRUE(segmentFrom(R"({"underlined": true})").isUnderlined());
    EXPECT_FALSE(segmentFrom(R"({"underline": 1})").isUnderlined());
    // "underline" takes precedence whenever it is present, so its false hides the true beside it.
    EXPECT_FALSE(segmentFrom(R"({"underline": false, "underlined": true})").isUnderlined());

    // A number written as a string is read as a number, while "auto" counts as no height.
    const Segment sized
        = segmentFrom(R"({"width": "640", "height": "auto", "display_width": 3, "display_height": 1.5})");
    EXPECT_EQ(sized.width(), 640.0);
    EXPECT_FALSE(sized.height());
    EXPECT_EQ(sized.displayWidth(), 3.0);
    EXPECT_EQ(sized.displayHeight(), 1.5);

    const Segment table = segmentFrom(R"({"type": "table", "data": [[1, null, 2.0, "x", true], []]})");
    ASSERT_TRUE(table.data());
    // Cells become text much as JSON writes them: null gives the word "null" and 2.0 keeps its
    // ".0", while a string loses its quotes. The empty row is kept, so row positions do not shift.
    EXPECT_EQ(*table.data(), (QList<QStringList> {{u"1"_s, u"null"_s, u"2.0"_s, u"x"_s, u"true"_s}, {}}));

    const Segment edited
        = segmentFrom(R"({"edited_text": 5, "editedText": "kept?", "edited_by": 42, "editedAt": "t"})");
    EXPECT_FALSE(edited.editedText()); // the snake-case key is present, so the camel-case one is not read
    // A number is turned into text for the editor's name, while the edited text above does not
    // accept one.
    EXPECT_EQ(edited.editedBy(), u"42"_s);
    EXPECT_EQ(edited.editedAt(), u"t"_s);
}

TEST(SegmentFromJson, FindsTheMediaPath)
{
    // Quotes, backslashes and prefixes such as wwwroot, ./ and ~/ are cleaned away, and a path can
    // be picked out from the words around it. An unusable "url" lets the search go on to "path".
    // The last row shows that "name" is not taken for a path, even when it looks like one.
    const struct {
        const char *json;
        std::optional<QString> url;
    } rows[] = {
        {R"({"url": "wwwroot/uploads/a.png"})", u"/uploads/a.png"_s},
        {R"({"url": "null", "path": "./img/b.gif"})", u"img/b.gif"_s},
        {R"({"image": {"Src": "covers/x.JPG"}})", u"covers/x.JPG"_s},
        {R"({"url": "photo /media/pic.webp here"})", u"/media/pic.webp"_s},
        {R"({"url": "photo: /media/pic.webp?v=2"})", u"photo: /media/pic.webp?v=2"_s},
        {R"({"url": "see https://x.org/a b"})", u"https://x.org/a"_s},
        {R"({"url": "'~/uploads\\c.png'"})", u"/uploads/c.png"_s},
        {R"({"url": "\""})", std::nullopt},
        {R"({"url": "plain words"})", std::nullopt},
        {R"({"media": {"previewImage": {"thumbUrl": "/t.png"}}})", u"/t.png"_s},
        {R"({"file": {"name": "/n.png"}})", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(segmentFrom(row.json).url(), row.url);
    }

    // The search goes through six wrappings under "url" and gives up at seven. Giving up leaves
    // the url absent and does not throw.
    ordered_json atSix = {{"url", nested("/deep.png", 6)}};
    ordered_json atSeven = {{"url", nested("/deep.png", 7)}};
    EXPECT_EQ(Segment::fromJson(atSix).url(), u"/deep.png"_s);
    EXPECT_FALSE(Segment::fromJson(atSeven).url());
}

TEST(SegmentFromJson, SegmentClassNeverReplacesTheStyleClass)
{
    // The style has a class of its own, so the segment's "lead" is ignored.
    const Segment own = segmentFrom(R"({"style": {"class": "quote", "alignment": "center"}, "class": "lead"})");
    ASSERT_TRUE(own.style());
    EXPECT_EQ(own.style()->cssClass, u"quote"_s);
    EXPECT_EQ(own.style()->alignment, u"center"_s);

    // This style is a CSS string without a class, so the segment's class fills the gap and the
    // alignment stays.
    const Segment filled = segmentFrom(R"({"style": "text-align: right", "class": "lead"})");
    ASSERT_TRUE(filled.style());
    EXPECT_EQ(filled.style()->cssClass, u"lead"_s);
    EXPECT_EQ(filled.style()->alignment, u"right"_s);

    // A class is enough to create a style, but an empty one, as in the next line, is not.
    EXPECT_EQ(segmentFrom(R"({"class": "lead"})").style(), SegmentStyle {.cssClass = u"lead"_s});
    EXPECT_FALSE(segmentFrom(R"({"class": ""})").style());
}

TEST(SegmentStyle, ReadsCssAndLineHeights)
{
    // The last declaration has no colon and is skipped without spoiling the others. A line height
    // of 120% is stored as the factor 1.2.
    const SegmentStyle css = SegmentStyle::fromJson(ordered_json("text-align: center; line-height: 120%; bad"));
    EXPECT_EQ(css.alignment, u"center"_s);
    EXPECT_DOUBLE_EQ(css.lineHeight.value_or(0), 1.2);
    EXPECT_FALSE(css.direction);
    EXPECT_FALSE(css.cssClass);
    // When a property is repeated the last value wins, as in CSS.
    EXPECT_EQ(SegmentStyle::fromJson(ordered_json("text-indent: 2em; text-indent: 3em")).textIndent, u"3em"_s);
    // A style that is neither text nor an object gives an empty style, whereas a field of the
    // wrong kind inside an object is refused.
    EXPECT_EQ(SegmentStyle::fromJson(ordered_json(5)), SegmentStyle {});

    // Percentages are divided by 100 and numbers taken as they are, also when written as text.
    // Words and booleans give no line height.
    const struct {
        ordered_json value;
        std::optional<double> lineHeight;
    } rows[] = {{"150%", 1.5}, {"1.4", 1.4}, {2, 2.0}, {"normal", std::nullopt}, {true, std::nullopt}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.value.dump());
        EXPECT_EQ(SegmentStyle::fromJson(ordered_json {{"line-height", row.value}}).lineHeight, row.lineHeight);
    }

    EXPECT_EQ(SegmentStyle {.direction = u"rtl"_s}.textDirection(), Qt::RightToLeft);
    // The comparison minds case, so the upper-case form falls back to left to right.
    EXPECT_EQ(SegmentStyle {.direction = u"RTL"_s}.textDirection(), Qt::LeftToRight);
}

TEST(SegmentGetters, BaseTypeAndKinds)
{
    // The base type is the first word in lower case, without the tags after it and without a
    // plural s. A type that is nothing but a tag has no word before it, so the tag itself is
    // returned.
    const struct {
        QString type;
        QString baseType;
    } rows[] = {{u"Paragraph [!TIP]"_s, u"paragraph"_s}, {u"pharagraphs"_s, u"pharagraph"_s},
        {u"heading 2"_s, u"heading"_s}, {u"[!TIP]"_s, u"[!tip]"_s}, {u"Image"_s, u"image"_s}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.type.toStdString());
        EXPECT_EQ(Segment(SegmentFields {.type = row.type}).baseType(), row.baseType);
    }

    EXPECT_TRUE(Segment(SegmentFields {.type = u"pharagraph"_s}).isParagraph());
    // The content can make a divider too: this paragraph holds nothing but asterisks once trimmed.
    EXPECT_TRUE(segmentFrom(R"({"type": "paragraph", "text": " *** "})").isDivider());
    EXPECT_TRUE(segmentFrom(R"({"type": "paragraph [!DIVIDER]"})").isDivider());
    // The tag alone does not make an image; the next line adds an address, and then it does.
    EXPECT_FALSE(segmentFrom(R"({"type": "paragraph [!IMG]", "text": "no picture"})").isImage());
    EXPECT_TRUE(segmentFrom(R"({"type": "paragraph [!IMG]", "url": "/a.png"})").isImage());
    EXPECT_TRUE(segmentFrom(R"({"type": "book_card [!BOOK]"})").isBookCard());
    // The "tag" value is merged into the type as [!BOOK], so this comes to the same as the line
    // above.
    EXPECT_TRUE(segmentFrom(R"({"type": "paragraph", "tag": "book"})").isBookCard());
    EXPECT_TRUE(segmentFrom(R"({"type": "Video"})").isVideo());
    EXPECT_TRUE(segmentFrom(R"({"type": "table"})").isTable());
}

TEST(SegmentGetters, FullTextPrefersEditsThenSentences)
{
    // Sentences come before the segment's own text, so "T" is not used. Each sentence gives its
    // html if it has one, otherwise its text, and a space joins them.
    const Segment segment = segmentFrom(
        R"({"type": "paragraph", "text": "T", "sentences": [{"text": "A", "html": "<b>A</b>"}, {"text": "B"}]})");
    EXPECT_EQ(segment.fullText(), u"<b>A</b> B"_s);
    // An edited text outranks the sentences, which are still there in the copy.
    EXPECT_EQ(segment.copyWith({.editedText = u"X"_s}).fullText(), u"X"_s);
    EXPECT_EQ(segmentFrom(R"({"type": "heading", "text": "T", "html": "<i>H</i>"})").fullText(), u"<i>H</i>"_s);

    const Sentence bare = Sentence::fromJson(ordered_json::object());
    // A sentence without an index gets 0, unlike a segment, which gets -1.
    EXPECT_EQ(bare.index, 0);
    // Qt compares a null and an empty QString as equal, so this accepts either.
    EXPECT_EQ(bare.text, QString());
    EXPECT_FALSE(bare.html);
}

TEST(SegmentGetters, SpecialTagsComeFromTypeContentAndBaseType)
{
    // Tags in the type come before those in the content, so TITLE precedes FACT. A bare token
    // counts when its name is known, while the form with a bang counts even for FOO. Closing
    // tokens such as [/X] give no tag, markup around a token does not hide it, and the sentences
    // are searched too. In the last row the first word of the type is itself a tag name.
    const struct {
        const char *json;
        QStringList tags;
    } rows[] = {
        {R"({"type": "paragraph", "text": "[!NOTE] [TIP] Read this"})", {u"NOTE"_s, u"TIP"_s}},
        {R"({"type": "paragraph", "text": "[FOO] Read"})", {}},
        {R"({"type": "paragraph", "text": "[!FOO] Read"})", {u"FOO"_s}},
        {R"({"type": "paragraph [!TITLE] [/X]", "html": "<p>[!FACT] x</p>"})", {u"TITLE"_s, u"FACT"_s}},
        {R"({"type": "paragraph", "sentences": [{"text": "plain", "html": "<b>[!QUOTE]</b> q"}]})", {u"QUOTE"_s}},
        {R"({"type": "warning list"})", {u"WARNING"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(segmentFrom(row.json).specialTags(), row.tags);
    }
    // The name asked for is made canonical first, so the Kazakh word finds TIP.
    EXPECT_TRUE(segmentFrom(R"({"type": "paragraph [!TIP]"})").hasTag(u"кеңес"_s));
    EXPECT_FALSE(segmentFrom(R"({"type": "paragraph [!TIP]"})").hasTag(u"!!"_s));
}

TEST(SegmentFromJson, ReadsBookCards)
{
    // The id is a number in the JSON and is kept as text.
    const Segment nestedCard = segmentFrom(R"({"type": "book_card", "book": {"bookId": 12, "title": "Абай"}})");
    ASSERT_TRUE(nestedCard.book());
    EXPECT_EQ(nestedCard.book()->id, u"12"_s);
    EXPECT_EQ(nestedCard.book()->title, u"Абай"_s);

    // Without a "book" object the card is read from the segment's own fields, in snake case or
    // camel case.
    const Segment flatCard = segmentFrom(
        R"({"type": "book_card", "book_title": "T", "bookAuthor": "A", "book_thumbnail_url": "/uploads/c.png"})");
    ASSERT_TRUE(flatCard.book());
    EXPECT_EQ(flatCard.book()->title, u"T"_s);
    EXPECT_EQ(flatCard.book()->author, u"A"_s);
    // A thumbnail path on the site is joined to the base address from the settings, so the
    // expected value is built from the same settings and not from a fixed host.
    EXPECT_EQ(flatCard.book()->thumbnailUrl, ApiSettings::current().primaryBaseUrl + u"/uploads/c.png"_s);

    // An author alone is too little to make a book, and in the next line a title does not turn a
    // paragraph into one.
    EXPECT_FALSE(segmentFrom(R"({"type": "book_card", "book": {"author": "only"}})").book());
    EXPECT_FALSE(segmentFrom(R"({"type": "paragraph", "title": "not a book"})").book());
}

TEST(SegmentCopyWith, ReplacesOnlyWhatIsGiven)
{
    const Segment segment = segmentFrom(R"({"type": "paragraph [!TIP]", "index": 4, "text": "a", "html": "<p>a</p>"})");
    const Segment copy = segment.copyWith({.text = u"b"_s, .isUnderlined = true});
    EXPECT_EQ(copy.type(), segment.type());
    EXPECT_EQ(copy.index(), 4);
    EXPECT_EQ(copy.text(), u"b"_s);
    // The html is not worked out again from the new text. A caller who wants the two to agree must
    // pass both.
    EXPECT_EQ(copy.html(), u"<p>a</p>"_s);
    EXPECT_TRUE(copy.isUnderlined());
}
