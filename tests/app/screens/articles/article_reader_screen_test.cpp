/*
 * Checks what the reader page shows while loading, after a failure, with an article, without
 * usable segments and in the right-to-left script, and then the limits of the type sizes and the
 * progress circle. A page test prepares the fake back end, opens the page and looks its widgets up
 * by object name. Running pending events leaves the fake clock where it is, while settle() moves
 * it one second, so a delay set on the back end decides which of the two pictures a check sees.
 */
#include "app/controllers/articles/article_reader_texts.h"
#include "app/screens/articles/article_reader_screen.h"
#include "app/theme/display_settings.h"
#include "app/widgets/articles/article_author_chip.h"
#include "app/widgets/articles/article_floating_bar.h"
#include "app/widgets/articles/article_progress_circle.h"
#include "app/widgets/articles/article_reader_typography.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/segments/article_segments_view.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/fake_article_reader_sources.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace article_reader_screen_test {
namespace {

using namespace fake_article_reader;

class ReaderSettings : public DisplaySettings {
public:
    // The one setting that varies; a test sets it before opening the page.
    bool zaze = false;
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return zaze; }
    bool isLoaded() const override { return true; }
};

// Every control of the bar works, as a feature that fills it would.
class AllActions : public ArticleReaderActions {
public:
    bool exporting = false;
    bool canLike() const override { return true; }
    bool canSave() const override { return true; }
    bool canShare() const override { return true; }
    bool isExporting() const override { return exporting; }
};

class ArticleReaderScreenTest : public testing::Test {
protected:
    ArticleReaderScreenTest()
    {
        DisplaySettings::provide(&navigator, &settings);
        navigator.addWidget(new QWidget);
        navigator.resize(420, 760);
        navigator.show();
    }

    // The fake back end's answers still waiting on the fake clock end here, so no coroutine outlives the test.
    ~ArticleReaderScreenTest() override
    {
        for (int step = 0; step < 1000 && clock.advanceToNextTimer(); ++step) { }
    }

    // Returns without waiting, so a test can look at the page before the back end has answered.
    ArticleReaderScreen *open(ArticleReaderState::Opening opening)
    {
        auto *screen = new ArticleReaderScreen(clock, sourcesFor(clock, backend), std::move(opening));
        navigator.push(screen);
        screen->start();
        return screen;
    }
    void settle() { runTask(clock, clock.delay(1s)); }
    template<typename T = QWidget>
    T *find(ArticleReaderScreen *screen, const QString &name)
    {
        // Null means that the widget was not built, which is a stronger result than a widget that
        // exists but is hidden.
        return screen->findChild<T *>(name);
    }
    // Counts a null widget as not shown, so a lookup that found nothing can be passed straight in.
    static bool shown(const QWidget *widget) { return widget && widget->isVisibleTo(widget->window()); }

    FakeClock clock;
    ReaderSettings settings;
    Navigator navigator;
    std::shared_ptr<Backend> backend = std::make_shared<Backend>();
};

TEST_F(ArticleReaderScreenTest, WhileLoadingOnlyTheSpinnerShows)
{
    // The cache answers after 100 ms and the test never moves the clock, so the load cannot end.
    // The article handed in has a title but no content to show meanwhile.
    backend->cacheDelay = 100ms;
    ArticleReaderScreen *screen = open({.article = ArticleModel {.id = u"a1"_s, .title = u"Т"_s}});
    runPendingEvents();
    EXPECT_TRUE(shown(find(screen, u"article-reader-loading"_s)));
    EXPECT_FALSE(find(screen, u"article-reader-content"_s));
    EXPECT_FALSE(shown(screen->floatingBar()));
}

TEST_F(ArticleReaderScreenTest, AFailedLoadShowsItsTextAndReloadLoadsAgain)
{
    backend->remoteFails = true;
    ArticleReaderScreen *screen = open({.articleId = u"a1"_s});
    settle();
    auto *message = find<QLabel>(screen, u"article-reader-message"_s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), u"Мақаланы жүктеу кезінде қате пайда болды"_s);
    EXPECT_FALSE(shown(screen->floatingBar()));

    // The button asks the same back end again, so the failure has to be lifted and the article put
    // in place before the click. The page itself is not opened anew.
    backend->remoteFails = false;
    backend->remote = article(u"a1"_s, paragraphs({u"Мәтін"_s}));
    auto *reload = find<QPushButton>(screen, u"article-reader-reload"_s);
    ASSERT_TRUE(reload);
    reload->click();
    settle();
    EXPECT_TRUE(shown(find(screen, u"article-reader-segments"_s)));
    EXPECT_TRUE(shown(screen->floatingBar()));
}

TEST_F(ArticleReaderScreenTest, AnArticleShowsItsChipSegmentsAndAMutedBarUntilTheFlagsAreRead)
{
    // The article is handed in and can be drawn at once, while the flags need 50 ms of fake time.
    // That gap is where the bar must be muted.
    backend->flagsDelay = 50ms;
    backend->remote = article(u"a1"_s, paragraphs({u"Бірінші"_s, u"Екінші"_s}));
    ArticleModel record = article(u"a1"_s, paragraphs({u"Бірінші"_s, u"Екінші"_s}));
    // The spaces around the name must be gone when the author opener receives it at the end of the
    // test.
    record.author = u"  Абай  "_s;
    ArticleReaderScreen *screen = open({.article = record});
    QString openedAuthor;
    screen->setAuthorOpener([&openedAuthor](QWidget *, QString name) -> QCoro::Task<> {
        openedAuthor = name;
        return done();
    });
    // Allows every action, so a disabled button in the first checks can only be due to the flags
    // that are not yet read.
    AllActions actions;
    screen->state().setActions(&actions);
    runPendingEvents();

    ArticleFloatingBar *bar = screen->floatingBar();
    ASSERT_TRUE(shown(bar));
    EXPECT_TRUE(bar->circle()->isMuted());
    EXPECT_FALSE(bar->likeButton()->isEnabled());
    EXPECT_FALSE(bar->shareButton()->isEnabled());
    auto *segments = find<ArticleSegmentsView>(screen, u"article-reader-segments"_s);
    ASSERT_TRUE(segments);
    EXPECT_EQ(segments->items().size(), 2);

    settle();
    EXPECT_FALSE(bar->circle()->isMuted());
    EXPECT_TRUE(bar->likeButton()->isEnabled());
    EXPECT_TRUE(bar->shareButton()->isEnabled());
    // Setting this field tells nobody. The new percentage on the next line is the change that
    // makes the bar ask the actions again, and its 130 is also shown as 100%.
    actions.exporting = true;
    screen->state().setLivePercent(130);
    EXPECT_FALSE(bar->shareButton()->isEnabled());
    EXPECT_EQ(bar->circle()->label(), u"100%"_s);

    auto *chip = find<ArticleAuthorChip>(screen, u"article-author-chip"_s);
    ASSERT_TRUE(chip);
    chip->press();
    runPendingEvents();
    EXPECT_EQ(openedAuthor, u"Абай"_s);
}

// The only segment is a thumbnail, so nothing is left to draw. The page must then show its message
// for missing content and build no segment column at all.
TEST_F(ArticleReaderScreenTest, ThumbnailPicturesNeverShowToReaders)
{
    backend->remote = ArticleModel {.id = u"a1"_s,
        .title = u"Т"_s,
        .contentJson = uR"({"segments":[{"type":"image [!THUMBNAIL]","url":"https://x.kz/a.png"}]})"_s};
    ArticleReaderScreen *screen = open({.articleId = u"a1"_s});
    settle();
    EXPECT_FALSE(find(screen, u"article-reader-segments"_s));
    auto *none = find<QLabel>(screen, u"article-reader-no-segments"_s);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), u"Мақала мазмұны табылмады"_s);
}

TEST_F(ArticleReaderScreenTest, UnderZazeTheTitleIsConvertedAndTheSummaryStaysCyrillicRightToLeft)
{
    settings.zaze = true;
    backend->remote = ArticleModel {.id = u"a1"_s,
        .title = u"Абай жолы"_s,
        .summary = u"Қысқаша мазмұн"_s,
        .contentJson = uR"({"segments":[{"type":"divider"}]})"_s};
    ArticleReaderScreen *screen = open({.articleId = u"a1"_s});
    settle();
    EXPECT_EQ(screen->layoutDirection(), Qt::RightToLeft);
    auto *title = find<ZazeText>(screen, u"article-reader-title"_s);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->sourceText(), u"Абай жолы"_s);
    // Checks only that the shown text differs from the source, so the test does not depend on the
    // exact letters of the conversion.
    EXPECT_NE(title->shownText(), u"Абай жолы"_s);
    auto *summary = find<QLabel>(screen, u"article_body_summary"_s);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->text(), u"Қысқаша мазмұн"_s);
    EXPECT_EQ(summary->layoutDirection(), Qt::RightToLeft);
    // The content holds nothing but a divider, and the page is expected to show its fallback
    // besides the title and summary.
    EXPECT_TRUE(find(screen, u"article_body_emergency_fallback"_s));
}

// The body size is held between 12 and 42 and the summary between 12 and 36. At 20 the summary is
// 17.6, which is 0.88 of the body. At 50 that share would be above 36 and at 10 it would be 8.8,
// so both are cut to their limits.
TEST(ArticleReaderTypography, SizesStayWithinTheirClamps)
{
    const struct {
        const char *name;
        double fontSize;
        double body;
        double summary;
    } rows[] = {{"large", 50, 42, 36}, {"small", 10, 12, 12}, {"usual", 20, 20, 17.6}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ArticleReaderTypography typography
            = ArticleReaderTypography::of(SegmentSettings {.fontSize = row.fontSize}, false);
        EXPECT_DOUBLE_EQ(typography.bodySize, row.body);
        EXPECT_DOUBLE_EQ(typography.summarySize, row.summary);
    }
    // With no settings at all the body takes 20, the same as in the usual row.
    EXPECT_DOUBLE_EQ(ArticleReaderTypography::of(std::nullopt, true).bodySize, 20);
}

// Goes past both ends, -4 and 130, and needs no window or clock, since the label is read straight
// from the circle.
TEST(ArticleProgressCircle, ThePercentageIsKeptWithin0To100)
{
    ArticleProgressCircle circle;
    circle.setProgress(-4, false);
    EXPECT_EQ(circle.label(), u"0%"_s);
    circle.setProgress(130, true);
    EXPECT_EQ(circle.label(), u"100%"_s);
}

} // namespace
} // namespace article_reader_screen_test
