/*
 * Covers the book card shown inside an article: which texts and cover it displays, and the book
 * model derived from its data. Card data passes through trimming, fallbacks and an optional script
 * transform on its way to the labels, while the cover receives a model that skips the transform.
 * The fixture supplies fake network, clock and cover services, so no real picture is fetched.
 */
#include "app/services/books/book_cover_source.h"
#include "app/services/images/picture_source_loader.h"
#include "app/widgets/books/book_thumbnail.h"
#include "app/widgets/segments/article_book_card.h"
#include "app/widgets/segments/segment_media_services.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Answers every cover request with nothing found, which leaves the card without a cached or local
// cover.
class NoCardCovers : public BookCoverSource {
public:
    QCoro::Task<bool> cacheCoverForBook(BookModel, bool) override { co_return false; }
    QCoro::Task<std::optional<QString>> localCoverPathForBook(QString) override { co_return std::nullopt; }
    QCoro::Task<HttpHeaders> coverRequestHeaders(QUrl) override { co_return HttpHeaders {}; }
};

class ArticleBookCardTest : public testing::Test {
protected:
    ArticleBookCardTest()
        : loader(network, clock, [](const QString &) { return QString(); })
    {
        // The services hold plain addresses of the fixture's members, so a card built from them
        // must not outlive the test. The loader is declared after the network and the clock
        // because its constructor takes both.
        services = {.pictures = &loader, .covers = &covers, .clock = &clock};
    }

    std::unique_ptr<ArticleBookCard> card(BookCardData book)
    {
        return std::make_unique<ArticleBookCard>(std::move(book), nullptr, services);
    }

    FakeClock clock;
    FakeHttpClient network;
    NoCardCovers covers;
    PictureSourceLoader loader;
    SegmentMediaServices services;
};

TEST_F(ArticleBookCardTest, BlankTitleAndAuthorShowTheirFallbacksWhileTheCoverKeepsTheTitle)
{
    // A title of blanks counts as missing for the label, but the cover's model keeps it as given.
    // The cover is 156 wide and 156 * 3 / 2 = 234 high.
    const auto view = card({.id = u"b1"_s, .title = u"   "_s, .thumbnailUrl = u"https://cdn.zelmora.test/c.png"_s});
    EXPECT_EQ(view->titleText()->sourceText(), u"Кітап"_s);
    EXPECT_EQ(view->authorText()->sourceText(), u"Автор белгісіз"_s);
    EXPECT_EQ(view->cover()->book().title, u"   "_s);
    EXPECT_EQ(view->cover()->size(), QSize(156, 234)); // 2 : 3 inside the padding
}

TEST_F(ArticleBookCardTest, ShowsTrimmedTextsAndTheSubtitleOnlyWhenThereIsOne)
{
    const auto full
        = card({.title = u" Абай жолы "_s, .author = u" Мұхтар Әуезов "_s, .subtitle = u" Роман-эпопея "_s});
    EXPECT_EQ(full->titleText()->sourceText(), u"Абай жолы"_s);
    EXPECT_EQ(full->authorText()->sourceText(), u"Мұхтар Әуезов"_s);
    ASSERT_NE(full->subtitleText(), nullptr);
    EXPECT_EQ(full->subtitleText()->sourceText(), u"Роман-эпопея"_s);
    EXPECT_FALSE(full->isPressable());

    // A subtitle that is blank after trimming creates no label at all, so callers must expect a
    // null `subtitleText()`.
    const auto bare = card({.title = u"Абай жолы"_s, .subtitle = u"  "_s});
    EXPECT_EQ(bare->subtitleText(), nullptr); // only the icon in the last row
}

TEST_F(ArticleBookCardTest, ShownTextsGoThroughTheHostsScriptTransform)
{
    const ArticleBookCard view(
        {.title = u"Абай жолы"_s}, nullptr, services, [](const QString &text) { return u"<"_s + text + u">"_s; });
    // The transform wraps the fallback author as well as the given title. The cover's title stays
    // untransformed, so the model keeps the book's own text.
    EXPECT_EQ(view.titleText()->sourceText(), u"<Абай жолы>"_s);
    EXPECT_EQ(view.authorText()->sourceText(), u"<Автор белгісіз>"_s);
    EXPECT_EQ(view.cover()->book().title, u"Абай жолы"_s);
}

TEST(ArticleBookCardModel, IsBuiltFromTheCardWithTheClocksTime)
{
    FakeClock clock;
    // An absent title, unlike the blank one above, is replaced in the model itself. The one
    // thumbnail address fills both picture fields, a missing id becomes an empty string, and the
    // creation time is the clock's current time as UTC text with milliseconds.
    const BookModel model = ArticleBookCard::toBookModel({.title = std::nullopt,
                                                             .author = u"Абай"_s,
                                                             .thumbnailUrl = u"https://cdn.zelmora.test/c.png"_s,
                                                             .description = u"Өлеңдер"_s},
        clock);
    EXPECT_EQ(model.id, QString());
    EXPECT_EQ(model.title, u"Кітап"_s);
    EXPECT_EQ(model.thumbnailUrl, u"https://cdn.zelmora.test/c.png"_s);
    EXPECT_EQ(model.coverUrl, u"https://cdn.zelmora.test/c.png"_s);
    EXPECT_EQ(model.author, u"Абай"_s);
    EXPECT_EQ(model.description, u"Өлеңдер"_s);
    EXPECT_EQ(model.createdAt, u"2025-01-01T00:00:00.000Z"_s);
    EXPECT_TRUE(model.isActive);
    EXPECT_FALSE(model.deleted);
    EXPECT_FALSE(model.isDownloaded);
    EXPECT_TRUE(model.imagePaths.isEmpty());
}

} // namespace
