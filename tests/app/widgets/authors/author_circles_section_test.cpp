/*
 * Exercises the author circles section from loading to rotation, theme changes, layout and opening
 * a profile. The fixture hands the section callbacks into a fake author service whose answers wait
 * on a fake clock, so a test decides when a load finishes by advancing time. Tests set the next
 * answer before building the section, because construction and showing start the first fetch.
 * Portrait requests go to a fake network, and profiles stay open until a gate is opened.
 */
#include "app/services/images/picture_source_loader.h"
#include "app/theme/app_theme.h"
#include "app/theme/discovery_colors.h"
#include "app/utils/async/completion_gate.h"
#include "app/widgets/authors/author_circles_grid.h"
#include "app/widgets/authors/author_circles_section.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace author_circles_section_test {
namespace {

// Names differ only in their last letter, counted up from the Cyrillic "а": index 0 gives "Автор
// а" and index 1 "Автор б", the names that tests use to find tiles.
AuthorCirclesResponse circles(int count, qint64 works = 0)
{
    AuthorCirclesResponse response;
    for (int i = 0; i < count; ++i)
        response.authors
            += AuthorCircleItem {u"Автор "_s + QChar(0x0430 + i), u"А"_s, u"https://p.test/a.jpg"_s, works};
    // Kept apart from the number of authors returned, so a test can tell the pool's total from the
    // size of the set.
    response.totalAuthorsInPool = 40;
    return response;
}

// The author service's part: circles one second after each call, and portraits by name.
class FakeAuthors {
public:
    explicit FakeAuthors(FakeClock &clock)
        : m_clock(clock)
    {
    }

    QCoro::Task<AuthorCirclesResponse> fetch(std::optional<QString>, int, QList<BookModel>, int)
    {
        // Counted before the wait, so a fetch in progress already shows in the total.
        ++fetches;
        // Copied before the wait, so changing next in the meantime affects later calls and not
        // this one.
        const AuthorCirclesResponse answer = next;
        co_await m_clock.delay(1s);
        co_return answer;
    }

    QCoro::Task<std::optional<QString>> avatar(QString name)
    {
        // Recorded at the start of the lookup, which lets a test check who was asked about before
        // any answer arrives.
        asked += name;
        co_await m_clock.delay(1s);
        co_return std::optional<QString>(u"https://p.test/found.jpg"_s);
    }

    // Completes when the test closes the profile.
    QCoro::Task<> openProfile(AuthorProfileOpening opening)
    {
        openings.push_back(opening);
        co_await closed.wait();
    }

    AuthorCirclesResponse next = circles(3);
    int fetches = 0;
    QStringList asked;
    std::vector<AuthorProfileOpening> openings;
    CompletionGate closed;

private:
    // A reference, so the clock has to outlive this object; the fixture declares its clock first
    // for that reason.
    FakeClock &m_clock;
};

class AuthorCirclesSectionTest : public testing::Test {
protected:
    std::unique_ptr<AuthorCirclesSection> make(std::optional<QString> category = u"poetry"_s)
    {
        // The callbacks capture the fixture and the loader is passed by address, so a section must
        // not outlive the test that made it.
        AuthorCirclesSectionDependencies dependencies {clock,
            [this](std::optional<QString> c, int n, QList<BookModel> b, int s) {
                return authors.fetch(std::move(c), n, std::move(b), s);
            },
            [this](QString name) { return authors.avatar(std::move(name)); },
            [this](AuthorProfileOpening opening) { return authors.openProfile(std::move(opening)); }, &pictures};
        auto section = std::make_unique<AuthorCirclesSection>(dependencies, std::move(category),
            QList<BookModel> {BookModel {.id = u"b1"_s, .title = u"Кітап"_s}}, QMargins(16, 12, 16, 8));
        section->resize(480, 600);
        // isVisible() is true only when the ancestors are shown as well, so the visibility checks
        // depend on this call.
        section->show();
        return section;
    }

    // Gives the grid exactly this width.
    static void setGridWidth(AuthorCirclesSection &section, int width)
    {
        // Whatever the section adds around its grid is measured, not assumed. With a 480 section
        // and a 448 grid it would be 32, and a wanted width of 419 would need a section of 451.
        const int padding = section.width() - section.grid()->width();
        section.resize(width + padding, 600);
        QApplication::processEvents();
        // A fatal check ends only this helper, and the calling test carries on.
        ASSERT_EQ(section.grid()->width(), width);
    }

    static QString sourceText(const QWidget &root, const QString &name)
    {
        const auto *text = root.findChild<ZazeText *>(name);
        // A missing widget and an empty text both give an empty string, so compare against a
        // non-empty text to prove that the widget exists.
        return text ? text->sourceText() : QString();
    }

    // A press and release in the widget's middle.
    static void click(QWidget *widget)
    {
        const QPointF at = QRectF(widget->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, {}, {});
        // Sent directly rather than posted, so the handlers have run by the time click() returns.
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }

    FakeClock clock;
    FakeAuthors authors {clock};
    // Unscripted: every portrait fails (404) without leaving the test.
    FakeHttpClient network;
    // Holds on to the network and the clock, and therefore comes after both.
    PictureSourceLoader pictures {network, clock};
};

TEST_F(AuthorCirclesSectionTest, ShowsTheLoadingRowThenTheCardOrNothing)
{
    const auto section = make();
    EXPECT_TRUE(section->findChild<QWidget *>(u"author-circles-loading"_s)->isVisible());
    EXPECT_FALSE(section->findChild<QWidget *>(u"author-circles-card"_s)->isVisible());
    // The fake fetch takes one second, so this step completes it and swaps the loading row for the
    // card.
    clock.advance(1s);
    EXPECT_FALSE(section->findChild<QWidget *>(u"author-circles-loading"_s)->isVisible());
    EXPECT_TRUE(section->findChild<QWidget *>(u"author-circles-card"_s)->isVisible());
    EXPECT_TRUE(section->findChild<QWidget *>(u"author-circle-Автор а"_s));

    authors.next = AuthorCirclesResponse::empty();
    // New inputs start another fetch, which picks up the empty answer set just above.
    section->setInputs(u"prose"_s, {});
    clock.advance(1s);
    EXPECT_FALSE(section->findChild<QWidget *>(u"author-circles-loading"_s)->isVisible());
    EXPECT_FALSE(section->findChild<QWidget *>(u"author-circles-card"_s)->isVisible());
    EXPECT_EQ(section->sizeHint().height(), 0); // no margin either
}

// Found by the random walk (seeds 2, 12, 13): the dark theme's palette is set while Qt walks a list of every widget;
// cards deleted from inside that walk stayed on its list, and the style sheet set next reached freed memory.
TEST_F(AuthorCirclesSectionTest, AThemeSwitchRebuildsTheCardsInTheNewColoursWithoutDeletingAWidgetWhileItIsApplied)
{
    const QString sheet = qApp->styleSheet();
    const QPalette palette = QApplication::palette();
    // Starts from a known theme, so that each pass of the loop below is a real change: light to
    // dark, to light, to dark.
    AppTheme::light().install();
    int deleted = 0;
    const auto section = make();
    section->resize(600, 400);
    section->show();
    clock.advance(1s);
    ASSERT_TRUE(section->findChild<QWidget *>(u"author-circle-Автор а"_s));
    for (const bool dark : {true, false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Connected anew in each round, because the previous switch replaced the cards. A widget
        // that survives a round is connected more than once, which does no harm as the count is
        // only compared with zero.
        for (QWidget *widget : section->findChildren<QWidget *>())
            QObject::connect(widget, &QObject::destroyed, section.get(), [&deleted] { ++deleted; });
        // Clears what the previous round counted, so the next check covers this install alone.
        deleted = 0;
        AppTheme::forDarkMode(dark).install();
        // Old cards may be scheduled for deletion during the install, but none may be destroyed
        // until it has returned.
        EXPECT_EQ(deleted, 0);
        QApplication::processEvents();
        // Deferred deletions are not delivered by processEvents() when no event loop is running,
        // so they are sent explicitly.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_GT(deleted, 0) << "the old cards go once the theme is in place";
        EXPECT_EQ(DiscoveryColors::isDark(section.get()), dark);
        const QList<QWidget *> cards = section->findChildren<QWidget *>(u"author-circles-card"_s);
        // Exactly one card: the old one must be gone and not merely hidden beside its replacement.
        ASSERT_EQ(cards.size(), 1);
        EXPECT_TRUE(cards.front()->isVisible());
        EXPECT_TRUE(section->findChild<QWidget *>(u"author-circle-Автор а"_s));
    }
    // The style sheet and the palette belong to the whole application, so they are put back for
    // the tests that follow.
    qApp->setStyleSheet(sheet);
    QApplication::setPalette(palette);
}

TEST_F(AuthorCirclesSectionTest, ShowsEighteenOfTheSetWithThePoolsTotalAndAFallbackTitle)
{
    // Three different numbers are in play: 25 authors arrive, 18 are shown and the label reports
    // the pool's 40.
    authors.next = circles(25);
    authors.next.displayTitle = QString();
    const auto section = make();
    clock.advance(1s);
    EXPECT_EQ(section->grid()->tiles().size(), 18);
    EXPECT_EQ(sourceText(*section, u"author-circles-pool"_s), u"Барлығы 40 автор · 30 секунд сайын ауысады"_s);
    EXPECT_EQ(sourceText(*section, u"author-circles-title"_s), u"Жазушылар"_s);
}

TEST_F(AuthorCirclesSectionTest, TheGridSizesItsCirclesByTheAvailableWidth)
{
    // Seven authors fill one row of six and start a second, and three works each make a pill
    // possible.
    authors.next = circles(7, 3);
    authors.next.authors[1].bookCount = 0; // no works: never a pill
    const auto section = make();
    clock.advance(1s);
    // Six tiles and five gaps share the width. At 419 that is (419 - 5 * 4) / 6 = 66.5; at 420 the
    // gap grows to 8 and the tile shrinks to 380 / 6, about 63.3. Pills need a width of 460, where
    // a tile reaches (460 - 40) / 6 = 70.
    const struct {
        const char *name;
        int width;
        double gap;
        double tile;
        bool pill;
    } rows[] = {{"narrow", 419, 4, 66.5, false}, {"wide", 420, 8, 380.0 / 6, false},
        {"belowPills", 459, 8, 69.83, false}, {"pills", 460, 8, 70, true}, {"widest", 640, 8, 100, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        setGridWidth(*section, row.width);
        EXPECT_DOUBLE_EQ(section->grid()->gap(), row.gap);
        EXPECT_NEAR(section->grid()->tileWidth(), row.tile, 0.01);
        const AuthorCircleTile *tile = section->grid()->tiles()[0];
        EXPECT_EQ(tile->showsWorksPill(), row.pill);
        EXPECT_EQ(tile->findChild<QWidget *>(u"author-works"_s) != nullptr, row.pill);
        EXPECT_EQ(section->grid()->tiles()[1]->findChild<QWidget *>(u"author-works"_s), nullptr);
        // The portrait is capped at 64 even when its tile is 100 wide.
        EXPECT_LE(tile->findChild<QWidget *>(u"author-portrait"_s)->width(), 64);
        // The seventh circle starts the second row.
        EXPECT_GT(section->grid()->tiles()[6]->y(), section->grid()->tiles()[0]->y());
    }
}

TEST_F(AuthorCirclesSectionTest, TwoPressesStartOneRotationWithASpinner)
{
    const auto section = make();
    clock.advance(1s);
    auto *next = section->findChild<QPushButton *>(u"author-circles-next"_s);
    click(next);
    click(next);
    // One fetch for the first load and one for the rotation; the second press adds none while the
    // first is still loading.
    EXPECT_EQ(authors.fetches, 2);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(section->findChild<QWidget *>(u"author-circles-next-busy"_s)->isVisible());
    clock.advance(1s);
    EXPECT_TRUE(next->isEnabled());
    EXPECT_FALSE(section->findChild<QWidget *>(u"author-circles-next-busy"_s)->isVisible());
    // Rotating by hand must leave the automatic rotation running.
    EXPECT_TRUE(section->controller().hasRotationTimer());
}

TEST_F(AuthorCirclesSectionTest, ATappedCircleStopsTheRotationUntilItsProfileCloses)
{
    authors.next.authors[0].avatarUrl = std::nullopt;
    const auto section = make(u"poetry"_s);
    clock.advance(1s);
    ASSERT_TRUE(section->controller().hasRotationTimer());
    auto *tile = section->findChild<AuthorCircleTile *>(u"author-circle-Автор а"_s);
    click(tile);
    ASSERT_EQ(authors.openings.size(), 1u);
    EXPECT_EQ(authors.openings[0].authorName, u"Автор а"_s);
    EXPECT_EQ(authors.openings[0].initialAvatarUrl, std::nullopt); // the item's own value, not a looked-up one
    EXPECT_EQ(authors.openings[0].categoryScope, u"poetry"_s);
    EXPECT_EQ(authors.openings[0].books.size(), 1);
    EXPECT_FALSE(section->controller().hasRotationTimer());
    // Ten turns of the 30 seconds named in the section's label, so a timer left running would have
    // raised the fetch count.
    clock.advance(5min);
    EXPECT_EQ(authors.fetches, 1);
    // Ends the fake profile's wait; the section resumes after it and starts the timer again.
    authors.closed.open();
    QApplication::processEvents();
    EXPECT_TRUE(section->controller().hasRotationTimer());
}

TEST_F(AuthorCirclesSectionTest, ACircleWithoutAPortraitAsksTheServiceForOne)
{
    // A missing address and an empty one must be treated alike. The third author keeps an address
    // and so must not be asked about.
    authors.next.authors[0].avatarUrl = std::nullopt;
    authors.next.authors[1].avatarUrl = u""_s;
    const auto section = make();
    clock.advance(1s);
    EXPECT_EQ(authors.asked, (QStringList {u"Автор а"_s, u"Автор б"_s}));
    const auto *tile = section->findChild<AuthorCircleTile *>(u"author-circle-Автор б"_s);
    EXPECT_TRUE(tile->findChild<QWidget *>(u"author-initials"_s)); // at once, while it asks
    EXPECT_FALSE(tile->findChild<QWidget *>(u"author-picture"_s));
    // The first second delivered the authors and this one delivers the portrait lookup, after
    // which the picture joins the tile.
    clock.advance(1s);
    EXPECT_EQ(tile->avatarUrl(), u"https://p.test/found.jpg"_s);
    EXPECT_TRUE(tile->findChild<QWidget *>(u"author-picture"_s));
}

} // namespace
} // namespace author_circles_section_test
