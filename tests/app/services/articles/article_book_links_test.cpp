/*
 * Follows book links from article text to book cards: finding slugs in the text, stripping link
 * tags, matching slugs to books by score, and putting cards among the segments. The fixture's
 * sources count their reads and answer after a pause on the fake clock, which shows when the
 * catalogue is read, shared or skipped. An ArticleBookLinks remembers its catalogue and its
 * answers, so a test that changes the books between rows makes a new one for each.
 */
#include "app/services/articles/article_book_link_text.h"
#include "app/services/articles/article_book_links.h"
#include "app/services/articles/book_slug_index.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace bookLinksTest {

// A book known only by its slug: no id, title, author or cover adds another key.
BookModel bookWithSlug(const QString &slug, const QString &title = {})
{
    BookModel book;
    book.slug = slug;
    book.title = title;
    return book;
}

// Has no slug of its own, so it is found by its normalised id or title: "Altyn kitap" answers to
// altyn-kitap.
BookModel bookWithId(const QString &id, const QString &title)
{
    BookModel book;
    book.id = id;
    book.title = title;
    return book;
}

Segment paragraph(const QString &text)
{
    return Segment(SegmentFields {.type = u"paragraph"_s, .index = 0, .text = text});
}

// The books are taken by value so that the coroutine's frame holds them across the pause. The
// clock is a reference and has to outlive the task.
QCoro::Task<QList<BookModel>> booksAfter(Clock &clock, QList<BookModel> books)
{
    co_await clock.delay(10ms); // a database read takes a turn
    co_return books;
}

// Book sources that count their reads and answer after a pause on the fake clock.
struct BookLinksFixture : testing::Test {
    FakeClock clock {1'700'000'000'000};
    QList<BookModel> library;
    QList<BookModel> cached;
    QList<BookModel> server;
    int libraryReads = 0;
    int cachedReads = 0;
    int serverReads = 0;

    // The returned functions capture the fixture and must not outlive it. A counter rises when a
    // source is called, not when it answers, and the list is copied at that moment, so later
    // changes do not reach a read under way.
    ArticleBookLinks::Sources sources()
    {
        ArticleBookLinks::Sources made;
        made.libraryBooks = [this] {
            ++libraryReads;
            return booksAfter(clock, library);
        };
        made.cachedBooks = [this] {
            ++cachedReads;
            return booksAfter(clock, cached);
        };
        made.serverBooks = [this] {
            ++serverReads;
            return booksAfter(clock, server);
        };
        // The search runs at once, and the inner coroutine just hands over the result. It takes
        // the book as a parameter because a parameter is copied into the coroutine's frame, while
        // the captures of a lambda go with the lambda.
        made.libraryBook = [this](QString id) -> QCoro::Task<std::optional<BookModel>> {
            std::optional<BookModel> found;
            for (const BookModel &book : std::as_const(library)) {
                if (book.id == id)
                    found = book;
            }
            return
                [](std::optional<BookModel> book) -> QCoro::Task<std::optional<BookModel>> { co_return book; }(found);
        };
        return made;
    }

    QList<Segment> materialize(ArticleBookLinks &links, QList<Segment> segments)
    {
        return runTask(clock, links.materializeBookLinks(std::move(segments)));
    }
};

// Flattens segments for comparison: a card becomes "card:" and its book's id, and a segment
// without text becomes an empty string.
QStringList texts(const QList<Segment> &segments)
{
    QStringList shown;
    for (const Segment &segment : segments)
        shown << (segment.isBookCard() ? u"card:"_s + segment.book()->id.value_or(QString())
                                       : segment.text().value_or(QString()));
    return shown;
}

TEST(ArticleBookLinkText, FindsSlugsInUrlValuesAndBarePaths)
{
    // Slugs are lower-cased with blanks and underscores turned into hyphens, so Abay_Joly gives
    // abay-joly. A url value without a books part is normalised whole. Bare paths count as well,
    // in the order they appear and once each, but a slug of one character does not make a path.
    const struct {
        const char *name;
        QString text;
        QStringList slugs;
    } rows[] = {
        {"doubleQuoted", u"[LINK url=\"/books/altyn-kitap\"]Алтын кітап[/LINK]"_s, {u"altyn-kitap"_s}},
        {"singleQuotedAddress", u"[link title=x url='https://zelmora.kz/app/books/Abay_Joly']А[/link]"_s,
            {u"abay-joly"_s}},
        {"bareValue", u"[LINK url=/app/books/abc-def][/LINK]"_s, {u"abc-def"_s}},
        {"valueWithoutBooksNormalisedWhole", u"[LINK url=\"Qan men Ter\"]x[/LINK]"_s, {u"qan-men-ter"_s}},
        {"barePathsInOrderWithoutRepeats", u"/books/abc-def және books/xyz-1, тағы /books/abc-def"_s,
            {u"abc-def"_s, u"xyz-1"_s}},
        {"oneCharacterSlugIsNoPath", u"/books/a"_s, {}},
        {"noLinks", u"Жай мәтін"_s, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(articleBookLinkText::extractBookLinkSlugs(row.text), row.slugs);
    }
}

TEST(ArticleBookLinkText, StripsOpeningAndClosingTagsAndKeepsTheWords)
{
    // Taking out a tag can leave blanks side by side, so runs of them shrink to one. The closing
    // tag is recognised in lower case and with blanks inside.
    EXPECT_EQ(articleBookLinkText::stripLinkTags(u"Бұл  [LINK url=\"/books/altyn-kitap\"]Алтын кітап[ / link ] еді."_s),
        u"Бұл Алтын кітап еді."_s);
    EXPECT_EQ(articleBookLinkText::stripLinkTags(u"[LINK/]"_s), QString());
}

TEST(BookSlugIndex, ScoresNearSlugsAgainstOneKey)
{
    BookSlugIndex index;
    index.index({bookWithSlug(u"altyn-kitap"_s)});
    ASSERT_EQ(index.size(), 1);
    // A slug that continues the other after a hyphen scores 120, either way round; one that just
    // contains the key scores 80; otherwise each shared word gives 25. The scores are not added
    // up: altyn-kitap-2 shares two words and still has 120. One shared word, 25, is too little for
    // a match, while two, 50, are enough.
    const struct {
        const char *name;
        QString slug;
        int score;
        bool found;
    } rows[] = {
        {"prefix", u"altyn-kitap-2"_s, 120, true},
        {"keyExtendsSlug", u"altyn"_s, 120, true},
        {"twoSharedWords", u"kitap-altyn"_s, 50, true},
        {"contains", u"altyn-kitapxx"_s, 80, true},
        {"oneSharedWord", u"altyn-saqa"_s, 25, false},
        {"nothingShared", u"qan-men-ter"_s, 0, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The score is checked apart from find(), so a failure shows whether the points or the
        // threshold changed.
        EXPECT_EQ(BookSlugIndex::score(row.slug, BookSlugIndex::tokensOf(row.slug), u"altyn-kitap"_s,
                      BookSlugIndex::tokensOf(u"altyn-kitap"_s)),
            row.score);
        EXPECT_EQ(index.find(row.slug).has_value(), row.found);
    }
}

TEST(BookSlugIndex, FirstBookToClaimASlugKeepsItAndEqualScoresGoToTheEarlierKey)
{
    BookSlugIndex index;
    // The same slug is claimed twice within one batch and again in the next, which shows that the
    // first claim holds in both cases.
    index.index({bookWithSlug(u"abai-joly"_s, u"first"_s), bookWithSlug(u"abai-joly"_s, u"second"_s)});
    index.index({bookWithSlug(u"abai-joly"_s, u"third"_s), bookWithSlug(u"abai-joly-ekinshi"_s, u"fourth"_s)});
    EXPECT_EQ(index.find(u"abai-joly"_s)->title, u"first"_s);
    // "abai" extends both keys by the prefix rule (120 each): the earlier key wins.
    EXPECT_EQ(index.find(u"abai"_s)->title, u"first"_s);
}

TEST(BookSlugIndex, CandidatesComeFromEveryNameOfTheBook)
{
    BookModel book = bookWithId(u"B-7"_s, u"Qan men ter"_s);
    book.slug = u" Qan & Ter "_s;
    book.appDisplayName = u"Қан мен тер"_s; // Cyrillic only separates: nothing left
    book.author = u"Abdijamil Nurpeisov"_s;
    book.coverUrl = u"https://zelmora.kz/books/qan-cover/cover.jpg"_s;
    // The order is slug, id, title, title with author, author, then the folder after books/ in the
    // cover's address. "&" becomes "and", and the id is lower-cased like the rest.
    EXPECT_EQ(BookSlugIndex::candidates(book),
        (QStringList {u"qan-and-ter"_s, u"b-7"_s, u"qan-men-ter"_s, u"qan-men-ter-abdijamil-nurpeisov"_s,
            u"abdijamil-nurpeisov"_s, u"qan-cover"_s}));
}

TEST_F(BookLinksFixture, LinkTagsGoTheWordsStayAndACardFollowsTheParagraph)
{
    library = {bookWithId(u"b1"_s, u"Altyn kitap"_s)};
    ArticleBookLinks links(sources());
    const QList<Segment> shown = materialize(links,
        {paragraph(u"Бұл [LINK url=\"/books/altyn-kitap\"]Алтын кітап[/LINK] туралы."_s), paragraph(u"Соңы."_s)});
    EXPECT_EQ(texts(shown), (QStringList {u"Бұл Алтын кітап туралы."_s, u"card:b1"_s, u"Соңы."_s}));
    const Segment &card = shown.at(1);
    // A card is a segment made for the occasion: its index is -1 rather than its paragraph's 0,
    // and it has no text of its own.
    EXPECT_EQ(card.type(), u"book_card [!BOOK]"_s);
    EXPECT_EQ(card.index(), -1);
    EXPECT_EQ(card.book()->title, u"Altyn kitap"_s);
    EXPECT_FALSE(card.text().has_value());
}

TEST_F(BookLinksFixture, ALinksOnlyParagraphGivesWayToItsCards)
{
    const QList<Segment> linkOnly {paragraph(u"[LINK url=/app/books/abc-def][/LINK]"_s)};
    // A paragraph of nothing but link tags is dropped whether or not its book is found. If that
    // would leave the list empty, the list comes back as it was, tags included. A bare path is
    // part of the sentence, so its paragraph stays and the card follows. A heading is kept even
    // when stripping leaves it without words.
    const struct {
        const char *name;
        QList<BookModel> books;
        QList<Segment> given;
        QStringList shown;
    } rows[] = {
        {"foundIsReplacedByItsCard", {bookWithId(u"abc-def"_s, u"Kitap"_s)}, linkOnly, {u"card:abc-def"_s}},
        {"notFoundIsStillDropped", {}, {linkOnly.at(0), paragraph(u"Басқа."_s)}, {u"Басқа."_s}},
        {"emptyResultKeepsTheListWithItsTags", {}, linkOnly, {u"[LINK url=/app/books/abc-def][/LINK]"_s}},
        {"barePathKeepsItsParagraph", {bookWithId(u"abc-def"_s, u"Kitap"_s)},
            {paragraph(u"Қараңыз: /books/abc-def бетін."_s)}, {u"Қараңыз: /books/abc-def бетін."_s, u"card:abc-def"_s}},
        {"headingOfOnlyALinkStays", {}, {Segment(SegmentFields {.type = u"heading"_s, .text = linkOnly.at(0).text()})},
            {QString()}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        library = row.books;
        // Made anew for each row, since the catalogue of the row before would otherwise still
        // answer.
        ArticleBookLinks links(sources());
        EXPECT_EQ(texts(materialize(links, row.given)), row.shown);
    }
}

TEST_F(BookLinksFixture, AListWithoutLinksIsNotTouched)
{
    ArticleBookLinks links(sources());
    // The double blanks would shrink if the text were cleaned, so an equal list shows it was
    // passed through. With no slugs to look up, the library is not read either.
    const QList<Segment> given {paragraph(u"Екі  бос   орын, [Link-сыз] /Books/x"_s)};
    EXPECT_EQ(materialize(links, given), given);
    EXPECT_EQ(libraryReads, 0);
}

TEST_F(BookLinksFixture, TwoBuildsAtOnceShareOneCatalogueRun)
{
    library = {bookWithId(u"abc-def"_s, u"Kitap"_s)};
    ArticleBookLinks links(sources());
    // Both builds are under way before the first read answers: without a shared run each would read.
    const auto both = [](ArticleBookLinks &links, const int &reads) -> QCoro::Task<std::pair<int, int>> {
        // A QCoro task starts running when it is called, so both builds reach their first wait
        // before either is awaited. The count is taken at that point, which is what proves the
        // sharing: a second read made later would not show in it.
        QCoro::Task<QList<Segment>> first = links.materializeBookLinks({paragraph(u"a /books/abc-def"_s)});
        QCoro::Task<QList<Segment>> second = links.materializeBookLinks({paragraph(u"b /books/abc-def"_s)});
        const int readsWhileWaiting = reads;
        const QList<Segment> one = co_await std::move(first);
        const QList<Segment> two = co_await std::move(second);
        co_return std::pair {readsWhileWaiting, int(one.size() + two.size())};
    };
    // One read while both wait, and two segments from each build, the paragraph and its card,
    // which makes 4.
    EXPECT_EQ(runTask(clock, both(links, libraryReads)), std::pair(1, 4));
    EXPECT_EQ(libraryReads, 1);
    EXPECT_EQ(cachedReads, 1);
}

TEST_F(BookLinksFixture, TheServerListIsAskedOnlyBelowEightSlugs)
{
    // Each book brings one slug, kitap-0 onwards, so the number of books is the number of slugs:
    // seven still ask the server, eight no longer do.
    const struct {
        const char *name;
        int libraryBooks;
        int serverReads;
    } rows[] = {{"sevenSlugs", 7, 1}, {"eightSlugs", 8, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        library.clear();
        // The counter belongs to the fixture and would otherwise carry over from the row before.
        serverReads = 0;
        for (int i = 0; i < row.libraryBooks; ++i)
            library << bookWithSlug(u"kitap-%1"_s.arg(i));
        ArticleBookLinks links(sources());
        runTask(clock, links.ensureBookCatalogLoaded());
        EXPECT_EQ(serverReads, row.serverReads);
    }
}

TEST_F(BookLinksFixture, AnswersAreRememberedMissesIncludedAndFailingSourcesPassedOver)
{
    cached = {bookWithId(u"c1"_s, u"Qyz Zhibek"_s)};
    ArticleBookLinks::Sources failing = sources();
    failing.libraryBooks = []() -> QCoro::Task<QList<BookModel>> {
        // The co_return after the throw is not reached, but it makes the lambda a coroutine. The
        // error therefore comes out when the task is awaited, as from a real read, and not at the
        // call.
        return []() -> QCoro::Task<QList<BookModel>> {
            throw std::runtime_error("database is locked");
            co_return {};
        }();
    };
    ArticleBookLinks links(failing);
    // The library fails, yet the cached books are still read. A whole path is accepted here, and
    // its slug meets the book's title.
    EXPECT_EQ(runTask(clock, links.resolveBookCardBySlug(u"/books/qyz-zhibek"_s))->id, u"c1"_s);
    EXPECT_FALSE(runTask(clock, links.resolveBookCardBySlug(u"no-such-book"_s)).has_value());
    // The book appears after the miss was remembered. "No Such Book" normalises to the same
    // no-such-book, so the old answer holds and the cached books are not read again.
    cached = {bookWithId(u"c2"_s, u"No such book"_s)};
    EXPECT_FALSE(runTask(clock, links.resolveBookCardBySlug(u"No Such Book"_s)).has_value());
    EXPECT_EQ(cachedReads, 1);
    EXPECT_EQ(serverReads, 1); // one book's slugs are fewer than eight
}

TEST_F(BookLinksFixture, ACardFindsItsBookByIdThenBySlug)
{
    BookModel downloaded = bookWithId(u"lib-1"_s, u"Abai joly"_s);
    downloaded.isDownloaded = true;
    library = {downloaded};
    server = {bookWithSlug(u"qan-men-ter"_s, u"Qan men ter"_s)};
    ArticleBookLinks links(sources());
    // The id is trimmed and tried first. If no book has it, the path in the description is tried,
    // and a card with just a title is found by the slug made from that title. When nothing fits,
    // the result is empty rather than an error.
    const struct {
        const char *name;
        BookCardData card;
        std::optional<QString> title;
    } rows[] = {
        {"byLibraryId", {.id = u" lib-1 "_s}, u"Abai joly"_s},
        {"byDescriptionPath", {.id = u"gone"_s, .description = u"/books/qan-men-ter"_s}, u"Qan men ter"_s},
        {"byTitle", {.title = u"Qan men ter"_s}, u"Qan men ter"_s},
        {"nowhere", {.id = u"gone"_s, .title = u"Basqa"_s}, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<BookModel> book = runTask(clock, links.resolveBookFromCard(row.card));
        // Just the titles are compared, and an empty result stays distinct from a book without a
        // title.
        EXPECT_EQ(book ? std::optional(book->title) : std::nullopt, row.title);
    }
}

} // namespace bookLinksTest
