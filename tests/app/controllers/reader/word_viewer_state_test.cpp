#include "app/controllers/reader/word_viewer_state.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_reading_place_services.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A reader over a scratch book folder; the view records what the state asks of the screen.
struct ReaderFixture {
    QTemporaryDir support;
    FakeClock clock;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    std::shared_ptr<FakeReadingPlaceServices> services = std::make_shared<FakeReadingPlaceServices>();
    QStringList errors;
    int pops = 0;
    bool rightToLeft = false;
    std::unique_ptr<WordViewerState> state;

    explicit ReaderFixture(const QByteArray &document = R"([{"type":"paragraph","index":0,"text":"Сәлем"}])")
    {
        if (!document.isEmpty()) {
            QDir().mkpath(support.path() + u"/books/b1/segments"_s);
            QFile file(support.path() + u"/books/b1/segments/book_segments.json"_s);
            file.open(QIODevice::WriteOnly);
            file.write(document);
        }
        BookModel book;
        book.id = u"b1"_s;
        const QString root = support.path();
        state = std::make_unique<WordViewerState>(book,
            WordViewerState::Dependencies {clock, store, services, nullptr,
                {[root](QString id) -> QCoro::Task<std::optional<QString>> { co_return root + u"/books/"_s + id; },
                    [](QString) -> QCoro::Task<> {
                        throw UserError(u"Желі жоқ"_s);
                        co_return;
                    },
                    [](QString, bool) -> QCoro::Task<> { co_return; },
                    [](QString, QString) -> QCoro::Task<> { co_return; }},
                {}, [] { return QCoroTaskOf(std::optional<QString>(u"u1"_s)); },
                [] { return std::optional<QString>(u"u1"_s); }, {}});
        state->setView({[] {}, [this](QString text) { errors.append(text); }, [](QString) {}, [] { return true; },
            [this] { ++pops; }, [this] { return rightToLeft; }, [] { return 400.0; }});
    }

    static QCoro::Task<std::optional<QString>> QCoroTaskOf(std::optional<QString> value) { co_return value; }

    // Lets the loader's worker and queued saves finish.
    static QCoro::Task<> settle() { co_return; }

    int saves() const { return int(services->continueReading.size()); }
};

} // namespace

TEST(WordViewerState, AFailedDownloadLeavesAnEmptyBookAndTheRedBar)
{
    ReaderFixture fixture(QByteArray {});
    runTask(fixture.clock, fixture.state->loadBookContent());
    EXPECT_TRUE(fixture.state->segments().isEmpty());
    EXPECT_FALSE(fixture.state->isLoading());
    EXPECT_EQ(fixture.errors, QStringList {u"Кітапты оқуда қателік: Желі жоқ"_s});
}

TEST(WordViewerState, TheBackArrowSavesOnceAndDisposalSavesAgain)
{
    ReaderFixture fixture;
    fixture.state->start(); // the owner of the reading history, whose continue-reading list counts the saves
    runTask(fixture.clock, fixture.state->loadBookContent());
    fixture.clock.advance(3s); // no scroll view: the restore gives up after its retries
    ASSERT_TRUE(fixture.state->isContentLoaded());
    const int before = fixture.saves();

    runTask(fixture.clock, fixture.state->handleExitRequest());
    EXPECT_EQ(fixture.pops, 1);
    EXPECT_EQ(fixture.saves(), before + 1);
    fixture.state->onPopAttempt(true); // the exit saved already
    fixture.clock.advance(0ms);
    EXPECT_EQ(fixture.saves(), before + 1);

    fixture.state->dispose();
    fixture.clock.advance(0ms);
    EXPECT_EQ(fixture.saves(), before + 2);
}

TEST(WordViewerState, GoingToTheBackgroundSavesAndAResumeStartsAFreshSession)
{
    ReaderFixture fixture;
    runTask(fixture.clock, fixture.state->loadBookContent());
    fixture.clock.advance(40s);
    fixture.state->setInFront(false);
    fixture.clock.advance(0ms);
    EXPECT_EQ(fixture.store->getDouble(u"scroll_position_b1"_s), 0.0);
    EXPECT_FALSE(fixture.state->session().isTimerArmed());
    fixture.state->setInFront(true);
    EXPECT_EQ(fixture.state->session().elapsedSeconds(), 0);
    EXPECT_TRUE(fixture.state->session().isTimerArmed());
}

TEST(WordViewerState, AnEdgeSwipeLeavesButNeverWithTwoFingers)
{
    ReaderFixture fixture;
    runTask(fixture.clock, fixture.state->loadBookContent());
    fixture.clock.advance(0ms);

    fixture.state->handlePointerDown(1, {390, 300});
    fixture.state->handlePointerDown(2, {200, 300});
    fixture.clock.advance(100ms);
    fixture.state->handlePointerUp(2, {200, 300});
    fixture.state->handlePointerUp(1, {290, 300});
    fixture.clock.advance(0ms);
    EXPECT_EQ(fixture.pops, 0);

    fixture.state->handlePointerDown(3, {390, 300});
    fixture.clock.advance(200ms);
    fixture.state->handlePointerUp(3, {290, 310});
    fixture.clock.advance(0ms);
    runTask(fixture.clock, ReaderFixture::settle());
    EXPECT_EQ(fixture.pops, 1);
}

TEST(WordViewerState, TheNarrationHighlightIsFollowedOnlyWhilePlaying)
{
    ReaderFixture fixture(R"([{"type":"paragraph","index":0,"text":"a"},{"type":"paragraph","index":3,"text":"b"}])");
    runTask(fixture.clock, fixture.state->loadBookContent());
    FakeReaderScroll scroll;
    scroll.now = {0, 5000, 800};
    fixture.state->place().setScrollPort(&scroll);
    fixture.state->onNarrationHighlight(4);
    EXPECT_TRUE(scroll.animations.isEmpty());
    fixture.state->setNarrationPlaying(true);
    fixture.state->onNarrationHighlight(4);
    EXPECT_EQ(scroll.animations.size(), 1);
    fixture.state->place().setScrollPort(nullptr);
}
