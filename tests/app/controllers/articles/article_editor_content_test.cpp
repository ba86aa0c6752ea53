/*
 * Checks the plain functions behind the article editor, which need no controller or fixture. They
 * split a title from pasted text, resolve thumbnail addresses, decode JSON or [!TAG] markup into
 * an editable root, and build or read book cards. Decoding, finding the segment list and picking
 * the next index are steps that can follow one another when a card is added to an article. Many
 * cases are tables whose row name is put in the failure trace.
 */
#include "app/controllers/articles/article_editor_content.h"
#include "app/controllers/articles/article_editor_texts.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace article_editor_content_test {
namespace {

using namespace ArticleEditorContent;

// Title tags are tried before the [!TITLE] line, and a match whose text is blank does not count,
// so the search moves on. On success only the match is cut out and the rest is trimmed at its
// ends. Inner whitespace stays: "алды  соңы" keeps the space from either side of the removed tags,
// and the blank-capture row keeps both newlines. Without a title the input is returned untouched,
// outer spaces included.
TEST(ArticleEditorTitle, IsTakenFromTheFirstPatternThatCapturesText)
{
    const struct {
        const char *name;
        QString input;
        std::optional<QString> title;
        QString content;
    } rows[] = {
        {"titleTags", u"[title]Менің мақалам[/title]\n[!LEAD] Кіріспе"_s, u"Менің мақалам"_s, u"[!LEAD] Кіріспе"_s},
        {"tagsInAnyCaseOverLines", u"[TITLE]Бірінші\nжол[/Title] мәтін"_s, u"Бірінші\nжол"_s, u"мәтін"_s},
        {"kazakhTags", u"алды [тақырып] Жаңа [/тақырып] соңы"_s, u"Жаңа"_s, u"алды  соңы"_s},
        {"titleLineBeforeLead", u"[!TITLE] Абай жолы\n[!LEAD] Кіріспе\n[!P] Мәтін"_s, u"Абай жолы"_s,
            u"[!LEAD] Кіріспе\n[!P] Мәтін"_s},
        {"loneTitleLine", u"[!TITLE] Жалғыз\n"_s, u"Жалғыз"_s, QString()},
        {"blankCaptureGoesOnToTheNextPattern", u"[title] [/title]\n[!TITLE] Екінші\n[!P] x"_s, u"Екінші"_s,
            u"[title] [/title]\n\n[!P] x"_s},
        {"noTitle", u"  [!P] Тек мәтін  "_s, std::nullopt, u"  [!P] Тек мәтін  "_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const TitleExtraction found = extractTitle(row.input);
        EXPECT_EQ(found.title, row.title);
        EXPECT_EQ(found.content, row.content);
    }
}

TEST(ArticleEditorThumbnail, PreviewAddressFollowsTheSchemeRules)
{
    const QString base = u"https://api.zelmora.test"_s;
    // The input is trimmed first, and blank input gives an empty result. Plain http survives only
    // for the localhost and emulator rows; the other host is raised to https, which a
    // scheme-relative address gets too. Paths are joined to the base with exactly one slash,
    // whether or not they begin with one.
    const struct {
        const char *name;
        QString raw;
        QString resolved;
    } rows[] = {
        {"empty", u"   "_s, QString()},
        {"https", u" https://x.kz/a.png "_s, u"https://x.kz/a.png"_s},
        {"localhostKeepsHttp", u"http://localhost:5000/a.png"_s, u"http://localhost:5000/a.png"_s},
        {"emulatorKeepsHttp", u"http://10.0.2.2/a.png"_s, u"http://10.0.2.2/a.png"_s},
        {"otherHttpBecomesHttps", u"http://cdn.kz/a.png"_s, u"https://cdn.kz/a.png"_s},
        {"schemeRelative", u"//cdn.kz/a.png"_s, u"https://cdn.kz/a.png"_s},
        {"rootPath", u"/x.png"_s, u"https://api.zelmora.test/x.png"_s},
        {"barePath", u"uploads/x.png"_s, u"https://api.zelmora.test/uploads/x.png"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(resolveThumbnailPreviewUrl(row.raw, base), row.resolved);
    }
}

TEST(ArticleEditorContentRoot, AcceptsJsonInsideAJsonStringAndConvertsMarkup)
{
    // The outer JSON value is a string whose text is itself JSON, padded with spaces. It is parsed
    // a second time, so the result is the inner object.
    const std::optional<ordered_json> wrapped = decodeJsonRoot(u"\" {\\\"segments\\\": []} \""_s);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(*wrapped, ordered_json::parse(R"({"segments": []})"));
    // A string whose text is not JSON stays a string value, while text that is not JSON at all
    // yields no value.
    EXPECT_EQ(decodeJsonRoot(u"\"plain text\""_s), ordered_json("plain text"));
    EXPECT_FALSE(decodeJsonRoot(u"[!P] мәтін"_s));

    const ordered_json markup = decodeContentRoot(u"[!P] Бірінші абзац"_s);
    ASSERT_TRUE(markup.contains("segments"));
    ASSERT_EQ(markup["segments"].size(), 1u);
    EXPECT_TRUE(markup["segments"][0]["type"].get<std::string>().starts_with("paragraph"));

    // The tag is opened but never closed, so neither reading works. ADD_FAILURE catches a silent
    // return, and the message is checked because UserError carries the text meant for the user.
    try {
        decodeContentRoot(u"[!"_s);
        ADD_FAILURE() << "a text that is neither JSON nor markup was decoded";
    } catch (const UserError &error) {
        EXPECT_EQ(error.message(), u"JSON немесе [!TAG] форматында мәтін беріңіз"_s);
    }
}

TEST(ArticleEditorContentRoot, SegmentListIsTheListTheSegmentsOrANewOne)
{
    // The result is a pointer into the root passed in, compared by address here, so edits made
    // through it change the root itself. It is valid only while that root lives and the list is
    // not moved.
    ordered_json bare = ordered_json::parse(R"([{"type":"paragraph"}])");
    EXPECT_EQ(extractSegmentsForEditing(bare), &bare);
    ordered_json object = ordered_json::parse(R"({"title":"t","segments":[1]})");
    EXPECT_EQ(extractSegmentsForEditing(object), &object["segments"]);
    // A list nested under "data" is not picked up. A new empty "segments" is added at the top
    // level, and the nested one is left as it was.
    ordered_json wrapped = ordered_json::parse(R"({"data":{"segments":[1]}})");
    ordered_json *fresh = extractSegmentsForEditing(wrapped);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->empty());
    EXPECT_EQ(wrapped, ordered_json::parse(R"({"data":{"segments":[1]},"segments":[]})"));
    // A root that is neither a list nor an object has nowhere to hold segments, so callers must
    // handle null.
    ordered_json text = "x";
    EXPECT_EQ(extractSegmentsForEditing(text), nullptr);
}

TEST(ArticleEditorBookCard, NextIndexReadsNumbersAndTexts)
{
    // The next index is the highest usable one plus one: 0, 1 and 5 give 6, the text "3" counts as
    // a number, and 2.7 is cut to 2 and gives 3. With no usable index the list's length is used,
    // counting entries that are not objects, so two objects and a bare 7 give 3. Negative indexes
    // do not count: -4 would otherwise lead to -3, but the result is the length, 2.
    const struct {
        const char *name;
        const char *list;
        qint64 next;
    } rows[] = {
        {"highestPlusOne", R"([{"index":0},{"index":1},{"index":5}])", 6},
        {"textCounts", R"([{"index":"3"},{"index":1}])", 4},
        {"fractionTruncated", R"([{"index":2.7}])", 3},
        {"noIndexGivesTheCount", R"([{"type":"a"},{"type":"b"},7])", 3},
        {"onlyNegativeGivesTheCount", R"([{"index":-4},{"index":"x"}])", 2},
        {"empty", R"([])", 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(resolveNextSegmentIndex(ordered_json::parse(row.list)), row.next);
    }
}

TEST(ArticleEditorBookCard, CarriesTheBookNestedAndFlatWithOnlyFilledOptionalKeys)
{
    // Author and thumbnail lose their outer spaces. The blank description is left out instead of
    // being written as an empty key.
    BookModel full {.id = u"b1"_s, .title = u"Абай жолы"_s};
    full.author = u" Мұхтар Әуезов "_s;
    full.thumbnailUrl = u" /covers/b1.jpg "_s;
    full.description = u"  "_s;
    // ordered_json keeps insertion order and compares by it, so this also fixes the order of the
    // keys.
    EXPECT_EQ(buildBookCardSegment(full, 4), ordered_json::parse(R"({"type":"book_card","index":4,
        "book":{"id":"b1","title":"Абай жолы","author":"Мұхтар Әуезов","thumbnailUrl":"/covers/b1.jpg"},
        "bookId":"b1","bookTitle":"Абай жолы","bookAuthor":"Мұхтар Әуезов","bookThumbnailUrl":"/covers/b1.jpg"})"));

    BookModel emptyThumbnail {.id = u"b2"_s, .title = u"Т"_s};
    // Set but empty differs from never set: the cover is not used as a replacement, and both
    // thumbnail keys are omitted. In the last case below the thumbnail is unset, and there the
    // cover does fill in.
    emptyThumbnail.thumbnailUrl = QString();
    emptyThumbnail.coverUrl = u"/covers/b2.jpg"_s;
    const ordered_json noThumbnail = buildBookCardSegment(emptyThumbnail, 0);
    EXPECT_FALSE(noThumbnail.contains("bookThumbnailUrl"));
    EXPECT_FALSE(noThumbnail["book"].contains("thumbnailUrl"));

    BookModel coverOnly {.id = u"b3"_s, .title = u"Т"_s};
    coverOnly.coverUrl = u"/covers/b3.jpg"_s;
    EXPECT_EQ(buildBookCardSegment(coverOnly, 0)["bookThumbnailUrl"], "/covers/b3.jpg");
}

TEST(ArticleEditorBookCard, PickerOffersNamedBooksByTitleAndSearchesEveryField)
{
    // The search word sits in a different field of each book: category name, slug and description.
    // The last two records lack a title or an id and must not be offered.
    BookModel history {.id = u"h"_s, .title = u"Бірінші"_s};
    history.category = BookCategory {.id = u"c"_s, .name = u"Қазақ ТАРИХЫ"_s};
    BookModel slug {.id = u"s"_s, .title = u"абай"_s};
    slug.slug = u"tarih-kitaby"_s;
    BookModel described {.id = u"d"_s, .title = u" Ақын"_s};
    described.description = u"Ел тарихы туралы"_s;
    const BookModel untitled {.id = u"u"_s, .title = u"  "_s};
    const BookModel noId {.id = QString(), .title = u"Жоқ"_s};

    const QList<BookModel> candidates = bookCardCandidates({history, slug, described, untitled, noId});
    QStringList ids;
    for (const BookModel &book : candidates)
        ids << book.id;
    // Sorting ignores case and outer spaces, otherwise the leading space in " Ақын" would put it
    // first.
    EXPECT_EQ(ids, (QStringList {u"s"_s, u"d"_s, u"h"_s})); // "абай" < "ақын" < "бірінші"

    // "тарих" matches "ТАРИХЫ", so the search ignores case for Cyrillic as well and accepts part
    // of a word. An empty query matches, which leaves the list unfiltered.
    EXPECT_TRUE(bookMatchesQuery(history, u"тарих"_s));
    EXPECT_TRUE(bookMatchesQuery(described, u"тарих"_s));
    EXPECT_TRUE(bookMatchesQuery(slug, u"tarih"_s));
    EXPECT_FALSE(bookMatchesQuery(noId, u"тарих"_s));
    EXPECT_TRUE(bookMatchesQuery(slug, QString()));
}

TEST(ArticleEditorBookCard, RecordFromACardOpensWithDefaults)
{
    // An empty card still gives a usable record: the title falls back to a general word, the id
    // stays empty, and the creation time is the text passed in by the caller.
    const BookModel fromEmpty = bookFromCard(BookCardData {}, u"2026-01-02T03:04:05.000Z"_s);
    EXPECT_EQ(fromEmpty.id, QString());
    EXPECT_EQ(fromEmpty.title, u"Кітап"_s);
    EXPECT_EQ(fromEmpty.createdAt, u"2026-01-02T03:04:05.000Z"_s);
    EXPECT_FALSE(fromEmpty.isDownloaded);

    const BookModel book = bookFromCard(
        BookCardData {.id = u"b9"_s, .title = u"Көшпенділер"_s, .thumbnailUrl = u"https://x.kz/c.jpg"_s}, u"t"_s);
    EXPECT_EQ(book.id, u"b9"_s);
    // A card carries a single image address, so it fills both the cover and the thumbnail.
    EXPECT_EQ(book.coverUrl, book.thumbnailUrl);
    EXPECT_EQ(book.coverUrl, u"https://x.kz/c.jpg"_s);
}

} // namespace
} // namespace article_editor_content_test
