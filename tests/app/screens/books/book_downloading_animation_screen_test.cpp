/*
 * Checks the book download page before a total is known, close to the end, after a failure, after
 * the sign-in page closes and for a book already on disk, and checks that reduced motion stops its
 * animation. screen() builds a page over a fake backend and a fake sign-in that share one fake
 * clock. A test sets up the backend first, then runs an attempt through the controller or the
 * page, or hands progress straight to the controller. The page's motion follows the same clock, so
 * time has to be moved before a glide reaches its end.
 */
#include "app/controllers/books/book_download_controller.h"
#include "app/platform/desktop/reduce_motion.h"
#include "app/screens/books/book_downloading_animation_screen.h"
#include "app/widgets/books/book_download_waiting_view.h"
#include "app/widgets/books/download_detail_chip.h"
#include "app/widgets/books/download_hero.h"
#include "tests/support/fake_book_download_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The sign-in page: closes without a sign-in after a second.
class FakeSignIn {
public:
    explicit FakeSignIn(Clock &clock)
        : m_clock(clock)
    {
    }

    QCoro::Task<> open(QWidget *)
    {
        // Counted before the wait, so the number is already right while the sign-in page is still
        // open.
        ++opened;
        co_await m_clock.delay(std::chrono::seconds(1));
    }

    int opened = 0;

private:
    Clock &m_clock;
};

class BookDownloadScreenTest : public testing::Test {
protected:
    BookDownloadScreenTest()
        : backend(std::make_shared<FakeDownloadBackend>(clock))
        , signIn(clock)
    {
    }

    std::unique_ptr<BookDownloadingAnimationScreen> screen()
    {
        // The page keeps a plain pointer to the fixture's signIn, so it must not outlive the
        // fixture. Pages made in the same test share the backend and its settings.
        FakeSignIn *fake = &signIn;
        auto page = std::make_unique<BookDownloadingAnimationScreen>(
            opener, clock, backend, [fake](QWidget *context) { return fake->open(context); });
        page->resize(420, 760);
        return page;
    }

    template<typename T>
    T *find(QWidget *root, const char *name)
    {
        return root->findChild<T *>(QString::fromLatin1(name));
    }

    QStringList visibleButtons(BookDownloadingAnimationScreen &page)
    {
        QStringList names;
        for (const char *name : {"bookDownloadBack", "bookDownloadLogin", "bookDownloadRetry"}) {
            auto *button = find<QPushButton>(&page, name);
            // isVisibleTo() tells whether the button would show if the page did. The tests do not
            // show the page, so isVisible() would be false for each button. Labels come back in
            // the order of the list above, which lets a test compare the whole result.
            if (button->isVisibleTo(&page))
                names << button->text();
        }
        return names;
    }

    // Declared first because both fakes are built from it.
    FakeClock clock;
    std::shared_ptr<FakeDownloadBackend> backend;
    FakeSignIn signIn;
    // The record the opening screen holds.
    const BookModel opener {.id = u"b1"_s, .title = u"Абай жолы"_s};
};

TEST_F(BookDownloadScreenTest, BeforeAnyTotalTheViewWaitsWithoutBytes)
{
    const auto page = screen();
    // The report has no total, so there is no share to work out and the view has to stay
    // indeterminate.
    backend->reports = {{.progress = 0, .bytesDownloaded = 0}};
    // The attempt is left unfinished while the checks run, so they see the page in the middle of
    // it. It is run to its end afterwards, so that no coroutine is left waiting on the clock.
    QCoro::Task<> attempt = page->controller()->startDownload();
    EXPECT_EQ(find<QLabel>(page.get(), "bookDownloadPercent")->text(), u"Жүктеу басталуда…"_s);
    EXPECT_EQ(find<DownloadDetailChip>(page.get(), "bookDownloadSpeed")->value(), u"Есептелуде..."_s);
    EXPECT_FALSE(find<QWidget>(page.get(), "bookDownloadBytes")->isVisibleTo(page.get()));
    EXPECT_FALSE(find<QWidget>(page.get(), "bookDownloadErrorBox")->isVisibleTo(page.get()));
    EXPECT_TRUE(page->view()->inputs().isIndeterminate);
    runTask(clock, std::move(attempt));
}

TEST_F(BookDownloadScreenTest, NearlyDoneReadsAHundredWhileTheBadgeStillPointsDown)
{
    const auto page = screen();
    // 996 of 1000 bytes is 99.6 percent, which the label rounds to 100 while the download is still
    // going on. The badge turns into a check only with the second report, which has isComplete
    // set.
    page->controller()->handleProgress({.progress = 0.996, .bytesDownloaded = 996, .totalBytes = 1000});
    clock.advance(std::chrono::milliseconds(500)); // the bar and hero glide there
    EXPECT_EQ(find<QLabel>(page.get(), "bookDownloadPercent")->text(), u"100%"_s);
    EXPECT_DOUBLE_EQ(page->view()->shownProgress(), 0.996);
    EXPECT_EQ(page->view()->hero()->badge(), DownloadHero::Badge::Arrow);
    page->controller()->handleProgress({.progress = 1.0, .isComplete = true});
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(page->view()->hero()->badge(), DownloadHero::Badge::Check);
}

TEST_F(BookDownloadScreenTest, AnEndedSessionOffersSigningInAgain)
{
    // Both rows fail and differ only in the message, so it is the message that decides whether
    // signing in is offered.
    const struct {
        const char *name;
        QString message;
        QStringList buttons;
    } rows[] = {
        {"session", u"Сессия аяқталды"_s, {u"Артқа"_s, u"Қайта кіру"_s, u"Қайталау"_s}},
        {"other", u"Желі қатесі"_s, {u"Артқа"_s, u"Қайталау"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backend->result = {.message = row.message};
        const auto page = screen();
        runTask(clock, page->controller()->startDownload());
        EXPECT_EQ(find<QLabel>(page.get(), "bookDownloadError")->text(), row.message);
        EXPECT_EQ(visibleButtons(*page), row.buttons);
        EXPECT_FALSE(page->view()->isMoving()); // a failure stops the motion
        // No speed is measured for a failure: the chip would wait on "Есептелуде..." for ever.
        EXPECT_FALSE(find<QWidget>(page.get(), "bookDownloadSpeed")->isVisibleTo(page.get()));
    }
}

TEST_F(BookDownloadScreenTest, ClosingTheSignInPageUnsignedStillRetries)
{
    backend->result = {.message = u"Сессия аяқталды"_s};
    const auto page = screen();
    runTask(clock, page->controller()->startDownload());
    // Changed before the click, so the first attempt has failed with the old result and the one
    // after the sign-in page succeeds.
    backend->result = {.success = true};
    find<QPushButton>(page.get(), "bookDownloadLogin")->click();
    EXPECT_EQ(signIn.opened, 1);
    // The limit makes a page that never becomes ready fail the assertion below instead of looping
    // for ever.
    for (int step = 0; step < 1000 && !page->readyBook(); ++step)
        clock.advanceToNextTimer(); // the motion's frames tick meanwhile
    // The failed attempt and the retry, which starts although nobody has signed in.
    EXPECT_EQ(backend->downloads.size(), 2);
    ASSERT_TRUE(page->readyBook());
    EXPECT_TRUE(page->readyBook()->isDownloaded);
}

TEST_F(BookDownloadScreenTest, ContentOnDiskClosesThePageForTheReaderOnce)
{
    backend->onDisk = true;
    const auto page = screen();
    int readers = 0;
    QObject::connect(page.get(), &BookDownloadingAnimationScreen::readerRequested, [&readers] { ++readers; });
    page->start();
    // The second call must not ask for the reader again. Pending events run before the count is
    // checked, so a late second signal would be noticed too.
    page->start();
    runPendingEvents();
    EXPECT_EQ(readers, 1);
    EXPECT_TRUE(backend->downloads.isEmpty());
    ASSERT_TRUE(page->readyBook());
    EXPECT_TRUE(page->readyBook()->isDownloaded);
    EXPECT_EQ(page->readyBook()->readingProgress, 0.42);
    // The reader gets the marked record; the opener's own stays as it was.
    EXPECT_FALSE(opener.isDownloaded);
    EXPECT_EQ(opener.readingProgress, 0.0);
}

TEST_F(BookDownloadScreenTest, ReducedMotionStandsStill)
{
    // The switch is shared by the whole process. It is set before the page is built and cleared
    // again below, as leaving it on would also still the second page and later tests.
    ReduceMotion::setEnabled(true);
    const auto page = screen();
    EXPECT_FALSE(page->view()->isMoving());
    page->controller()->handleProgress({.progress = 0.5, .bytesDownloaded = 5, .totalBytes = 10});
    EXPECT_EQ(page->view()->shownProgress(), 0.5); // no glide
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(page->view()->cycle(), 0);
    EXPECT_EQ(page->view()->hero()->ring().cycle, 0);
    ReduceMotion::setEnabled(false);

    const auto moving = screen();
    EXPECT_TRUE(moving->view()->isMoving());
    clock.advance(std::chrono::milliseconds(1500));
    // A quarter of a cycle after 1500 ms means that a full one takes 6 seconds. The tolerance of
    // 0.01 is 60 ms of that, which leaves room for the motion advancing in frames.
    EXPECT_NEAR(moving->view()->cycle(), 0.25, 0.01);
}

} // namespace
