/*
 * Follows the reader state through its life: loading, starting, input from fingers and keys,
 * narration and read-aloud, editing, leaving, and disposal. ReaderFixture writes the given
 * document to a temporary folder and hands the state fakes whose counters a test can read and
 * whose answers it can script. Some tests only load the content, while those that need the owner,
 * the bookmarks or the audio listeners go through startAndSettle. Events and saves are delivered
 * on turns of the fake clock, so a check usually follows an advance or a finished task. The logs
 * belong to the fixture because they are read after the state has disposed of its audio objects.
 */
#include "app/controllers/reader/book_page_turn_controller.h"
#include "app/controllers/reader/page_turn_engine.h"
#include "app/controllers/reader/word_viewer_state.h"
#include "app/services/downloads/image_downloader.h"
#include "app/services/reader/reader_editing_state.h"
#include "app/services/reader/reader_narration.h"
#include "app/services/reader/reader_read_aloud.h"
#include "app/services/reader/reader_zaze_memo.h"
#include "app/utils/async/broadcast_stream.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_reading_place_services.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"
#include "tests/support/session_stand_in.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// What the fake narration and read-aloud were asked, kept by the fixture beyond their disposal.
struct AudioLog {
    BroadcastStream<bool> playing;
    BroadcastStream<std::optional<qint64>> highlights;
    int textTaps = 0;
    int toggles = 0;
    int narrationDisposals = 0;
    // Held while the state is subscribed. A test calls it to announce a change and finds it empty
    // once the subscription has been released.
    std::function<void()> readAloudChanged;
    // A test fills this first and calls readAloudChanged second, since the listener reads the
    // state when it is told of a change.
    ZelmoraTtsReaderState readAloudState;
    int stops = 0;
    int readAloudDisposals = 0;
};

// Turns the streams of the log into the state's narration events and counts the calls coming back.
// It only refers to the log, which therefore has to outlive it.
class FakeNarration : public ReaderNarration {
public:
    explicit FakeNarration(AudioLog &log)
        : m_log(log)
    {
    }
    Subscription onPlayingState(std::function<void(bool)> listener) override
    {
        return m_log.playing.listen([listener](const bool &playing) { listener(playing); });
    }
    Subscription onHighlight(std::function<void(std::optional<qint64>)> listener) override
    {
        return m_log.highlights.listen(std::move(listener));
    }
    // A QCoro::Task runs as soon as it is called, so the tap is counted even when the caller does
    // not wait for it.
    QCoro::Task<> handleTextTap() override
    {
        ++m_log.textTaps;
        co_return;
    }
    QCoro::Task<> togglePlayback() override
    {
        ++m_log.toggles;
        co_return;
    }
    QCoro::Task<> dispose() override
    {
        ++m_log.narrationDisposals;
        co_return;
    }

private:
    AudioLog &m_log;
};

// Holds a single listener: a second subscription would replace the first. Changes are announced by
// the test through the log, not by this class.
class FakeReadAloud : public ReaderReadAloud {
public:
    explicit FakeReadAloud(AudioLog &log)
        : m_log(log)
    {
    }
    Subscription onChanged(std::function<void()> listener) override
    {
        m_log.readAloudChanged = std::move(listener);
        // Releasing the subscription empties the listener, which lets a test see that the state
        // has let go. The lambda reaches the log through this object, so the release has to come
        // before the engine is destroyed.
        return Subscription([this] { m_log.readAloudChanged = nullptr; });
    }
    const ZelmoraTtsReaderState &state() const override { return m_log.readAloudState; }
    QCoro::Task<> stop() override
    {
        ++m_log.stops;
        co_return;
    }
    void dispose() override { ++m_log.readAloudDisposals; }

private:
    AudioLog &m_log;
};

// The editing tools of an editor, scripted: what is pending, what the exit dialog answers, whether a submit works.
class FakeEditing : public ReaderEditingState {
public:
    // ReaderFixture switches this off, so a test about editing has to switch it on again.
    bool editor = true;
    bool submitting = false;
    bool pending = false;
    bool draft = false;
    bool bulkDelete = false;
    WordExitAction answer = WordExitAction::Save;
    bool submitWorks = true;
    int dialogs = 0;
    int draftSaves = 0;
    int submits = 0;
    int mediaDialogs = 0;
    int counterResets = 0;
    // True means the editing tools have used the tap, and the state must then leave the controls
    // alone.
    bool tapOpensDialog = false;

    bool canEdit() const override { return editor; }
    bool isSubmitting() const override { return submitting; }
    bool hasPendingChanges() const override { return pending; }
    bool hasUnsavedDraft() const override { return draft; }
    bool isBulkDeleteMode() const override { return bulkDelete; }
    bool registerTapForMediaDialog() override { return tapOpensDialog; }
    void resetMediaTapCounter() override { ++counterResets; }
    void openMediaInsertDialog() override { ++mediaDialogs; }
    QCoro::Task<WordExitAction> showExitSaveDialog() override
    {
        ++dialogs;
        co_return answer;
    }
    QCoro::Task<> saveEditingSegment() override
    {
        ++draftSaves;
        // A saved draft no longer holds the reader back on the next question.
        draft = false;
        co_return;
    }
    QCoro::Task<> submitChanges() override
    {
        ++submits;
        // A failed submit does not throw; the caller learns of it from the changes still pending.
        // A submit that works leaves none.
        pending = !submitWorks;
        co_return;
    }
};

// A reader over a scratch book folder; the view records what the state asks of the screen.
struct ReaderFixture {
    QTemporaryDir support;
    FakeClock clock;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    std::shared_ptr<FakeReadingPlaceServices> services = std::make_shared<FakeReadingPlaceServices>();
    std::shared_ptr<FakeEditing> editing = std::make_shared<FakeEditing>();
    AudioLog audio;
    BroadcastStream<int> revocations;
    QStringList errors;
    QStringList notices;
    int pops = 0;
    int rebuilds = 0;
    // Asked for through the view whenever it is needed. Setting it and then calling
    // onSettingsChanged plays a switch of script in the open reader.
    bool rightToLeft = false;
    // Declared last and so destroyed first, while the audio log, the streams and the clock it
    // refers to are still there.
    std::unique_ptr<WordViewerState> state;

    using ImageFilesMaker = std::function<std::shared_ptr<BookImageFiles>(QString bookId, QString bookDir)>;

    explicit ReaderFixture(const QByteArray &document = R"([{"type":"paragraph","index":0,"text":"Сәлем"}])",
        ImageFilesMaker makeImageFiles = {})
    {
        // An empty document writes no file at all, which sends the load on to the download below.
        if (!document.isEmpty()) {
            QDir().mkpath(support.path() + u"/books/b1/segments"_s);
            // Closed and written out at the end of this block, before the state can look for it.
            QFile file(support.path() + u"/books/b1/segments/book_segments.json"_s);
            file.open(QIODevice::WriteOnly);
            file.write(document);
        }
        BookModel book;
        book.id = u"b1"_s;
        const QString root = support.path();
        // The reader starts without editing rights, as the tests that do not deal with editing
        // expect.
        editing->editor = false;
        WordViewerState::Dependencies dependencies {.clock = clock,
            .store = store,
            .services = services,
            .editing = editing,
            .content = {.bookDirectory
                = [root](QString id) -> QCoro::Task<std::optional<QString>> { co_return root + u"/books/"_s + id; },
                .downloadBook = [](BookModel) -> QCoro::Task<> {
                    throw UserError(u"Желі жоқ"_s);
                    // Never reached, but it makes the lambda a coroutine: the error then comes out
                    // where the task is awaited instead of at the call itself.
                    co_return;
                },
                .updateDownloadStatus = [](QString, bool) -> QCoro::Task<> { co_return; },
                .recordDownloaded = [](QString, QString) -> QCoro::Task<> { co_return; }},
            .loadOwnerId = [] { return QCoroTaskOf(std::optional<QString>(u"u1"_s)); },
            .currentOwnerId = [] { return std::optional<QString>(u"u1"_s); },
            .typography = {},
            .makeImageFiles = std::move(makeImageFiles)};
        // The state owns each fake it asks for, while the counts go to the fixture's log and can
        // be read after disposal.
        dependencies.makeNarration = [this](QString) { return std::make_unique<FakeNarration>(audio); };
        dependencies.makeReadAloud = [this](QString) { return std::make_unique<FakeReadAloud>(audio); };
        dependencies.onSessionRevoked = [this](std::function<void()> listener) {
            return revocations.listen([listener](const int &) { listener(); });
        };
        state = std::make_unique<WordViewerState>(book, std::move(dependencies));
        // Set here and not in startAndSettle, so that a test which only loads the content still
        // gets its errors and rebuilds recorded.
        state->setView({.changed = [this] { ++rebuilds; },
            .showError = [this](QString text) { errors.append(text); },
            .showNotice = [this](QString text) { notices.append(text); },
            .canPop = [] { return true; },
            .pop = [this] { ++pops; },
            .rightToLeft = [this] { return rightToLeft; },
            .screenWidth = [] { return 400.0; }});
    }

    // Started as the first frame starts it, with everything loaded and the scroll restore given up.
    void startAndSettle()
    {
        state->start();
        runTask(clock, untilLoaded(clock, *state));
        // No scroll port is attached, so the restore keeps retrying: 30 retries * 80 ms = 2.4 s,
        // and 3 s is past that. While it runs, saves are held back.
        clock.advance(3s);
    }

    static QCoro::Task<> untilLoaded(Clock &clock, const WordViewerState &state)
    {
        // Each pass lets queued work run and then looks again; a load that never cleared its flag
        // would keep this going without end.
        while (state.isLoading()) {
            QCoro::Task<> pause = clock.delay(1ms);
            co_await std::move(pause);
        }
    }

    static QCoro::Task<std::optional<QString>> QCoroTaskOf(std::optional<QString> value) { co_return value; }

    // Lets the loader's worker and queued saves finish.
    static QCoro::Task<> settle() { co_return; }

    // Counts the saves of a known owner only, because a guest's saves add nothing to this list. A
    // test that relies on it has to start the reader first.
    int saves() const { return int(services->continueReading.size()); }
};

} // namespace

// The preloader and the in-book picture once had a downloader each, which raced on one temporary file.
TEST(WordViewerState, ThePreloadAndAnInBookPictureShareOneDownloaderSoThePictureIsFetchedOnce)
{
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n").leftJustified(160, '\0');
    FakeHttpClient wire;
    wire.answer("HEAD", u"/p.png"_s, FakeHttpAnswer::status(200, {}, {{"Content-Type", "image/png"}}));
    FakeHttpAnswer picture = FakeHttpAnswer::status(200, png, {{"Content-Type", "image/png"}});
    // The body is kept back until releaseHeld(), which leaves the first download unfinished while
    // the second request is made.
    picture.held = true;
    wire.answer("GET", u"/p.png"_s, picture);
    ApiConfig api;
    // The factory is handed to the fixture before the fixture's clock exists. It follows this
    // pointer only when it is called, so the pointer has to be set before the content is loaded.
    Clock *clock = nullptr;
    int made = 0;
    ReaderFixture fixture(R"([{"type":"paragraph","index":0,"text":"Сәлем"},
        {"type":"image","index":1,"url":"https://x.kz/p.png"}])",
        [&](QString bookId, QString bookDir) -> std::shared_ptr<BookImageFiles> {
            ++made;
            return std::make_shared<ImageDownloader>(bookId, bookDir,
                ImageDownloader::Dependencies {
                    api, *clock, [&wire] { return std::make_unique<SharedHttpClient>(wire); }});
        });
    clock = &fixture.clock;

    runTask(fixture.clock, fixture.state->loadBookContent());
    runTask(fixture.clock, fixture.clock.delay(10ms)); // the preload reaches the picture and waits for its body
    ASSERT_NE(fixture.state->imageFiles(), nullptr);
    // Only started here: waiting for it now would never end, since the body is still held back.
    QCoro::Task<QString> shown = fixture.state->imageFiles()->downloadImage(u"https://x.kz/p.png"_s);
    // Two callers want the picture but one request is open, so the second has joined the first.
    EXPECT_EQ(wire.heldCount(), 1);

    wire.releaseHeld();
    const QString local = runTask(fixture.clock, std::move(shown));
    // Gives a second download, if there were one, time to show up in the counts below.
    runTask(fixture.clock, fixture.clock.delay(1s));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(wire.requests("GET", u"/p.png"_s).size(), 1u);
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole body has to be there: two writers on one temporary file could have mixed or cut
    // it.
    EXPECT_EQ(file.readAll(), png);
    EXPECT_FALSE(QFile::exists(local + u".temp"_s));
}

// With no file in the folder the load turns to the download, which throws. The message of that
// error is shown behind the reader's own prefix, and the loading flag has to drop as it does after
// a success.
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
    // Started (the owner of the reading history, whose continue-reading list counts the saves), and its one load
    // waited for: a second load beside start's own could end last on a busy machine and begin a new restore, whose
    // closed gates skipped the exit's save.
    fixture.startAndSettle();
    ASSERT_TRUE(fixture.state->isContentLoaded());
    // Counted here because starting may already have saved; only the differences matter below.
    const int before = fixture.saves();

    runTask(fixture.clock, fixture.state->handleExitRequest());
    EXPECT_EQ(fixture.pops, 1);
    EXPECT_EQ(fixture.saves(), before + 1);
    fixture.state->onPopAttempt(true); // the exit saved already
    fixture.clock.advance(0ms);
    EXPECT_EQ(fixture.saves(), before + 1);

    // Disposal does not rely on the exit's save and writes one more, which makes two since the
    // count above.
    fixture.state->dispose();
    fixture.clock.advance(0ms);
    EXPECT_EQ(fixture.saves(), before + 2);
}

TEST(WordViewerState, GoingToTheBackgroundSavesAndAResumeStartsAFreshSession)
{
    ReaderFixture fixture;
    runTask(fixture.clock, fixture.state->loadBookContent());
    // Gives the session some time to lose, and also takes the clock past the 2.4 s of restore
    // retries, so that the save is not held back.
    fixture.clock.advance(40s);
    fixture.state->setInFront(false);
    fixture.clock.advance(0ms);
    // A stored 0.0 shows that a save took place; without one the key would be absent.
    EXPECT_EQ(fixture.store->getDouble(u"scroll_position_b1"_s), 0.0);
    EXPECT_FALSE(fixture.state->session().isTimerArmed());
    fixture.state->setInFront(true);
    // The 40 s read before leaving must not carry over into the new session.
    EXPECT_EQ(fixture.state->session().elapsedSeconds(), 0);
    EXPECT_TRUE(fixture.state->session().isTimerArmed());
}

// The screen is 400 wide, so a touch at 390 begins 10 px from the right edge, and moving 100 px
// inwards asks to leave.
TEST(WordViewerState, AnEdgeSwipeLeavesButNeverWithTwoFingers)
{
    ReaderFixture fixture;
    runTask(fixture.clock, fixture.state->loadBookContent());
    fixture.clock.advance(0ms);

    fixture.state->handlePointerDown(1, {390, 300});
    // The second finger spoils the swipe even though it is lifted first and the first finger then
    // makes the full move.
    fixture.state->handlePointerDown(2, {200, 300});
    fixture.clock.advance(100ms);
    fixture.state->handlePointerUp(2, {200, 300});
    fixture.state->handlePointerUp(1, {290, 300});
    fixture.clock.advance(0ms);
    EXPECT_EQ(fixture.pops, 0);

    // The same move with one finger; the 10 px of downward drift do not spoil it.
    fixture.state->handlePointerDown(3, {390, 300});
    fixture.clock.advance(200ms);
    fixture.state->handlePointerUp(3, {290, 310});
    fixture.clock.advance(0ms);
    // Leaving is a task of its own, so it is given a turn before the pops are counted.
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
    // No segment carries index 4, yet once the narration plays this highlight has to move the
    // list. Before that it must leave the reader's scroll alone.
    fixture.state->onNarrationHighlight(4);
    EXPECT_TRUE(scroll.animations.isEmpty());
    fixture.state->setNarrationPlaying(true);
    fixture.state->onNarrationHighlight(4);
    EXPECT_EQ(scroll.animations.size(), 1);
    // The fake scroll is declared after the fixture and is destroyed first, so it is detached here
    // before the state could use it again.
    fixture.state->place().setScrollPort(nullptr);
}

TEST(WordViewerState, StartReportsTheOpenAndLoadsContentBookmarksAndListeners)
{
    ReaderFixture fixture;
    // Seeded before the start, which reads them. Each bookmark is a JSON text of its own, and the
    // two cover a null note and a null scroll position.
    fixture.store->setStringList(u"bookmarks_b1"_s,
        {uR"({"pageNumber":2,"scrollPosition":640.0,"title":"Бірінші","note":null})"_s,
            uR"({"pageNumber":5,"scrollPosition":null,"title":"Екінші","note":"Ескерту"})"_s});
    fixture.startAndSettle();
    EXPECT_EQ(fixture.services->opened, QStringList {u"b1"_s});
    EXPECT_TRUE(fixture.state->isContentLoaded());
    ASSERT_EQ(fixture.state->bookmarks().size(), 2);
    EXPECT_EQ(fixture.state->bookmarks()[0].title, u"Бірінші"_s);
    EXPECT_EQ(fixture.state->bookmarks()[1].note, std::optional<QString>(u"Ескерту"_s));

    // Both events wait for the next turn of the clock before they reach the state.
    fixture.audio.playing.add(true);
    fixture.audio.highlights.add(std::optional<qint64>(1));
    fixture.clock.advance(0ms);
    EXPECT_TRUE(fixture.state->narrationPlaying());
    EXPECT_EQ(fixture.state->narrationHighlightIndex(), std::optional<qint64>(1));
    // An empty value is an event too: it takes the highlight away instead of leaving the last one
    // standing.
    fixture.audio.highlights.add(std::nullopt);
    fixture.clock.advance(0ms);
    EXPECT_EQ(fixture.state->narrationHighlightIndex(), std::nullopt);
}

// The narration hears of each of the three taps. The controls go from shown to hidden to shown,
// and the third tap leaves them, since the editing tools used it.
TEST(WordViewerState, AContentTapPausesTheNarrationAndTogglesTheControlsUnlessTheEditorsCounterTookIt)
{
    ReaderFixture fixture;
    fixture.startAndSettle();
    fixture.state->handleContentTap();
    EXPECT_EQ(fixture.audio.textTaps, 1);
    EXPECT_FALSE(fixture.state->showControls());
    fixture.state->handleContentTap();
    EXPECT_TRUE(fixture.state->showControls());

    fixture.editing->tapOpensDialog = true; // an editor's third quick tap
    fixture.state->handleContentTap();
    EXPECT_EQ(fixture.audio.textTaps, 3);
    EXPECT_TRUE(fixture.state->showControls());
}

TEST(WordViewerState, ASettingsChangeRebuildsTheScreen)
{
    ReaderFixture fixture;
    fixture.startAndSettle();
    const int before = fixture.rebuilds;
    fixture.state->onSettingsChanged();
    EXPECT_EQ(fixture.rebuilds, before + 1);
    fixture.state->dispose();
    // After disposal a late settings change must not reach the view, which may be gone by then.
    fixture.state->onSettingsChanged();
    EXPECT_EQ(fixture.rebuilds, before + 1);
}

// The book has pages 0 to 2 and starts on 1, so forward ends on 2 and back on 0. The arrows swap
// their meaning in a right-to-left script, while Page Up, Page Down and Space keep theirs.
TEST(WordViewerState, PageKeysTurnPagesOnlyInPageModeAndFollowTheScript)
{
    const struct {
        const char *name;
        WordViewerState::PageKey key;
        bool rightToLeft;
        bool autoRepeat;
        bool textField;
        bool bulkDelete;
        int page; // after the key, from page 1 of 3; 1 when nothing turned
    } rows[] = {
        {"rightArrowForward", WordViewerState::PageKey::Right, false, false, false, false, 2},
        {"leftArrowBack", WordViewerState::PageKey::Left, false, false, false, false, 0},
        {"zazeRightArrowBack", WordViewerState::PageKey::Right, true, false, false, false, 0},
        {"zazeLeftArrowForward", WordViewerState::PageKey::Left, true, false, false, false, 2},
        {"pageDown", WordViewerState::PageKey::PageDown, false, false, false, false, 2},
        {"spaceUnderZaze", WordViewerState::PageKey::Space, true, false, false, false, 2},
        {"pageUpUnderZaze", WordViewerState::PageKey::PageUp, true, false, false, false, 0},
        {"otherKey", WordViewerState::PageKey::Other, false, false, false, false, 1},
        {"heldKey", WordViewerState::PageKey::Right, false, true, false, false, 1},
        {"textFieldFocused", WordViewerState::PageKey::Right, false, false, true, false, 1},
        {"bulkDelete", WordViewerState::PageKey::Right, false, false, false, true, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ReaderFixture fixture;
        fixture.store->setBool(u"book_page_turn_mode_b1"_s, true);
        fixture.startAndSettle();
        fixture.rightToLeft = row.rightToLeft;
        fixture.editing->bulkDelete = row.bulkDelete;
        PageTurnEngine::Inputs inputs;
        inputs.pageCount = 3;
        inputs.initialIndex = 1;
        inputs.rightToLeft = row.rightToLeft;
        // This link lets a key travel from the state through its controller to the engine, which
        // reports the new page to the hook above.
        inputs.controller = &fixture.state->pageTurnController();
        int page = 1;
        PageTurnEngine::Hooks hooks;
        hooks.capture = [](PageSlot, double) { return QImage(); }; // no picture: the page changes at once
        hooks.pageChanged = [&page](int index) { page = index; };
        // Has to exist before the key is sent. It is declared after the fixture and so destroyed
        // before the controller it points to.
        PageTurnEngine engine(
            fixture.clock, FakeAudioPlayer::factory(std::make_shared<FakeAudioPlayer::Log>()), inputs, hooks);
        engine.setViewSize({400, 600});
        const bool handled = fixture.state->handleHardwareKey(row.key, true, row.autoRepeat, row.textField);
        // A key counts as handled only if it turned a page; otherwise it is left for others, such
        // as a focused text field.
        EXPECT_EQ(handled, row.page != 1);
        EXPECT_EQ(page, row.page);
    }

    ReaderFixture scrolling;
    scrolling.startAndSettle();
    // In scroll mode the arrow is refused, so it stays available to the list.
    EXPECT_FALSE(scrolling.state->handleHardwareKey(WordViewerState::PageKey::Right, true, false, false));
}

TEST(WordViewerState, FollowsTheActiveSpokenSegmentAndDisposalStoresItAndReleasesTheAudio)
{
    ReaderFixture fixture;
    fixture.startAndSettle();
    fixture.audio.readAloudState.phase = ZelmoraTtsPlaybackPhase::playing;
    fixture.audio.readAloudState.activeSegmentPosition = 7;
    fixture.audio.readAloudChanged();
    EXPECT_EQ(fixture.state->ttsActiveSegmentPosition(), std::optional<int>(7));

    fixture.state->dispose();
    fixture.clock.advance(0ms);
    // The write is queued by dispose(), which is why the clock was advanced first.
    EXPECT_EQ(fixture.store->getInt(u"book_tts_segment_b1"_s), std::optional<qint64>(7));
    EXPECT_EQ(fixture.audio.narrationDisposals, 1);
    EXPECT_EQ(fixture.audio.readAloudDisposals, 1);
    EXPECT_FALSE(fixture.audio.readAloudChanged); // the listener is gone
}

TEST(WordViewerState, ARevokedSessionForgetsTheOwnerAndSilencesTheAudio)
{
    ReaderFixture fixture;
    fixture.startAndSettle();
    ASSERT_EQ(fixture.state->currentUser(), std::optional<QString>(u"u1"_s));
    // The state silences the narration by toggling it, so it has to know that it is playing;
    // toggling a silent one would start it.
    fixture.audio.playing.add(true);
    fixture.clock.advance(0ms);
    runTask(fixture.clock, fixture.state->search().perform(u"сәлем"_s));
    // Going to a result sets a hit position, so there is something for the revocation to clear.
    fixture.state->search().goTo(fixture.state->search().results().at(0));
    ASSERT_TRUE(fixture.state->panels().search);

    fixture.revocations.add(1);
    fixture.clock.advance(0ms);
    EXPECT_FALSE(fixture.state->panels().search);
    EXPECT_TRUE(fixture.state->search().results().isEmpty());
    EXPECT_EQ(fixture.state->searchHitPosition(), std::nullopt);
    EXPECT_EQ(fixture.state->currentUser(), std::nullopt);
    EXPECT_EQ(fixture.state->place().readingHistoryOwnerId(), std::nullopt);
    EXPECT_EQ(fixture.audio.toggles, 1);
    EXPECT_EQ(fixture.audio.stops, 1);

    // A guest's saves record no continue reading.
    const qsizetype before = fixture.services->continueReading.size();
    // The save is forced and still adds nothing, because the owner has been forgotten.
    runTask(fixture.clock, fixture.state->place().saveReadingProgress(true));
    EXPECT_EQ(fixture.services->continueReading.size(), before);
}

// Book text is shown through a conversion that depends on the script, and the search looks in the
// text as it is shown.
TEST(WordViewerState, BookTextInZazeComesFromOneMemoAndTheSearchFollowsTheScript)
{
    ReaderFixture fixture(R"([{"type":"paragraph","index":0,"text":"Сәлем"},{"type":"image","index":1}])");
    fixture.startAndSettle();
    EXPECT_FALSE(fixture.state->activeTextTransform());
    EXPECT_EQ(fixture.state->segmentDisplayText(fixture.state->segments().at(0)), u"Сәлем"_s);
    // Converted past the memo, so that the expected value does not add an entry to the count
    // checked at the end.
    const QString zaze = ReaderZazeMemo::convertUncached(u"Сәлем"_s);
    runTask(fixture.clock, fixture.state->search().perform(zaze));
    // Closed by hand so that the refresh below has a closed panel to leave closed.
    fixture.state->panels().search = false;
    EXPECT_TRUE(fixture.state->search().results().isEmpty());

    fixture.rightToLeft = true; // the Zaze script was switched on
    // Runs the kept query again. It found nothing before because the book's text was not converted
    // then, and now it matches.
    fixture.state->onSettingsChanged();
    runTask(fixture.clock, fixture.state->search().settled());
    ASSERT_EQ(fixture.state->search().results().size(), 1);
    EXPECT_EQ(fixture.state->search().results()[0].snippet, zaze);
    EXPECT_FALSE(fixture.state->panels().search); // a refresh keeps a closed panel closed
    EXPECT_EQ(fixture.state->segmentDisplayText(fixture.state->segments().at(0)), zaze);
    EXPECT_EQ(fixture.state->activeTextTransform()(u"Сәлем"_s), zaze);
    // The same text was needed three times and converted once. The image segment has no text and
    // adds no entry.
    EXPECT_EQ(fixture.state->zazeMemo().size(), 1); // search, display text and transform share the entry
}

// A running submit refuses to leave with a notice and no dialog; with edits at hand the dialog's
// answer decides. Save writes an open draft first and then submits, and the reader leaves only if
// that worked.
TEST(WordViewerState, AnEditorLeavesOnlyWhenEditsAreSavedSentOrDiscarded)
{
    const struct {
        const char *name;
        bool submitting;
        bool pending;
        bool draft;
        WordExitAction answer;
        bool submitWorks;
        bool leaves;
        int draftSaves;
        int submits;
    } rows[] = {
        {"nothingPending", false, false, false, WordExitAction::Save, true, true, 0, 0},
        {"whileSubmitting", true, false, false, WordExitAction::Save, true, false, 0, 0},
        {"discard", false, true, true, WordExitAction::Discard, true, true, 0, 0},
        {"cancel", false, true, false, WordExitAction::Cancel, true, false, 0, 0},
        {"saveDraftAndSubmit", false, true, true, WordExitAction::Save, true, true, 1, 1},
        {"failedSubmit", false, true, false, WordExitAction::Save, false, false, 0, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ReaderFixture fixture;
        fixture.startAndSettle();
        FakeEditing &editing = *fixture.editing;
        editing.editor = true;
        editing.submitting = row.submitting;
        editing.pending = row.pending;
        editing.draft = row.draft;
        editing.answer = row.answer;
        editing.submitWorks = row.submitWorks;
        // Any one of the three holds the back action, before a dialog is shown.
        EXPECT_EQ(fixture.state->shouldBlockBackPop(), row.submitting || row.pending || row.draft);

        runTask(fixture.clock, fixture.state->handleExitRequest());
        // In "failedSubmit" the submit leaves the changes pending, and that keeps the reader in
        // the book.
        EXPECT_EQ(fixture.pops, row.leaves ? 1 : 0);
        EXPECT_EQ(editing.draftSaves, row.draftSaves);
        EXPECT_EQ(editing.submits, row.submits);
        // Only the running submit explains itself with a notice; the other ways of staying were
        // the editor's answer or a failed submit.
        EXPECT_EQ(fixture.notices.size(), row.submitting ? 1 : 0);
    }
    ReaderFixture reader; // no editing rights: pending changes never hold the back action
    reader.editing->pending = true;
    EXPECT_FALSE(reader.state->shouldBlockBackPop());
}

// The dialog opens on the third finger of a touch, and a fourth must not open it again. The touch
// has to end with all fingers lifted before a new one can.
TEST(WordViewerState, AThreeFingerPressOpensTheMediaDialogOncePerTouchForEditors)
{
    ReaderFixture fixture;
    fixture.startAndSettle();
    fixture.editing->editor = true;
    for (int pointer = 1; pointer <= 4; ++pointer)
        fixture.state->handlePointerDown(pointer, {100.0 * pointer, 300});
    EXPECT_EQ(fixture.editing->mediaDialogs, 1);
    // The editing tools' tap counter is reset once along with the dialog, not once for each
    // finger.
    EXPECT_EQ(fixture.editing->counterResets, 1);
    for (int pointer = 1; pointer <= 4; ++pointer)
        fixture.state->handlePointerUp(pointer, {100.0 * pointer, 300});
    // New pointer numbers and a fresh touch: three fingers are enough to open the dialog a second
    // time.
    for (int pointer = 5; pointer <= 7; ++pointer)
        fixture.state->handlePointerDown(pointer, {50.0 * pointer, 300});
    EXPECT_EQ(fixture.editing->mediaDialogs, 2);

    ReaderFixture reader;
    reader.startAndSettle();
    for (int pointer = 1; pointer <= 3; ++pointer)
        reader.state->handlePointerDown(pointer, {100.0 * pointer, 300});
    // Without editing rights the same press does nothing.
    EXPECT_EQ(reader.editing->mediaDialogs, 0);
}

// In a right-to-left script the swipe is mirrored: it starts near the left edge and moves right,
// and one from the right edge is ignored. In page mode the swipe that would leave a scrolled book
// does not.
TEST(WordViewerState, TheZazeSwipeStartsAtTheLeftEdgeAndNeverTurnsInPageMode)
{
    const struct {
        const char *name;
        bool rightToLeft;
        bool pageMode;
        QPointF from;
        QPointF to;
        bool leaves;
    } rows[] = {
        {"zazeFromLeft", true, false, {10, 300}, {100, 310}, true},
        {"zazeFromRight", true, false, {390, 300}, {290, 300}, false},
        {"pageMode", false, true, {390, 300}, {290, 300}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ReaderFixture fixture;
        if (row.pageMode)
            fixture.store->setBool(u"book_page_turn_mode_b1"_s, true);
        fixture.startAndSettle();
        fixture.rightToLeft = row.rightToLeft;
        fixture.state->handlePointerDown(1, row.from);
        fixture.clock.advance(200ms);
        fixture.state->handlePointerUp(1, row.to);
        runTask(fixture.clock, ReaderFixture::settle());
        EXPECT_EQ(fixture.pops, row.leaves ? 1 : 0);
    }
}

// The segments may sit inside an object with other keys. Saving must write those back unchanged,
// because the whole document is replaced.
TEST(WordViewerState, UnderliningSavesTheDocumentKeepingTheRootsOtherKeys)
{
    ReaderFixture fixture(
        R"({"title":"Т","segments":[{"type":"paragraph","index":0,"text":"Сәлем"},{"type":"paragraph","index":1,"text":"Қош"}],"version":2})");
    fixture.startAndSettle();
    ASSERT_EQ(fixture.state->segments().size(), 2);
    runTask(fixture.clock, fixture.state->toggleUnderlineSegment(1));
    EXPECT_TRUE(fixture.state->segments()[1].isUnderlined());
    EXPECT_FALSE(fixture.state->segments()[0].isUnderlined());
    QFile file(fixture.support.path() + u"/books/b1/segments/book_segments.json"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte: the order of the keys is kept, the new key goes last in its segment,
    // and the untouched segment gets none.
    EXPECT_EQ(file.readAll(),
        QByteArray(R"({"title":"Т","segments":[{"type":"paragraph","index":0,"text":"Сәлем"},)"
                   R"({"type":"paragraph","index":1,"text":"Қош","underline":true}],"version":2})"));
    // Closed before the next toggle writes to the same path.
    file.close();
    runTask(fixture.clock, fixture.state->toggleUnderlineSegment(1));
    EXPECT_FALSE(fixture.state->segments()[1].isUnderlined());
    // Position 5 in a book of two segments has to be ignored without an error being shown.
    runTask(fixture.clock, fixture.state->toggleUnderlineSegment(5)); // outside the book: nothing
    EXPECT_TRUE(fixture.errors.isEmpty());
}

// The contents panel can be opened before there is any content; the end of the load closes it.
TEST(WordViewerState, LoadingTheContentClosesTheContentsPanel)
{
    ReaderFixture fixture(R"([{"type":"paragraph","index":0,"text":"Сәлем"}])");
    fixture.state->toggleContentsPanel(); // opened while the book loads
    ASSERT_TRUE(fixture.state->panels().contents);
    fixture.startAndSettle();
    EXPECT_FALSE(fixture.state->panels().contents);
}

TEST(WordViewerState, QuickUnderlinesAreSavedInTurnAndTheLastOneWins)
{
    ReaderFixture fixture(
        R"([{"type":"paragraph","index":0,"text":"Сәлем"},{"type":"paragraph","index":1,"text":"Қош"}])");
    fixture.startAndSettle();
    // Three toggles before any save has ended.
    std::vector<QCoro::Task<>> saves;
    // Each call starts at once, so the three overlap. Segment 0 is switched on and off again, and
    // segment 1 is switched on.
    for (const int position : {0, 1, 0})
        saves.push_back(fixture.state->toggleUnderlineSegment(position));
    for (QCoro::Task<> &save : saves)
        runTask(fixture.clock, std::move(save));
    EXPECT_FALSE(fixture.state->segments()[0].isUnderlined());
    EXPECT_TRUE(fixture.state->segments()[1].isUnderlined());
    QFile file(fixture.support.path() + u"/books/b1/segments/book_segments.json"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file has to show the state after the last toggle, whichever save was begun first.
    // Segment 0 keeps an explicit false, since its first toggle had added the key.
    EXPECT_EQ(file.readAll(),
        QByteArray(R"([{"type":"paragraph","index":0,"text":"Сәлем","underline":false},)"
                   R"({"type":"paragraph","index":1,"text":"Қош","underline":true}])"));
    EXPECT_TRUE(fixture.errors.isEmpty());
}

TEST(WordViewerState, PaginationStoresThePageCountAndTheLastPageTimeFollowsTurns)
{
    QByteArray book = "[";
    // Forty paragraphs of 400 letters are enough for more than two pages at the size used below,
    // which the turns between the last two pages need.
    for (int i = 0; i < 40; ++i)
        book += (i ? "," : "") + QByteArray(R"({"type":"paragraph","index":)") + QByteArray::number(i) + R"(,"text":")"
            + QByteArray(400, 'a') + "\"}";
    book += "]";
    ReaderFixture fixture(book);
    fixture.store->setBool(u"book_page_turn_mode_b1"_s, true);
    fixture.startAndSettle();
    fixture.state->ensurePagination(900, 800);
    const int pages = int(fixture.state->place().bookPages().size());
    ASSERT_GT(pages, 2);
    // The page count is written by a queued save, so it is given a turn before the store is read.
    runTask(fixture.clock, ReaderFixture::settle());
    EXPECT_EQ(fixture.store->getInt(u"total_pages_b1"_s), pages);

    // The last page's time is set once, cleared going back and set anew.
    fixture.state->onBookPageChanged(pages - 1);
    // Copied, so that it can be compared after later turns have changed the controller's value.
    const std::optional<QDateTime> reached = fixture.state->place().lastPageReachedAt();
    ASSERT_TRUE(reached);
    fixture.clock.advance(2s);
    fixture.state->onBookPageChanged(pages - 1);
    // Hearing of the last page again must not move the time on, or the wait on the last page would
    // start over with each report.
    EXPECT_EQ(fixture.state->place().lastPageReachedAt(), reached);
    fixture.state->onBookPageChanged(pages - 2);
    EXPECT_FALSE(fixture.state->place().lastPageReachedAt());
    fixture.state->onBookPageChanged(pages - 1);
    // Holds because the clock moved on by 2 s in between; a return to the last page starts a new
    // wait.
    EXPECT_GT(*fixture.state->place().lastPageReachedAt(), *reached);
    EXPECT_EQ(fixture.state->place().currentBookPage(), pages - 1);
}
