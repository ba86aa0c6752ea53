/*
 * Tests how AuthorCirclesController loads a set of author circles, replaces it every thirty
 * seconds and drops answers that are out of date. The fixture feeds it a fake clock, a source that
 * answers after one second and a flag for being on screen. Creating a controller through make()
 * also starts its first load, so tests advance one second to see the first set. From then on, the
 * rotation timer, the application's lifecycle and changed inputs decide whether another fetch is
 * made.
 */
#include "app/controllers/authors/author_circles_controller.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace author_circles_controller_test {
namespace {

// The letters run on from the Cyrillic а, which gives each author in a set a different name; a
// repeated one has to be inserted by hand. The initials are the same for all of them.
AuthorCirclesResponse circles(int count, const QString &prefix = u"Автор"_s)
{
    AuthorCirclesResponse response;
    for (int i = 0; i < count; ++i)
        response.authors += AuthorCircleItem {prefix + u' ' + QChar(0x0430 + i), u"А"_s};
    response.totalAuthorsInPool = 40;
    return response;
}

// The circles source: answers one second after each call with the scripted set, or fails.
class FakeCircles {
public:
    struct Call {
        std::optional<QString> category;
        int count;
        qsizetype books;
        int seed;
    };

    explicit FakeCircles(FakeClock &clock)
        : m_clock(clock)
    {
    }

    // The call is logged at once, and the answer and the failure flag are copied before the wait.
    // A test can therefore script the next answer while this one is under way. After the wait only
    // local copies are used.
    QCoro::Task<AuthorCirclesResponse> fetch(
        std::optional<QString> category, int count, QList<BookModel> books, int seed)
    {
        calls.push_back({category, count, books.size(), seed});
        const AuthorCirclesResponse answer = next;
        const bool failing = fails;
        co_await m_clock.delay(1s);
        if (failing)
            throw std::runtime_error("circles failed");
        co_return answer;
    }

    AuthorCirclesResponse next = circles(3);
    bool fails = false;
    std::vector<Call> calls;

private:
    FakeClock &m_clock;
};

class AuthorCirclesControllerTest : public testing::Test {
protected:
    // A fetch still under way when a test ends runs out on the clock, as it would after its controller closed.
    ~AuthorCirclesControllerTest() override { clock.runOut(); }

    std::unique_ptr<AuthorCirclesController> make(std::optional<QString> category = std::nullopt,
        QList<BookModel> books = {}, AppLifecycleState lifecycle = AppLifecycleState::Resumed)
    {
        // The callbacks capture the fixture, so changes to source and onScreen reach a controller
        // that already exists.
        auto controller = std::make_unique<AuthorCirclesController>(
            AuthorCirclesController::Dependencies {clock,
                [this](std::optional<QString> c, int n, QList<BookModel> b, int s) {
                    return source.fetch(std::move(c), n, std::move(b), s);
                },
                [this] { return onScreen; }},
            std::move(category), std::move(books));
        controller->initState(lifecycle);
        return controller;
    }

    // The extra 123456 ms decide the first seed, 123457, which the rotation test expects. The
    // clock must stay declared before source, which keeps a reference to it.
    FakeClock clock {FakeClock::kDefaultStartUtcMs + 123456};
    FakeCircles source {clock};
    bool onScreen = true;
};

TEST_F(AuthorCirclesControllerTest, LoadsThenRotatesEveryThirtySecondsWithTheNextSeed)
{
    const auto controller = make(u"poetry"_s, {BookModel {.id = u"b1"_s, .title = u"Кітап"_s}});
    EXPECT_EQ(controller->seed(), 123457); // epoch milliseconds modulo 900000, plus 1
    EXPECT_TRUE(controller->isLoading());
    EXPECT_FALSE(controller->response());
    clock.advance(1s);
    ASSERT_TRUE(controller->response());
    EXPECT_FALSE(controller->isLoading());
    EXPECT_TRUE(controller->hasRotationTimer());
    ASSERT_EQ(source.calls.size(), 1u);
    EXPECT_EQ(source.calls[0].category, u"poetry"_s);
    EXPECT_EQ(source.calls[0].count, 18);
    EXPECT_EQ(source.calls[0].books, 1);
    EXPECT_EQ(source.calls[0].seed, 123457);

    source.next = circles(2, u"Ақын"_s);
    // The timer was armed when the first set arrived, at 1 s, so the second fetch starts at 31 s.
    clock.advance(30s);
    ASSERT_EQ(source.calls.size(), 2u);
    EXPECT_EQ(source.calls[1].seed, 123458);
    EXPECT_TRUE(controller->isRotating());
    EXPECT_EQ(controller->shownAuthors().size(), 3); // the shown set stays while the next one loads
    clock.advance(1s);
    EXPECT_FALSE(controller->isRotating());
    EXPECT_EQ(controller->shownAuthors().size(), 2);
    EXPECT_TRUE(controller->hasRotationTimer());

    // A failed rotation keeps the set and arms the timer again.
    source.fails = true;
    // Thirty seconds for the timer and one for the fetch to fail.
    clock.advance(31s);
    EXPECT_EQ(source.calls.size(), 3u);
    EXPECT_EQ(controller->shownAuthors().size(), 2);
    EXPECT_FALSE(controller->isRotating());
    EXPECT_TRUE(controller->hasRotationTimer());
}

// A tick that finds the section off screen still arms the next one. Without that, rotation would
// not start again when the section comes back, as nothing else reports its return.
TEST_F(AuthorCirclesControllerTest, ATickOffScreenFetchesNothingAndLooksAgainLater)
{
    const auto controller = make();
    clock.advance(1s);
    onScreen = false;
    clock.advance(30s);
    EXPECT_EQ(source.calls.size(), 1u);
    EXPECT_TRUE(controller->hasRotationTimer());
    onScreen = true;
    clock.advance(30s);
    EXPECT_EQ(source.calls.size(), 2u);
}

// The first load runs even when the application starts paused, but it arms no timer. Resuming arms
// one without fetching at once, and hiding removes it again, so five minutes later there is still
// just the first call.
TEST_F(AuthorCirclesControllerTest, APausedApplicationKeepsNoTimer)
{
    const auto paused = make(std::nullopt, {}, AppLifecycleState::Paused);
    clock.advance(1s);
    EXPECT_TRUE(paused->response());
    EXPECT_FALSE(paused->hasRotationTimer());
    EXPECT_FALSE(paused->isVisible());
    paused->didChangeAppLifecycleState(AppLifecycleState::Resumed);
    EXPECT_TRUE(paused->hasRotationTimer());
    paused->didChangeAppLifecycleState(AppLifecycleState::Hidden);
    EXPECT_FALSE(paused->hasRotationTimer());
    clock.advance(5min);
    EXPECT_EQ(source.calls.size(), 1u);
}

// An empty answer counts as a finished load, with nothing to rotate.
TEST_F(AuthorCirclesControllerTest, NoCirclesStartNoTimer)
{
    source.next = AuthorCirclesResponse::empty();
    const auto controller = make();
    clock.advance(1s);
    EXPECT_FALSE(controller->isLoading());
    EXPECT_TRUE(controller->shownAuthors().isEmpty());
    EXPECT_FALSE(controller->hasRotationTimer());
}

TEST_F(AuthorCirclesControllerTest, TwoPressesStartOneRotation)
{
    const auto controller = make();
    clock.advance(1s);
    GlobalErrorHandler::startGuarded(controller->loadCircles(true));
    // The first press has a rotation under way, so this one fetches nothing: the two calls counted
    // below are the initial load and one rotation. The timer is off meanwhile and is armed again
    // when the answer arrives.
    GlobalErrorHandler::startGuarded(controller->loadCircles(true));
    EXPECT_FALSE(controller->hasRotationTimer());
    clock.advance(1s);
    EXPECT_EQ(source.calls.size(), 2u);
    EXPECT_TRUE(controller->hasRotationTimer());
}

TEST_F(AuthorCirclesControllerTest, ANewerLoadOrTheSectionsEndDropsAPendingAnswer)
{
    const auto controller = make(u"a"_s);
    // The first request already holds its answer of 3 circles, so only the second one gets 5. Both
    // answers fall due at the same second, and the 5 shown prove that the older one was ignored.
    source.next = circles(5);
    controller->didUpdateWidget(u"b"_s, {});
    EXPECT_EQ(source.calls.size(), 2u);
    clock.advance(1s);
    EXPECT_EQ(controller->shownAuthors().size(), 5);
    // Books after an empty list reload; the same inputs again do not.
    controller->didUpdateWidget(u"b"_s, {BookModel {.id = u"1"_s, .title = u"Кітап"_s}});
    // The list was already filled, so one more book does not start a load, and the count stays at
    // 3 after both updates.
    controller->didUpdateWidget(
        u"b"_s, {BookModel {.id = u"1"_s, .title = u"Кітап"_s}, BookModel {.id = u"2"_s, .title = u"Кітап"_s}});
    EXPECT_EQ(source.calls.size(), 3u);
    EXPECT_TRUE(controller->isLoading());
    controller->dispose();
    clock.advance(1s);
    // Still true because the late answer touches nothing after dispose(); a result that had been
    // applied would have ended the loading.
    EXPECT_TRUE(controller->isLoading());
    EXPECT_FALSE(controller->hasRotationTimer());
}

TEST_F(AuthorCirclesControllerTest, ShowsAtMostEighteenCirclesEachNameOnce)
{
    source.next = circles(25);
    // Puts a second circle with the first name directly after it, with other initials, to show
    // which of the two is kept. That makes 26 entries with 25 names, still well above the limit of
    // 18.
    source.next.authors.insert(1, source.next.authors[0]);
    source.next.authors[1].initials = u"X"_s;
    const auto controller = make();
    clock.advance(1s);
    const QList<AuthorCircleItem> shown = controller->shownAuthors();
    ASSERT_EQ(shown.size(), 18);
    EXPECT_EQ(shown[0].initials, u"А"_s); // the first circle of a repeated name
    EXPECT_NE(shown[1].name, shown[0].name);
}

} // namespace
} // namespace author_circles_controller_test
