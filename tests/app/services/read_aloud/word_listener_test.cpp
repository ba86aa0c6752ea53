/*
 * Drives WordListener with a scripted player, a fake clock and files in a temporary folder. The
 * listener checks for the book's files, loads the timeline, starts the player and turns reported
 * positions into highlights. Tests push positions and states into the player's streams by hand,
 * then advance the clock through the delivery turn and the 10 ms debounce before reading the lists
 * the fixture collected. The fixture also counts support-path requests and downloads, which shows
 * how far an initialisation got. Each listener is disposed through runTask before its test ends.
 */
#include "app/services/read_aloud/word_listener.h"
#include "app/utils/async/completion_gate.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A player whose positions and completion the test reports by hand; play fails while playFailures lasts.
class ScriptedNarrationPlayer : public AudioPlayer {
public:
    // File paths are logged by name alone, so expectations do not depend on the temporary folder.
    // seek leaves no entry.
    QStringList calls;
    int playFailures = 0;

    QCoro::Task<> setAsset(QString key) override
    {
        calls.append(u"asset "_s + key);
        co_return;
    }
    QCoro::Task<std::optional<std::chrono::milliseconds>> setFilePath(QString path) override
    {
        calls.append(u"file "_s + QFileInfo(path).fileName());
        co_return std::nullopt;
    }
    QCoro::Task<> setVolume(double volume) override
    {
        calls.append(u"volume "_s + QString::number(volume));
        co_return;
    }
    QCoro::Task<> play() override
    {
        calls.append(u"play"_s);
        // The call is logged first, so failed attempts are counted too. A value of 2 makes two
        // calls throw and lets a third succeed.
        if (playFailures > 0) {
            --playFailures;
            throw std::runtime_error("no output");
        }
        co_return;
    }
    QCoro::Task<> pause() override
    {
        calls.append(u"pause"_s);
        co_return;
    }
    QCoro::Task<> stop() override
    {
        calls.append(u"stop"_s);
        co_return;
    }
    QCoro::Task<> seek(std::chrono::milliseconds) override { co_return; }
    QCoro::Task<> dispose() override
    {
        calls.append(u"dispose"_s);
        co_return;
    }
    ProcessingState processingState() const override { return ProcessingState::Ready; }
    // Stays at zero whatever is played or sought; a test reports positions through the stream
    // below instead.
    std::chrono::milliseconds position() const override { return 0ms; }
    Subscription onProcessingState(std::function<void(ProcessingState)> listener) override
    {
        return states.listen([listener](const ProcessingState &state) { listener(state); });
    }
    Subscription onError(std::function<void(const QString &)> listener) override
    {
        return errors.listen(std::move(listener));
    }
    Subscription onPosition(std::function<void(std::chrono::milliseconds)> listener) override
    {
        return positions.listen([listener](const std::chrono::milliseconds &at) { listener(at); });
    }

    // Tests add to these streams directly, and a listener sees the value when the clock next
    // turns.
    BroadcastStream<ProcessingState> states;
    BroadcastStream<QString> errors;
    BroadcastStream<std::chrono::milliseconds> positions;
};

class WordListenerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(support.isValid()); }

    // Writes into the folder of book_1, the default id of makeListener, and has to run before the
    // listener initialises. A failed ASSERT leaves only this helper, not the calling test.
    void writeFiles(const QByteArray &timeline, bool withAudio = true)
    {
        const QString folder = support.path() + u"/books/book_1/audio"_s;
        QDir().mkpath(folder);
        if (withAudio) {
            QFile audio(folder + u"/audio_book.mp3"_s);
            ASSERT_TRUE(audio.open(QIODevice::WriteOnly));
            audio.write("ID3");
        }
        QFile file(folder + u"/timeline.json"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(timeline);
    }

    std::unique_ptr<WordListener> makeListener(QString bookId = u"book_1"_s)
    {
        const QString root = support.path();
        // Builds one file check per name. The root and the name are captured by value because the
        // returned function outlives this call.
        auto exists = [root](QString name) {
            return [root, name](QString id) -> QCoro::Task<bool> {
                co_return QFile::exists(root + u"/books/"_s + id + u"/audio/"_s + name);
            };
        };
        // Filled by position: clock, player factory, support path, audio check, timeline check,
        // download. A changed order of the members has to be followed here.
        WordListener::Dependencies deps {
            clock,
            [this] {
                auto made = std::make_unique<ScriptedNarrationPlayer>();
                // The listener owns the player and this pointer only watches it, so it is valid no
                // longer than the latest listener is.
                player = made.get();
                return made;
            },
            [this, root]() -> QCoro::Task<std::optional<QString>> {
                // Counted before the gate is waited on, so a second request shows even while the
                // first one is held.
                ++supportAsks;
                if (supportGate)
                    co_await supportGate->wait();
                co_return root;
            },
            exists(u"audio_book.mp3"_s),
            exists(u"timeline.json"_s),
            [this](QString, DownloadProgressCallback) -> QCoro::Task<DownloadResult> {
                // The download always fails here, so a test that wants playback has to write the
                // files itself.
                ++downloads;
                co_return DownloadResult {false, std::nullopt, u"offline"_s};
            },
        };
        auto listener = std::make_unique<WordListener>(std::move(bookId), std::move(deps));
        subscriptions.push_back(listener->onHighlight([this](const NarrationHighlight &h) { highlights.append(h); }));
        subscriptions.push_back(
            listener->onPlayingState([this](const bool &playing) { playingStates.append(playing); }));
        subscriptions.push_back(
            listener->onDownloadProgress([this](const DownloadProgress &p) { progressEvents.append(p); }));
        return listener;
    }

    // Collects errors from every listener made since progressEvents was last cleared. An error
    // without a message appears as an empty string, so it still counts.
    QStringList errorMessages() const
    {
        QStringList out;
        for (const DownloadProgress &p : progressEvents)
            if (p.hasError)
                out.append(p.errorMessage.value_or(QString()));
        return out;
    }

    FakeClock clock;
    QTemporaryDir support;
    ScriptedNarrationPlayer *player = nullptr;
    std::shared_ptr<CompletionGate> supportGate;
    int supportAsks = 0;
    int downloads = 0;
    std::vector<Subscription> subscriptions;
    QList<NarrationHighlight> highlights;
    QList<bool> playingStates;
    QList<DownloadProgress> progressEvents;
};

// The highlight is looked up half a second ahead of the reported position, and the published
// number is the entry's index plus 2 in the cases below. Position 1.0 s is looked up as 1.5 s, the
// middle of entry 3 (1.0 to 2.0), which gives 5 and progress 0.5.
TEST_F(WordListenerTest, APositionPublishesThePredictedSegmentAfterTheDebounce)
{
    writeFiles(R"([{"index": 0, "start": 0, "end": 0.5}, {"index": 1, "start": 0.5, "end": 0.8},
        {"index": 2, "start": 0.8, "end": 1.0}, {"index": 3, "start": 1.0, "end": 2.0},
        {"index": 4, "start": 2.0, "end": 4.0}, {"index": 5, "start": 6.0, "end": 8.0}])");
    auto listener = makeListener();
    runTask(clock, listener->togglePlayback());
    EXPECT_EQ(player->calls, (QStringList {u"file audio_book.mp3"_s, u"volume 1"_s, u"play"_s}));
    clock.advance(0ms);
    EXPECT_EQ(playingStates, QList<bool> {true});
    listener->handleTextTap(); // pause: the sync timer stops, so only position events drive highlights
    clock.advance(0ms);

    player->positions.add(1000ms);
    // The first turn delivers the position and starts the debounce. After 9 ms nothing may be out,
    // the tenth fires the timer, and one more turn carries the highlight to its listener.
    clock.advance(0ms);
    clock.advance(9ms);
    EXPECT_TRUE(highlights.isEmpty());
    clock.advance(1ms);
    clock.advance(0ms);
    ASSERT_EQ(highlights.size(), 1);
    EXPECT_EQ(highlights[0].index, 5);
    EXPECT_DOUBLE_EQ(highlights[0].progress, 0.5);

    // The same entry with a progress change of at most 0.01 is not published again.
    player->positions.add(1005ms);
    clock.advance(20ms);
    EXPECT_EQ(highlights.size(), 1);

    // In the gap before the last entry the next entry is predicted at its start.
    player->positions.add(4500ms);
    clock.advance(20ms);
    ASSERT_EQ(highlights.size(), 2);
    EXPECT_EQ(highlights[1], (NarrationHighlight {7, 0.0}));

    // After the last entry nothing is published.
    player->positions.add(9000ms);
    clock.advance(20ms);
    EXPECT_EQ(highlights.size(), 2);

    // Completion publishes the none index; the same entry is published again afterwards.
    player->states.add(AudioPlayer::ProcessingState::Completed);
    // One turn delivers the state to the listener and the next delivers the highlight it publishes
    // in answer.
    clock.advance(0ms);
    clock.advance(0ms);
    ASSERT_EQ(highlights.size(), 3);
    EXPECT_EQ(highlights[2], (NarrationHighlight {std::nullopt, 0.0}));
    // The same position as before the completion. It would be suppressed as a repeat if the
    // completion had not cleared the remembered highlight.
    player->positions.add(4500ms);
    clock.advance(20ms);
    ASSERT_EQ(highlights.size(), 4);
    EXPECT_EQ(highlights[3], (NarrationHighlight {7, 0.0}));
    runTask(clock, listener->dispose());
    EXPECT_TRUE(errorMessages().isEmpty());
}

TEST_F(WordListenerTest, TheSyncTimerRepeatsThePredictionWhilePlaying)
{
    writeFiles(R"({"segments": [{"index": 0, "start": 0, "end": 10}]})");
    auto listener = makeListener();
    runTask(clock, listener->togglePlayback());
    player->positions.add(1000ms);
    // Position 1.0 s is looked up as 1.5 s of a 10 s entry, hence 0.15, and 15 ms is enough for
    // the 10 ms debounce.
    clock.advance(0ms);
    clock.advance(15ms);
    ASSERT_EQ(highlights.size(), 1);
    EXPECT_EQ(highlights[0], (NarrationHighlight {2, 0.15}));
    // Ticks predict from the last position plus 20 ms: 1.52 s, a change of 0.002, so nothing new.
    clock.advance(100ms);
    EXPECT_EQ(highlights.size(), 1);
    runTask(clock, listener->dispose());
}

// The gate holds the first toggle inside its support-path request, so the second one arrives in
// the middle of the initialisation. It has to return without asking for the path again and without
// a second play.
TEST_F(WordListenerTest, ASecondToggleWhileInitialisingDoesNothing)
{
    writeFiles(R"([])");
    supportGate = std::make_shared<CompletionGate>();
    auto listener = makeListener();
    // Kept in a variable because it cannot finish until the gate opens; it is run to its end after
    // that.
    QCoro::Task<> first = listener->togglePlayback();
    runTask(clock, listener->togglePlayback());
    EXPECT_EQ(supportAsks, 1);
    supportGate->open();
    runTask(clock, std::move(first));
    EXPECT_EQ(player->calls.count(u"play"_s), 1);
    // An empty list is a valid timeline: the audio plays, with nothing to highlight.
    EXPECT_TRUE(listener->timeline().isEmpty());
    clock.advance(0ms);
    EXPECT_EQ(playingStates, QList<bool> {true});
    runTask(clock, listener->dispose());
}

TEST_F(WordListenerTest, AMalformedTimelinePlaysWithoutHighlights)
{
    writeFiles("{not json");
    auto listener = makeListener();
    runTask(clock, listener->togglePlayback());
    player->positions.add(1000ms);
    // Long enough for the debounce and for repeated sync ticks, so neither route produces a
    // highlight.
    clock.advance(100ms);
    EXPECT_TRUE(highlights.isEmpty());
    EXPECT_EQ(playingStates, QList<bool> {true});
    EXPECT_TRUE(errorMessages().isEmpty());
    runTask(clock, listener->dispose());
}

TEST_F(WordListenerTest, FailuresArePublishedAsErrorProgress)
{
    {
        SCOPED_TRACE("badBookId");
        auto listener = makeListener(u"../etc"_s);
        EXPECT_FALSE(runTask(clock, listener->initialize()));
        clock.advance(0ms);
        // The id is refused before a path is built from it, so the support folder is not even
        // asked for.
        EXPECT_EQ(supportAsks, 0);
        ASSERT_EQ(errorMessages().size(), 1);
        EXPECT_TRUE(errorMessages()[0].startsWith(u"Initialization failed: "_s));
        runTask(clock, listener->dispose());
    }
    // The next block counts messages from zero, so those of the previous listener are dropped.
    progressEvents.clear();
    {
        SCOPED_TRACE("downloadFails");
        // No files have been written yet, so the listener turns to the download, which answers
        // "offline". The player must not have been given a file by then.
        auto listener = makeListener();
        runTask(clock, listener->togglePlayback());
        clock.advance(0ms);
        EXPECT_EQ(downloads, 1);
        EXPECT_EQ(errorMessages(), QStringList {u"Download failed: offline"_s});
        EXPECT_TRUE(player->calls.isEmpty());
        runTask(clock, listener->dispose());
    }
    progressEvents.clear();
    {
        SCOPED_TRACE("playFailsTwice");
        // With both files present the download is skipped and the failure can come only from the
        // player.
        writeFiles("[]");
        auto listener = makeListener();
        // Covers the first attempt and its repeat. A third attempt would succeed, so the error
        // below also shows that the listener stops after two, and it publishes one message for
        // both.
        player->playFailures = 2;
        runTask(clock, listener->togglePlayback());
        clock.advance(0ms);
        EXPECT_EQ(errorMessages(), QStringList {u"Playback failed, please try again"_s});
        EXPECT_FALSE(listener->isPlaying());
        runTask(clock, listener->dispose());
    }
}

} // namespace
