/*
 * Builds segment widgets from JSON and checks which kind each becomes, how media and book cards
 * behave and how much height they take. A fixture supplies a fake clock, network and video player,
 * so nothing leaves the process and time moves when a test says so. Each renderer is sized and
 * laid out on creation, and tests that depend on loading then drain the pending work before they
 * look. Image sizing and the line clamp are also tested directly, without the fixture.
 */
#include "app/services/books/book_cover_source.h"
#include "app/services/images/picture_source_loader.h"
#include "app/widgets/books/book_thumbnail.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/segments/article_book_card.h"
#include "app/widgets/segments/article_segments_view.h"
#include "app/widgets/segments/decorated_box.h"
#include "app/widgets/segments/scrollable_line_clamp.h"
#include "app/widgets/segments/segment_image_block.h"
#include "app/widgets/segments/shared_segment_renderer.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_video_player.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QMouseEvent>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Covers come from nowhere: the card shows its placeholder.
class NoRendererCovers : public BookCoverSource {
public:
    QCoro::Task<bool> cacheCoverForBook(BookModel, bool) override { co_return false; }
    QCoro::Task<std::optional<QString>> localCoverPathForBook(QString) override { co_return std::nullopt; }
    QCoro::Task<HttpHeaders> coverRequestHeaders(QUrl) override { co_return HttpHeaders {}; }
};

Segment segmentOf(const char *json)
{
    return Segment::fromJson(ordered_json::parse(json));
}

// Sends a press and then a release to the middle of the widget. Delivery is synchronous, so a
// handler has run by the time this returns, and the events can live on the stack. The widget needs
// its size beforehand, or the middle would not lie within it.
void releaseClick(QWidget *widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

// Owns the fakes to which the services hold plain pointers. Renderers are created inside the test
// bodies and so are destroyed before these members.
class SharedSegmentRendererTest : public testing::Test {
protected:
    SharedSegmentRendererTest()
        : loader(network, clock, [](const QString &) { return QString(); })
        , videoLog(std::make_shared<FakeVideoPlayer::Log>())
    {
        // The screen height matters for pictures of known size, which may take a share of it; the
        // site origin completes relative addresses such as uploads/a.png.
        services = {.pictures = &loader,
            .covers = &covers,
            .clock = &clock,
            .videoPlayers = FakeVideoPlayer::factory(videoLog),
            .siteOrigin = u"https://site.zelmora.test"_s,
            .screenHeight = 900};
    }

    std::unique_ptr<SharedSegmentRenderer> render(const Segment &segment, SharedSegmentOptions options = {})
    {
        auto renderer = std::make_unique<SharedSegmentRenderer>(segment, std::move(options), services);
        // The height is asked for at the same width the widget is then given, so it is exactly as
        // tall as its content wants.
        renderer->resize(400, renderer->heightForWidth(400));
        // The widget is never shown, so the layout is activated by hand; otherwise the children
        // would not have their geometry yet.
        renderer->layout()->activate();
        return renderer;
    }

    void settle()
    {
        // Finishing a background job can queue an event, and handling that can start another job,
        // so one pass is not enough. Ten rounds of pool, clock and event loop let such chains run
        // out; the clock is advanced by zero, so no time passes.
        for (int round = 0; round < 10; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            clock.advance(std::chrono::microseconds(0));
            runPendingEvents();
        }
    }

    // Members are created in this order and destroyed in reverse. The loader is given the network
    // and the clock, so it has to stay below both.
    FakeClock clock;
    FakeHttpClient network;
    NoRendererCovers covers;
    PictureSourceLoader loader;
    std::shared_ptr<FakeVideoPlayer::Log> videoLog;
    SegmentMediaServices services;
};

TEST_F(SharedSegmentRendererTest, DispatchesByKindInOrder)
{
    using Kind = SharedSegmentRenderer::Kind;
    // A paragraph of three dashes counts as a divider despite its type. A video without an address
    // becomes a placeholder, and a book card without a book falls back to text.
    const struct {
        const char *json;
        Kind kind;
    } cases[] = {
        {R"({"type": "divider"})", Kind::Divider},
        {R"({"type": "paragraph", "text": "---"})", Kind::Divider},
        {R"({"type": "image", "url": "uploads/a.png"})", Kind::Image},
        {R"({"type": "video", "url": "https://cdn.zelmora.test/v.mp4"})", Kind::Video},
        {R"({"type": "video"})", Kind::VideoPlaceholder},
        {R"({"type": "book_card", "book": {"id": "b1", "title": "Абай жолы"}})", Kind::BookCard},
        {R"({"type": "book_card", "text": "Кітап туралы"})", Kind::Text},
        {R"({"type": "table", "text": "| a | b |\n|---|---|\n| 1 | 2 |"})", Kind::Table},
        {R"({"type": "paragraph", "text": "Сәлем"})", Kind::Text},
    };
    for (const auto &c : cases)
        EXPECT_EQ(render(segmentOf(c.json))->kind(), c.kind) << c.json;
}

TEST_F(SharedSegmentRendererTest, OnlyHttpsVideosGetAPlayer)
{
    const struct {
        const char *json;
        bool playable;
    } cases[] = {
        {R"({"type": "video", "source": "uploads/v.mp4"})", true},
        {R"({"type": "video", "source": "http://cdn.zelmora.test/v.mp4"})", true}, // made https by the sanitiser
        {R"({"type": "video", "source": "file:///home/reader/v.mp4"})", false},
        {R"({"type": "video", "source": "data:video/mp4;base64,AAAA"})", false},
        {R"({"type": "video", "source": "blob:https://site.zelmora.test/1"})", false},
        {R"({"type": "video", "source": "null"})", false},
    };
    for (const auto &c : cases) {
        // The log is shared by all players of the fixture, so it is emptied to keep one row's
        // calls out of the next.
        videoLog->calls.clear();
        const auto renderer = render(segmentOf(c.json));
        EXPECT_EQ(renderer->kind() == SharedSegmentRenderer::Kind::Video, c.playable) << c.json;
        // An untouched log proves that no player was driven for a refused address, which the kind
        // alone would not show.
        EXPECT_EQ(videoLog->calls.isEmpty(), !c.playable) << c.json;
    }
    // A refused video does not disappear: the reader sees a message in its place.
    const auto refused = render(segmentOf(R"({"type": "video", "source": "file:///home/reader/v.mp4"})"));
    const auto *text = refused->findChild<ZazeText *>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->sourceText(), u"Видео табылмады"_s);
}

TEST_F(SharedSegmentRendererTest, PlaceholderLosesFillAndCornersWhenFlat)
{
    const Segment video = segmentOf(R"({"type": "video"})");
    const auto normal = render(video);
    const auto *box = dynamic_cast<DecoratedBox *>(normal->content());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->options().decoration.color, QColor::fromRgba(0xFFEEEEEE));
    EXPECT_EQ(box->options().decoration.radius, 12);
    EXPECT_EQ(box->options().padding, QMargins(16, 16, 16, 16));

    // The flat look leaves the colour unset, not transparent, and sets the corner radius to 0.
    SharedSegmentOptions flat;
    flat.render.flatRendering = true;
    const auto flatRenderer = render(video, flat);
    const auto *flatBox = dynamic_cast<DecoratedBox *>(flatRenderer->content());
    ASSERT_NE(flatBox, nullptr);
    EXPECT_FALSE(flatBox->options().decoration.color.has_value());
    EXPECT_EQ(flatBox->options().decoration.radius, 0);
}

TEST_F(SharedSegmentRendererTest, ImagesWithoutAnAddressKeepOnlyTheirSpacing)
{
    // The words "null" and "N/A" and a string of blanks all count as no address. The segment keeps
    // its image kind but creates no picture widget.
    for (const char *json : {R"({"type": "image", "url": "null", "source": "null"})",
             R"({"type": "image", "url": "N/A", "source": "N/A"})", R"({"type": "image", "source": "   "})"}) {
        const auto renderer = render(segmentOf(json));
        ASSERT_EQ(renderer->kind(), SharedSegmentRenderer::Kind::Image) << json;
        const auto *block = qobject_cast<SegmentImageBlock *>(renderer->content());
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->image(), nullptr) << json;
        // The 24 is the block's spacing alone; the tests below add the picture's height to it.
        EXPECT_EQ(renderer->heightForWidth(400), 24) << json;
    }
}

TEST(SegmentImageBlockSize, KnownSizesShrinkToTheColumnAndTheScreenShare)
{
    // The wide picture is limited by the column: 400 / 2000 = 0.2 gives 400 × 200. The tall one is
    // limited by the screen share: 900 × 0.42 = 378, and 378 / 2000 = 0.189, so its width is 300 ×
    // 0.189 = 56.7.
    const struct {
        const char *name;
        QSizeF known;
        QSizeF expected;
    } cases[] = {
        {"wide", {2000, 1000}, {400, 200}}, {"tall", {300, 2000}, {56.7, 378}},
        {"small", {120, 80}, {120, 80}}, // never enlarged
    };
    for (const auto &c : cases) {
        const QSizeF size = SegmentImageBlock::displaySize(c.known, {}, 400, 900, 0.42);
        EXPECT_NEAR(size.width(), c.expected.width(), 0.01) << c.name;
        EXPECT_NEAR(size.height(), c.expected.height(), 0.01) << c.name;
    }
    // With no known size the second argument is used, and the column width is the one limit: 800 ×
    // 400 is halved, while 300 × 2000 keeps its full height.
    EXPECT_EQ(SegmentImageBlock::displaySize(std::nullopt, {800, 400}, 400, 900, 0.42), QSizeF(400, 200));
    EXPECT_EQ(SegmentImageBlock::displaySize(std::nullopt, {300, 2000}, 400, 900, 0.42), QSizeF(300, 2000));
}

TEST_F(SharedSegmentRendererTest, KnownSizeImageTakesItsBoxInTheColumnEvenWhenNothingLoads)
{
    const auto renderer
        = render(segmentOf(R"({"type": "image", "url": "uploads/a.png", "width": 2000, "height": 1000})"));
    // Loading runs through the thread pool and the event loop, so the failures have to arrive
    // before the placeholder can be checked.
    settle();
    const auto *block = qobject_cast<SegmentImageBlock *>(renderer->content());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->image()->sources().first(), u"https://site.zelmora.test/uploads/a.png"_s);
    EXPECT_TRUE(block->image()->showsPlaceholder()); // every candidate answered 404
    // A known size reserves the box whether or not the picture arrives, so the text below does not
    // jump.
    EXPECT_EQ(block->pictureBox(), QSizeF(400, 200));
    EXPECT_EQ(renderer->heightForWidth(400), 200 + 24);
    // The four requests are the total for this one picture, so an added or dropped attempt fails
    // here.
    EXPECT_EQ(network.requests().size(), 4u);
}

TEST_F(SharedSegmentRendererTest, UnknownSizeImageShrinksToNothingWhenNothingLoads)
{
    const auto renderer = render(segmentOf(R"({"type": "image", "url": "uploads/a.png"})"));
    settle();
    // With no size to reserve and no picture to measure, the spacing is all that remains.
    EXPECT_EQ(renderer->heightForWidth(400), 24);
}

TEST_F(SharedSegmentRendererTest, BookCardsTapOnlyWithAnAction)
{
    const Segment card = segmentOf(R"({"type": "book_card", "book": {"id": "b1", "title": "Абай жолы"}})");
    // Without a tap callback the card must not offer itself as pressable.
    const auto idle = render(card);
    EXPECT_FALSE(dynamic_cast<ArticleBookCard *>(idle->content())->isPressable());

    std::optional<BookCardData> opened;
    SharedSegmentOptions options;
    // The coroutine has no suspension point and QCoro starts tasks at once, so the book is stored
    // during the click and can be checked without running the event loop.
    options.onBookTap = [&opened](BookCardData book) -> QCoro::Task<> {
        opened = book;
        co_return;
    };
    const auto tappable = render(card, options);
    auto *cardView = dynamic_cast<ArticleBookCard *>(tappable->content());
    ASSERT_NE(cardView, nullptr);
    EXPECT_EQ(cardView->objectName(), u"article-book-card"_s);
    releaseClick(cardView);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->id, u"b1"_s);
}

TEST_F(SharedSegmentRendererTest, ArticleViewShowsOnlyTheLastBookCardAtTheEnd)
{
    const QList<Segment> segments {
        segmentOf(R"({"type": "book_card", "book": {"id": "b1", "title": "Бірінші"}})"),
        segmentOf(R"({"type": "paragraph", "text": "Бірінші абзац"})"),
        segmentOf(R"({"type": "book_card", "book": {"id": "b2", "title": "Екінші"}})"),
        segmentOf(R"({"type": "book_card", "text": "Кітапсыз карта"})"),
        segmentOf(R"({"type": "book_card", "book": {"id": "b3", "title": "Үшінші"}})"),
        segmentOf(R"({"type": "paragraph", "text": "Соңғы абзац"})"),
    };
    ArticleSegmentsView view(segments, SegmentSettings {}, {}, std::nullopt, {}, services);
    const QList<SharedSegmentRenderer *> &items = view.items();
    // Six segments give four items: the cards of b1 and b2 are dropped, and b3 moves from fifth
    // place to the end, behind the last paragraph.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->kind(), SharedSegmentRenderer::Kind::Text);
    EXPECT_EQ(items[1]->kind(), SharedSegmentRenderer::Kind::Text); // a card without a book keeps its place
    EXPECT_EQ(items[2]->kind(), SharedSegmentRenderer::Kind::Text);
    ASSERT_EQ(items[3]->kind(), SharedSegmentRenderer::Kind::BookCard);
    EXPECT_EQ(dynamic_cast<ArticleBookCard *>(items[3]->content())->cover()->book().id, u"b3"_s);
    EXPECT_EQ(items[0]->layout()->contentsMargins(), QMargins(0, 0, 0, 10));
}

TEST(ScrollableLineClampTest, MaxHeightComesFromTheStyleTheAmbientOrTheDefaults)
{
    // The height is font size × line height × lines, plus 2. The defaults give 16.8 a line, as 14
    // × 1.2 would: 3 × 16.8 + 2 = 52.4.
    EXPECT_NEAR(ScrollableLineClamp::maxHeightFor(std::nullopt, std::nullopt, 3), 52.4, 1e-9);
    EXPECT_NEAR(
        ScrollableLineClamp::maxHeightFor(TextStyle {.fontSize = 15, .height = 1.2}, std::nullopt, 2), 38, 1e-9);
    // The line height comes from the style and the missing font size from the ambient one: 16 ×
    // 1.25 × 3 + 2 = 62.
    EXPECT_NEAR(ScrollableLineClamp::maxHeightFor(TextStyle {.height = 1.25}, TextStyle {.fontSize = 16}, 3), 62, 1e-9);
}

TEST(ScrollableLineClampTest, ShortTextTakesItsOwnHeightAndLongTextScrolls)
{
    auto *shortText = new ZazeText(u"Абай"_s, TextStyle {.fontSize = 14, .height = 1.2});
    // Three lines are allowed but one is needed, so the clamp must not reserve the full 53.
    ScrollableLineClamp shortClamp(shortText, TextStyle {.fontSize = 14, .height = 1.2}, 3, Qt::AlignLeft);
    EXPECT_LT(shortClamp.heightForWidth(200), 30);

    auto *longText = new ZazeText(QString(u"Ұзын мәтін "_s).repeated(40), TextStyle {.fontSize = 14, .height = 1.2});
    ScrollableLineClamp longClamp(longText, TextStyle {.fontSize = 14, .height = 1.2}, 3, Qt::AlignLeft);
    // The limit of 52.4 is rounded up to whole pixels, giving 53; rounding down would shave the
    // third line. The long text asks for exactly that limit and scrolls within it.
    EXPECT_EQ(longClamp.maximumHeight(), 53);
    EXPECT_EQ(longClamp.heightForWidth(200), 53);
}

} // namespace
