/*
 * These tests drive a real WordViewerState and the ReaderTtsController inside it, with the speech
 * engine, the narration, the scroll list and the clock faked around them. A test reports playback
 * through TtsCalls, which the fakes share; the controller's listener reacts, and advancing the
 * fake clock runs whatever it deferred. The outcome is then read from the key-value store, the
 * reader's place, the page-turn engine or the calls that the scroll port and the view recorded.
 * TtsFixture has to finish loading the book before any of this, so its constructor writes the
 * document, starts the reader and waits.
 */
#include "app/controllers/reader/page_turn_engine.h"
#include "app/controllers/reader/reader_scroll_port.h"
#include "app/controllers/reader/reader_tts_controller.h"
#include "app/controllers/reader/word_viewer_state.h"
#include "app/services/reader/reader_editing_state.h"
#include "app/services/reader/reader_narration.h"
#include "app/services/reader/reader_read_aloud.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/fake_audio_player.h"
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

// Every call the fakes saw, in order, kept beyond their disposal.
struct TtsCalls {
    QStringList log;
    ZelmoraTtsReaderState state;
    // The one listener of the book's reader. It is empty until onChanged is called and again once
    // that subscription ends, so notify has to test it before calling.
    std::function<void()> changed;
    QList<ZelmoraTtsBookSegment> segments;
    // Stays unset until a reading is requested, which keeps a start at segment 0 distinct from no
    // start.
    std::optional<int> start;

    // Updates the state before calling the listener, because the listener gets no arguments and
    // has to read the new values through state(). Each report also resets completedNaturally
    // unless the caller passes true, so an earlier natural end does not leak into the next report.
    void notify(ZelmoraTtsPlaybackPhase phase, std::optional<int> position, bool completed = false)
    {
        state.phase = phase;
        state.activeSegmentPosition = position;
        state.completedNaturally = completed;
        if (changed)
            changed();
    }
};

class RecordingReadAloud : public ReaderReadAloud {
public:
    explicit RecordingReadAloud(TtsCalls &calls)
        : m_calls(calls)
    {
    }
    Subscription onChanged(std::function<void()> listener) override
    {
        m_calls.changed = std::move(listener);
        // The closure reaches m_calls through this, so the subscription has to end while this
        // object still exists.
        return Subscription([this] { m_calls.changed = nullptr; });
    }
    const ZelmoraTtsReaderState &state() const override { return m_calls.state; }
    // Turns the phase to idle without calling the listener. A test that wants the controller to
    // hear of a stop has to send notify itself.
    QCoro::Task<> stop() override
    {
        m_calls.log << u"stop"_s;
        m_calls.state.phase = ZelmoraTtsPlaybackPhase::idle;
        co_return;
    }
    void dispose() override { m_calls.log << u"dispose"_s; }
    // Records the request but leaves the phase alone, unlike startReading, which sets it to
    // playing.
    QCoro::Task<> startOrToggle(QList<ZelmoraTtsBookSegment> segments, int start) override
    {
        m_calls.log << u"startOrToggle"_s;
        m_calls.segments = segments;
        m_calls.start = start;
        co_return;
    }
    QCoro::Task<> startReading(QList<ZelmoraTtsBookSegment> segments, int start) override
    {
        m_calls.log << u"startReading"_s;
        m_calls.segments = segments;
        m_calls.start = start;
        // The demo dialog test depends on this: it checks that the reader is active right after
        // startReading.
        m_calls.state.phase = ZelmoraTtsPlaybackPhase::playing;
        co_return;
    }

private:
    TtsCalls &m_calls;
};

class RecordingNarration : public ReaderNarration {
public:
    explicit RecordingNarration(TtsCalls &calls)
        : m_calls(calls)
    {
    }
    // Hands back an empty subscription and drops the listener, so this narration never reports
    // that it is playing. Tests set that flag on the reader state directly.
    Subscription onPlayingState(std::function<void(bool)>) override { return {}; }
    Subscription onHighlight(std::function<void(std::optional<qint64>)>) override { return {}; }
    QCoro::Task<> handleTextTap() override { co_return; }
    QCoro::Task<> togglePlayback() override
    {
        // Goes into the same log as the read-aloud calls, so a test can check the order between
        // the two players.
        m_calls.log << u"narrationToggle"_s;
        co_return;
    }
    QCoro::Task<> dispose() override { co_return; }

private:
    TtsCalls &m_calls;
};

class TtsScrollPort : public ReaderScrollPort {
public:
    ReaderScrollMetrics now {0, 20000, 800};
    bool laidOut = true;
    QList<double> animations;
    // Returns nothing while laidOut is false, which is how a list that has not been laid out yet
    // looks to the controller.
    std::optional<ReaderScrollMetrics> metrics() const override
    {
        return laidOut ? std::optional<ReaderScrollMetrics>(now) : std::nullopt;
    }
    void jumpTo(double offset) override { now.pixels = offset; }
    // Only records the target. Unlike jumpTo it leaves now.pixels where it was, so an animated
    // scroll does not change the metrics seen later.
    void animateTo(double offset, std::chrono::milliseconds) override { animations.append(offset); }
};

// The scroll list's boxes, scripted; the calls that bring a segment into view are recorded.
class TtsViewStandIn : public ReaderTtsView {
public:
    struct Ensure {
        int position;
        std::chrono::milliseconds duration;
    };
    QList<SegmentBox> boxes;
    QList<Ensure> ensures;
    double screenHeight() const override { return 900; }
    // The top inset of 20 enters the start position test, where the reading band begins at 20 + 64
    // = 84.
    QMarginsF safeInsets() const override { return {0, 20, 0, 10}; }
    QList<SegmentBox> laidOutSegments() const override { return boxes; }
    // Records the attempt even when it fails; the result only says whether the position has a box.
    // A test that reads ensures therefore counts requests, not successful scrolls.
    bool ensureSegmentVisible(int position, double, std::chrono::milliseconds duration, Curve) override
    {
        ensures.append({position, duration});
        return std::any_of(
            boxes.begin(), boxes.end(), [position](const SegmentBox &box) { return box.position == position; });
    }
};

// Builds a JSON array of equal paragraphs whose index is their place in the array. For example,
// paragraphs(2, 3) gives two paragraphs with indexes 0 and 1, each with the text "aaa". The
// default length makes 40 of them fill more than five pages, while tests that ignore layout pass
// 20.
QByteArray paragraphs(int count, int length = 400)
{
    QByteArray book = "[";
    for (int i = 0; i < count; ++i)
        book += (i ? "," : "") + QByteArray(R"({"type":"paragraph","index":)") + QByteArray::number(i) + R"(,"text":")"
            + QByteArray(length, 'a') + "\"}";
    return book + "]";
}

// A started reader over a scratch book, with recording read-aloud and narration and a scripted scroll view.
struct TtsFixture {
    QTemporaryDir support;
    FakeClock clock;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    TtsCalls calls;
    TtsScrollPort port;
    TtsViewStandIn view;
    // The signed-in user the store answers with.
    std::optional<QString> owner;
    // Declared last so that it is destroyed first, while the clock, the calls, the port and the
    // view that it refers to still exist.
    std::unique_ptr<WordViewerState> state;

    explicit TtsFixture(const QByteArray &document, bool pageMode = false)
    {
        // The file has to exist before start(), and its folder must match what bookDirectory below
        // builds from the id: the root, then books, then b1. The download hooks do nothing, so no
        // other source could supply the book.
        QDir().mkpath(support.path() + u"/books/b1/segments"_s);
        QFile file(support.path() + u"/books/b1/segments/book_segments.json"_s);
        file.open(QIODevice::WriteOnly);
        file.write(document);
        file.close();
        // Written before the reader state is built, so the mode is already in the store whenever
        // the reader looks it up.
        if (pageMode)
            store->setBool(u"book_page_turn_mode_b1"_s, true);
        BookModel book;
        book.id = u"b1"_s;
        const QString root = support.path();
        WordViewerState::Dependencies dependencies {.clock = clock,
            .store = store,
            .services = std::make_shared<FakeReadingPlaceServices>(),
            .editing = std::make_shared<ReaderEditingState>(),
            .content = {.bookDirectory
                = [root](QString id) -> QCoro::Task<std::optional<QString>> { co_return root + u"/books/"_s + id; },
                .downloadBook = [](BookModel) -> QCoro::Task<> { co_return; },
                .updateDownloadStatus = [](QString, bool) -> QCoro::Task<> { co_return; },
                .recordDownloaded = [](QString, QString) -> QCoro::Task<> { co_return; }},
            .loadOwnerId = [this] { return ownerNow(owner); },
            .currentOwnerId = [] { return std::optional<QString>(); },
            .typography = {}};
        // Both factories hand out fakes bound to the fixture's calls, so the log and the state
        // outlive whichever player the reader creates or drops.
        dependencies.makeNarration = [this](QString) { return std::make_unique<RecordingNarration>(calls); };
        dependencies.makeReadAloud = [this](QString) { return std::make_unique<RecordingReadAloud>(calls); };
        state = std::make_unique<WordViewerState>(book, std::move(dependencies));
        state->setView({.changed = [] {},
            .showError = [](QString) {},
            .showNotice = [](QString) {},
            .canPop = [] { return true; },
            .pop = [] {},
            .rightToLeft = [] { return false; },
            .screenWidth = [] { return 400.0; }});
        // Only the view is given here. A test that needs the login or demo hooks builds its own
        // Screen and sets it again, including the view.
        state->tts().setScreen({&view});
        state->start();
        runTask(clock, untilLoaded(clock, *state));
        // Lets delayed work left over from opening the book run out, so that it cannot land in the
        // middle of a test.
        clock.advance(3s);
        // Attached after the wait, so the port holds no jumps or animations from the opening
        // itself.
        state->place().setScrollPort(&port);
        // Tests in page mode index pages() straight away, so the pages have to be worked out
        // before the constructor returns.
        if (pageMode)
            state->ensurePagination(900, 800);
    }

    ~TtsFixture() { state->place().setScrollPort(nullptr); }

    // Takes the user by value, so the coroutine keeps its own copy in its frame. A test that
    // changes owner later affects only the lookups that follow.
    static QCoro::Task<std::optional<QString>> ownerNow(std::optional<QString> owner) { co_return owner; }
    // Polls in steps of one millisecond on the fake clock, because start() returns nothing that
    // could be awaited for the end of loading.
    static QCoro::Task<> untilLoaded(Clock &clock, const WordViewerState &state)
    {
        while (state.isLoading()) {
            QCoro::Task<> pause = clock.delay(1ms);
            co_await std::move(pause);
        }
    }

    ReaderTtsController &tts() { return state->tts(); }
    const QList<QList<int>> &pages() { return state->place().bookPages(); }
    // The engine reports a segment, and the frame after it passes.
    void speak(int position)
    {
        calls.notify(ZelmoraTtsPlaybackPhase::playing, position);
        // Runs what is due at the current moment without moving time on. Tests that call notify
        // alone leave the follow pending, and then drop it with cancelPendingFollow to try another
        // path.
        clock.advance(0ms);
    }
};

// A page-turn engine over the fixture's pages, attached to the reader's controller.
struct AttachedTurner {
    std::unique_ptr<PageTurnEngine> engine;

    // Reading starts afresh on each, so that the first report is a new segment.
    AttachedTurner(TtsFixture &fixture, int index)
    {
        // Two blocks of the page-turn test speak the first segment of page 2 in a row. Without the
        // idle report between them, the second would count as a repeat and no turn would start.
        fixture.calls.notify(ZelmoraTtsPlaybackPhase::idle, std::nullopt);
        // Set to the same index that the engine starts on, so the reader and the engine agree on
        // the page before the first turn.
        fixture.state->place().setCurrentBookPage(index);
        PageTurnEngine::Inputs inputs;
        inputs.pageCount = int(fixture.pages().size());
        inputs.initialIndex = index;
        inputs.controller = &fixture.state->pageTurnController();
        PageTurnEngine::Hooks hooks;
        // Gives a blank page scaled by the ratio, 800 by 1200 at a ratio of 2, in the same
        // proportions as the view size set below.
        hooks.capture = [](PageSlot, double ratio) {
            QImage image(QSize(400 * ratio, 600 * ratio), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            return image;
        };
        engine = std::make_unique<PageTurnEngine>(
            fixture.clock, FakeAudioPlayer::factory(std::make_shared<FakeAudioPlayer::Log>()), inputs, hooks);
        engine->setViewSize({400, 600});
    }
};

} // namespace

TEST(ReaderTtsController, TheStoredSpokenSegmentFollowsTheEngine)
{
    TtsFixture fixture(paragraphs(12, 20));
    const QString key = u"book_tts_segment_b1"_s;
    fixture.speak(3);
    EXPECT_EQ(fixture.store->getInt(key), 3);

    // Taken after the first write, so it is the baseline for both the repeated report and the
    // pause that follow.
    const int writes = fixture.store->writes;
    fixture.speak(3);
    fixture.calls.notify(ZelmoraTtsPlaybackPhase::paused, 3);
    EXPECT_EQ(fixture.store->writes, writes) << "the same segment again writes nothing";

    // A stop keeps the stored segment; a natural end removes it.
    fixture.calls.notify(ZelmoraTtsPlaybackPhase::idle, std::nullopt);
    EXPECT_EQ(fixture.store->getInt(key), 3);
    // The phase is idle already, so the completed flag is the only thing that sets this report
    // apart from the stop before it.
    fixture.calls.notify(ZelmoraTtsPlaybackPhase::idle, std::nullopt, true);
    EXPECT_FALSE(fixture.store->getInt(key));
    EXPECT_FALSE(fixture.state->place().ttsSavedSegmentPosition());

    // Puts the key back first; otherwise its absence after the negative position would prove
    // nothing.
    fixture.speak(5);
    runTask(fixture.clock, fixture.state->place().persistTtsSegmentPosition(-2));
    EXPECT_FALSE(fixture.store->getInt(key)) << "a negative position removes the key";
}

TEST(ReaderTtsController, PageModeTurnsToANeighbourAndJumpsFurther)
{
    TtsFixture fixture(paragraphs(40), true);
    // The blocks below index pages up to 3 without a check of their own, so a book that paginates
    // into too few pages has to end the test here.
    ASSERT_GT(fixture.pages().size(), 5);
    const auto firstOf = [&fixture](int page) { return fixture.pages()[page].first(); };

    {
        SCOPED_TRACE("next page: a curl");
        AttachedTurner turner(fixture, 1);
        fixture.speak(firstOf(2));
        EXPECT_TRUE(turner.engine->isBusyTurning());
        EXPECT_EQ(fixture.state->place().currentBookPage(), 1) << "the turn commits the page when it ends";
    }
    {
        SCOPED_TRACE("previous page: a curl back");
        AttachedTurner turner(fixture, 3);
        fixture.speak(firstOf(2));
        EXPECT_TRUE(turner.engine->isBusyTurning());
        EXPECT_EQ(fixture.state->place().currentBookPage(), 3);
    }
    {
        SCOPED_TRACE("two pages on: a jump");
        AttachedTurner turner(fixture, 1);
        fixture.speak(firstOf(3));
        EXPECT_FALSE(turner.engine->isBusyTurning());
        EXPECT_EQ(fixture.state->place().currentBookPage(), 3);
    }
    {
        SCOPED_TRACE("the next page while a turn runs: a jump");
        AttachedTurner turner(fixture, 1);
        // The turn is under way but the current page is still 1, since the page is committed only
        // when the turn ends. The follow therefore finds a busy engine and cannot start a second
        // curl.
        ASSERT_TRUE(fixture.state->pageTurnController().nextPage());
        // The second segment of page 2, so the test needs that page to hold at least two segments.
        // It shows that the page is found from any segment on it, not just from its first.
        fixture.speak(firstOf(2) + 1);
        EXPECT_EQ(fixture.state->place().currentBookPage(), 2);
    }
}

TEST(ReaderTtsController, ScrollModeJumpsByEstimateAndAlignsLaterUnlessReadingMovedOn)
{
    const struct {
        const char *name;
        // Runs between the estimated jump and the later alignment, the gap in which the reading
        // can move on or stop.
        std::function<void(TtsFixture &)> meanwhile;
        bool aligned;
    } rows[] = {
        {"stillOnIt", [](TtsFixture &) {}, true},
        {"movedOn", [](TtsFixture &f) { f.speak(31); }, false},
        {"stopped", [](TtsFixture &f) { f.calls.notify(ZelmoraTtsPlaybackPhase::idle, std::nullopt); }, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TtsFixture fixture(paragraphs(40));
        fixture.view.boxes = {{0, 40, 300}, {1, 300, 700}};
        fixture.speak(1);
        ASSERT_EQ(fixture.view.ensures.size(), 1);
        EXPECT_EQ(fixture.view.ensures[0].duration, 420ms) << "a segment on screen scrolls at once";
        EXPECT_TRUE(fixture.port.animations.isEmpty());

        // Segment 30 has no box, so there is nothing to scroll to precisely and the controller has
        // to animate to an estimated offset.
        fixture.speak(30);
        EXPECT_EQ(fixture.port.animations.size(), 1) << "the estimated jump";
        row.meanwhile(fixture);
        // Drops the earlier requests, so that only those made during the next 450 ms are judged.
        fixture.view.ensures.clear();
        fixture.view.boxes.append({30, 100, 400}); // laid out by the jump
        fixture.clock.advance(450ms);
        // Looks for position 30 and a duration of 300 ms together. In the movedOn row segment 31
        // may get an alignment of its own, and that must not count as one for segment 30.
        const bool aligned = std::any_of(fixture.view.ensures.begin(), fixture.view.ensures.end(),
            [](const auto &ensure) { return ensure.position == 30 && ensure.duration == 300ms; });
        EXPECT_EQ(aligned, row.aligned);
    }
}

TEST(ReaderTtsController, ReadableSegmentsSkipPicturesTablesAndEmptyTextAndMarkTheBreaks)
{
    TtsFixture fixture(R"([{"type":"image","index":0,"url":"https://x.kz/p.png"},
        {"type":"paragraph","index":1,"text":"Бірінші."},
        {"type":"heading","index":2,"text":"Тарау"},
        {"type":"table","index":3,"text":"a|b"},
        {"type":"paragraph","index":4,"text":"Екінші."},
        {"type":"paragraph","index":5,"text":"# Тақырып"},
        {"type":"paragraph","index":6,"text":"   "},
        {"type":"paragraph","index":7,"sentences":[{"text":"Бір."},{"text":"Екі."}]}])");
    // Eight segments go in and five come out: the image at 0, the table at 3 and the blank text at
    // 6 are dropped. A drop between two spoken segments marks the next one as after a break, which
    // gives 4 and 7 their mark, while 1 has nothing spoken before it.
    const QList<ZelmoraTtsBookSegment> readable = fixture.tts().collectReadableSegments();
    const struct {
        int position;
        bool heading;
        bool paragraph;
        bool afterBreak;
        const char *why;
    } rows[] = {
        {1, false, true, false, "an opening picture makes no break"},
        {2, true, false, false, "a heading"},
        {4, false, true, true, "a paragraph after a table"},
        {5, true, false, false, "text starting with # is a heading, not a paragraph"},
        {7, false, true, true, "an empty segment is skipped like a picture"},
    };
    ASSERT_EQ(readable.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].why);
        EXPECT_EQ(readable[i].position, rows[i].position);
        // Each segment's index in the document equals its place in the array, so one expected
        // number serves for both fields.
        EXPECT_EQ(readable[i].highlightIndex, rows[i].position);
        EXPECT_EQ(readable[i].isHeading, rows[i].heading);
        EXPECT_EQ(readable[i].isParagraph, rows[i].paragraph);
        EXPECT_EQ(readable[i].afterBreak, rows[i].afterBreak);
    }
    // The 4 is a place in the readable list; in the book this segment is at position 7.
    EXPECT_EQ(readable[4].text, u"Бір.\nЕкі."_s) << "sentences on lines of their own";
}

TEST(ReaderTtsController, TheStartPositionFollowsItsRulesInOrder)
{
    {
        SCOPED_TRACE("page mode: the remembered position on another page starts the page on screen");
        TtsFixture fixture(paragraphs(40), true);
        // Remembers a segment on page 5. The next two checks then change only the page on screen,
        // so it decides whether the remembered position is used.
        runTask(fixture.clock, fixture.state->place().persistTtsSegmentPosition(fixture.pages()[5].first()));
        fixture.state->place().setCurrentBookPage(2);
        EXPECT_EQ(fixture.tts().resolveStartSegmentPosition(), fixture.pages()[2].first());
        fixture.state->place().setCurrentBookPage(5);
        EXPECT_EQ(fixture.tts().resolveStartSegmentPosition(), fixture.pages()[5].first());
        fixture.speak(fixture.pages()[7].first());
        EXPECT_EQ(fixture.tts().resolveStartSegmentPosition(), fixture.pages()[7].first()) << "reading wins";
    }
    {
        SCOPED_TRACE("scroll mode");
        TtsFixture fixture(paragraphs(40));
        fixture.port.now.pixels = 8;
        EXPECT_EQ(fixture.tts().resolveStartSegmentPosition(), 0) << "the top with nothing laid out";
        fixture.port.now.pixels = 5000;
        const int estimated = fixture.tts().resolveStartSegmentPosition();
        EXPECT_GT(estimated, 0);
        // Nothing is laid out, so the start comes from the estimate. The segment after the chosen
        // one must begin at 5000 or later, which shows that the chosen one does not already lie
        // wholly above the screen.
        EXPECT_GE(
            fixture.state->place().estimateScrollOffsetForPosition(fixture.state->segments(), estimated + 1), 5000);
        // The band starts at 20 + 64: a box ending above it does not count; the topmost of the rest wins.
        fixture.view.boxes = {{10, -300, 80}, {12, 300, 600}, {11, 90, 300}};
        // The band starts at 84. Segment 10 ends at 80 and is out; of the other two, 11 begins at
        // 90 and 12 at 300, so 11 wins although 12 comes first in the list.
        EXPECT_EQ(fixture.tts().resolveStartSegmentPosition(), 11);
        // Segment 12 lies in the band from 300 to 600, so being remembered lets it beat segment 11
        // above it.
        runTask(fixture.clock, fixture.state->place().persistTtsSegmentPosition(12));
        EXPECT_EQ(fixture.tts().resolveStartSegmentPosition(), 12) << "the remembered segment on screen";
    }
}

TEST(ReaderTtsController, TheOrbTapSilencesTheNarrationFirstAndSignInStartsReading)
{
    TtsFixture fixture(paragraphs(3, 20));
    // Set by hand, as the fake narration never reports it. With the flag on, the tap has to toggle
    // the narration before it starts the read-aloud.
    fixture.state->setNarrationPlaying(true);
    runTask(fixture.clock, fixture.tts().handlePlayerButtonTap());
    EXPECT_EQ(fixture.calls.log, (QStringList {u"narrationToggle"_s, u"startOrToggle"_s}));
    EXPECT_EQ(fixture.calls.segments.size(), 3);
    EXPECT_EQ(fixture.calls.start, 0);

    fixture.calls.log.clear();
    int logins = 0;
    ReaderTtsController::Screen screen {&fixture.view};
    // Changes the fixture's owner as a real login would, so the user lookup that follows the login
    // answers u7 instead of nobody.
    screen.openLogin = [&logins, &fixture]() -> QCoro::Task<> {
        ++logins;
        fixture.owner = u"u7"_s; // signed in
        co_return;
    };
    fixture.tts().setScreen(screen);
    // Without a port or any boxes the screen offers no start position, so the expected start of 2
    // can only come from the remembered segment.
    fixture.state->place().setScrollPort(nullptr);
    runTask(fixture.clock, fixture.state->place().persistTtsSegmentPosition(2));
    runTask(fixture.clock, fixture.tts().openLoginForTts());
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(fixture.state->currentUser(), u"u7"_s) << "the user is read again";
    EXPECT_EQ(fixture.calls.log, QStringList {u"startReading"_s});
    EXPECT_EQ(fixture.calls.start, 2);
}

TEST(ReaderTtsController, OrbAndDockPlacesAreClampedAndStored)
{
    TtsFixture fixture(paragraphs(1, 20));
    // Places are fractions from 0 to 1, each axis clamped on its own: 1.4 becomes 1 and -0.2
    // becomes 0, both in the store and in memory.
    runTask(fixture.clock, fixture.tts().saveOrbPosition({1.4, -0.2}));
    EXPECT_EQ(fixture.store->getDouble(u"word_viewer_tts_orb_x"_s), 1.0);
    EXPECT_EQ(fixture.store->getDouble(u"word_viewer_tts_orb_y"_s), 0.0);
    EXPECT_EQ(fixture.state->place().ttsOrbPosition(), QPointF(1, 0));
    runTask(fixture.clock, fixture.tts().saveDockPosition({0.25, 0.5}));
    EXPECT_EQ(fixture.store->getDouble(u"word_viewer_tts_dock_x"_s), 0.25);
    EXPECT_EQ(fixture.store->getDouble(u"word_viewer_tts_dock_y"_s), 0.5);

    fixture.store->refuseWrites = true;
    runTask(fixture.clock, fixture.tts().saveOrbPosition({0.5, 0.5}));
    EXPECT_EQ(fixture.state->place().ttsOrbPosition(), QPointF(0.5, 0.5)) << "a refused write keeps the new place";
}

TEST(ReaderTtsController, TheIntonationDemoStopsTheBookAndAlwaysReleasesItsOwnReader)
{
    for (const bool dialogFails : {false, true}) {
        SCOPED_TRACE(dialogFails ? "the dialog failed" : "closed while speaking");
        TtsFixture fixture(paragraphs(1, 20));
        // A separate record for the demo reader, so its calls cannot be mistaken for those of the
        // book's reader.
        TtsCalls demo;
        QString voice;
        std::chrono::milliseconds pause {};
        ReaderTtsController::Screen screen {&fixture.view};
        screen.makeDemoReader = [&](QString name, std::chrono::milliseconds gap) -> std::unique_ptr<ReaderReadAloud> {
            voice = name;
            pause = gap;
            return std::make_unique<RecordingReadAloud>(demo);
        };
        screen.showDemoDialog = [&demo, dialogFails](ReaderReadAloud &reader) -> QCoro::Task<> {
            TtsCalls *calls = &demo;
            const bool fails = dialogFails; // the closure may be gone after the wait
            QCoro::Task<> reading = reader.startReading(ReaderTtsController::demoSegments(), 0);
            co_await std::move(reading);
            EXPECT_TRUE(calls->state.isActive());
            // Throws after the reading has begun, so the failing row also leaves an active reader
            // behind that has to be released.
            if (fails)
                throw UserError(u"dialog"_s);
        };
        fixture.tts().setScreen(screen);
        // Set directly, without a report: the controller has to find the book playing by asking
        // the reader for its state.
        fixture.calls.state.phase = ZelmoraTtsPlaybackPhase::playing;
        bool threw = false;
        try {
            runTask(fixture.clock, fixture.tts().listenToTtsPunctuation(u"F2"_s));
        } catch (const UserError &) {
            threw = true;
        }
        EXPECT_EQ(threw, dialogFails);
        EXPECT_EQ(fixture.calls.log, QStringList {u"stop"_s}) << "the book's reader stops first";
        EXPECT_EQ(voice, u"F2"_s);
        EXPECT_EQ(pause, 550ms);
        // The same three calls are expected in both rows, so the stop and the disposal have to
        // happen even when the dialog's exception passes through to the caller.
        EXPECT_EQ(demo.log, (QStringList {u"startReading"_s, u"stop"_s, u"dispose"_s}));
        ASSERT_EQ(demo.segments.size(), 3);
        EXPECT_EQ(demo.segments[1].text, u"Сен келдің?"_s);
        EXPECT_EQ(demo.segments[1].position, 1);
    }
}

TEST(ReaderTtsController, ASwitchToPageModeWhileReadingTurnsToTheSpokenPage)
{
    TtsFixture fixture(paragraphs(40), true);
    AttachedTurner turner(fixture, 0);
    const int spoken = fixture.pages()[4].first();
    fixture.calls.notify(ZelmoraTtsPlaybackPhase::playing, spoken);
    // Drops the follow that the report has just scheduled. The page change below can then come
    // only from followSpokenPageAfterSwitch.
    fixture.tts().cancelPendingFollow();
    EXPECT_EQ(fixture.tts().activeSpokenPosition(), spoken);
    EXPECT_TRUE(fixture.tts().followSpokenPageAfterSwitch());
    EXPECT_EQ(fixture.state->place().currentBookPage(), 4);
    EXPECT_FALSE(turner.engine->isBusyTurning()) << "no curl after a switch";

    fixture.calls.notify(ZelmoraTtsPlaybackPhase::idle, std::nullopt);
    EXPECT_FALSE(fixture.tts().activeSpokenPosition());
    // With nothing spoken there is no page to go to, and the call says so by returning false.
    EXPECT_FALSE(fixture.tts().followSpokenPageAfterSwitch());
}

TEST(ReaderTtsController, ASwitchToScrollModeWhileReadingScrollsToTheSpokenSegmentOnceTheListIsLaidOut)
{
    const struct {
        const char *name;
        // Counts from zero, so 2 means the third frame.
        int framesUntilLaidOut; // -1: never
        bool pageModeAgain;
        bool scrolled;
    } rows[] = {
        {"laidOutOnTheThirdFrame", 2, false, true},
        {"neverLaidOut", -1, false, false},
        {"backToPageMode", 0, true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TtsFixture fixture(paragraphs(40));
        fixture.view.boxes = {{12, 100, 400}};
        fixture.calls.notify(ZelmoraTtsPlaybackPhase::playing, 12);
        fixture.tts().cancelPendingFollow();
        fixture.port.laidOut = false;
        // Set before the sync call. In the backToPageMode row the list is laid out on the very
        // first frame, so the page mode alone is what keeps the scroll from happening.
        fixture.state->place().setBookPageTurnMode(row.pageModeAgain);
        // Tracking is suppressed from this call until the attempt ends, so scrolling to the spoken
        // segment is not taken for the user's own reading position.
        fixture.tts().syncScrollToSpokenSegmentAfterSwitch(12);
        EXPECT_TRUE(fixture.state->place().suppressScrollTracking());
        // Eight frames are enough for the row that is never laid out to give up, which it must do
        // for the suppression to be cleared.
        for (int frame = 0; frame < 8; ++frame) {
            // The list is laid out on that single frame and not after it, so the controller has to
            // look on every frame to catch it.
            fixture.port.laidOut = frame == row.framesUntilLaidOut;
            fixture.clock.advance(ReaderTtsController::kFrame);
        }
        EXPECT_FALSE(fixture.state->place().suppressScrollTracking()) << "cleared on every way out";
        const bool scrolled = !fixture.view.ensures.isEmpty() && fixture.view.ensures.last().position == 12;
        EXPECT_EQ(scrolled, row.scrolled);
    }
}
