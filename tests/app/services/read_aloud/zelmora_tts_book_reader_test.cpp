/*
 * Tests the read-aloud reader from start to disposal, along with the pause and prefetch rules and
 * the state value it publishes. A start leases and prepares the model through the runtime, then
 * requests clips one at a time from the fake host while a fake player plays them on the same
 * clock. Tests script the fakes first, start a reading, run until a published state meets a
 * condition, and compare logs and times. Start returns once synthesis is under way, not at the end
 * of the reading. After each case the fixture checks that no lease is held and no clip file
 * remains.
 */
#include "app/services/read_aloud/zelmora_tts_book_reader.h"
#include "app/services/read_aloud/zelmora_tts_reading_rules.h"
#include "app/services/read_aloud/zelmora_tts_voice_preferences.h"
#include "app/storage/memory_store.h"
#include "app/utils/async/completion_gate.h"
#include "tests/app/services/read_aloud/read_aloud_fakes.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Phase = ZelmoraTtsPlaybackPhase;
using Reader = ZelmoraTtsBookReader;

namespace {

// The highlight index equals the position, so a test can compare either with the segment it passed
// in.
ZelmoraTtsBookSegment paragraph(int position, QString text)
{
    return ZelmoraTtsBookSegment {
        .position = position, .highlightIndex = position, .text = std::move(text), .isParagraph = true};
}

ZelmoraTtsBookSegment heading(int position, QString text)
{
    return ZelmoraTtsBookSegment {
        .position = position, .highlightIndex = position, .text = std::move(text), .isHeading = true};
}

// Waits for published states until one satisfies the test (QCoro's signal awaiter may resume a finished wait).
QCoro::Task<> until(Reader *reader, std::function<bool()> done)
{
    // The condition is tested before waiting, so a state that already fits returns at once. It is
    // tested again only after something is published, so a condition on other data, such as the
    // request count, is noticed with the next state change.
    while (!done()) {
        auto published = std::make_shared<CompletionGate>();
        const QMetaObject::Connection connection = QObject::connect(reader, &Reader::stateChanged, [published] {
            // Several states may be published before the waiting coroutine resumes, and the gate
            // is opened for the first of them only. The slot shares ownership of the gate, so a
            // late signal finds it alive.
            if (!published->isOpen())
                published->open();
        });
        co_await published->wait();
        QObject::disconnect(connection);
    }
}

MethodError hostError(const char *code, const char *message)
{
    return MethodError {code, std::string(message), {}};
}

} // namespace

TEST(ZelmoraTtsReadingRules, PausesFollowTheMarkAndTheSegmentBoundary)
{
    const ZelmoraTtsBookSegment text = paragraph(0, u"Сөз."_s);
    const ZelmoraTtsBookSegment title = heading(1, u"Тарау"_s);
    // Pauses are divided by the speed: 270 ms at 0.75 is 360, and 55 ms at 0.75 is 73.3, given as
    // 73. The flag says whether the text is the last chunk of its segment, and an absent next
    // segment means that the reading ends there. So the same sentence gets 205 ms before another
    // paragraph but 160 at the very end.
    const struct {
        const char *name;
        ZelmoraTtsBookSegment segment;
        bool last;
        std::optional<ZelmoraTtsBookSegment> next;
        QString text;
        double speed;
        qint64 ms;
    } rows[] = {
        {"beforeAHeading", text, true, title, u"Сөз."_s, 1.0, 270},
        {"beforeAHeadingSlow", text, true, title, u"Сөз."_s, 0.75, 360},
        {"afterAHeading", title, true, text, u"Тарау"_s, 1.0, 255},
        {"betweenHeadings", title, true, title, u"Тарау"_s, 1.0, 195},
        {"ellipsisInGuillemets", text, false, std::nullopt, u"«Сөз...»"_s, 1.0, 195},
        {"comma", text, false, std::nullopt, u"бір,"_s, 1.0, 55},
        {"commaSlow", text, false, std::nullopt, u"бір,"_s, 0.75, 73},
        {"question", text, false, std::nullopt, u"ме?"_s, 1.0, 175},
        {"paragraphBoundary", text, true, paragraph(2, u"Келесі."_s), u"Сөз."_s, 1.0, 205},
        {"lastOfAllKeepsTheMark", text, true, std::nullopt, u"Сөз."_s, 1.0, 160},
        {"speedBeyondTheRangeIsClamped", text, false, std::nullopt, u"сөз"_s, 9.0, 33},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            ZelmoraTtsReadingRules::computePauseDuration(row.segment, row.last, row.next, row.text, row.speed).count(),
            row.ms);
    }
    // The bounds hold outside the usable speeds as well: 270 ms divided by an unclamped 0.01 would
    // be 27 seconds.
    for (const double speed : {0.01, 0.5, 0.75, 1.0, 1.5, 4.0}) {
        for (const QString &mark : {u"сөз"_s, u"сөз…"_s, u"сөз..."_s, u"сөз!"_s}) {
            const qint64 ms = ZelmoraTtsReadingRules::computePauseDuration(text, true, title, mark, speed).count();
            EXPECT_GE(ms, 30);
            EXPECT_LE(ms, 400);
        }
    }
}

TEST(ZelmoraTtsReadingRules, PrefetchLimitFollowsMemoryCoresAndRatio)
{
    // The ratio is synthesis time over clip time, so less is faster. An absent ratio, one that is
    // not a number and a slow 1.3 all give 2. Zero available memory means unknown and is made up
    // from the total: the second and third rows differ in the total alone and give 10 and 8, and
    // with no total either the limit is 3.
    const struct {
        const char *name;
        int available;
        int cores;
        std::optional<double> ratio;
        int total;
        int limit;
    } rows[] = {
        {"unmeasuredIsTwo", 16000, 16, std::nullopt, 32000, 2},
        {"fastBigMachine", 0, 8, 0.4, 16384, 10},
        {"availableFromTotal", 0, 8, 0.4, 8000, 8},
        {"slowRatio", 8000, 8, 1.3, 16384, 2},
        {"fourCores", 8000, 4, 0.3, 16384, 4},
        {"noMemoryKnown", 0, 8, 0.3, 0, 3},
        {"nanRatio", 8000, 8, std::nan(""), 16384, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ZelmoraTtsReadingRules::computePrefetchSegmentLimit(row.available, row.cores, row.ratio, row.total),
            row.limit);
    }
}

TEST(ZelmoraTtsReaderState, CopyWithClearFlagsWinAndPhasesHaveTheirTextForm)
{
    ZelmoraTtsReaderState state;
    state = state.copyWith({.statusMessage = u"s"_s,
        .errorMessage = u"e"_s,
        .activeSegmentPosition = 4,
        .activeChunkIndex = 2,
        .totalChunksInSegment = 3,
        .activeChunkText = u"c"_s});
    // A new position and the clear flag are passed together on purpose: the flag wins, so 7 is
    // dropped. Clearing the segment also resets its chunk index, chunk count and chunk text, which
    // belong to no segment afterwards.
    const ZelmoraTtsReaderState cleared = state.copyWith(
        {.activeSegmentPosition = 7, .clearStatus = true, .clearError = true, .clearActiveSegment = true});
    EXPECT_EQ(cleared.statusMessage, std::nullopt);
    EXPECT_EQ(cleared.errorMessage, std::nullopt);
    EXPECT_EQ(cleared.activeSegmentPosition, std::nullopt);
    EXPECT_EQ(cleared.activeChunkText, std::nullopt);
    EXPECT_EQ(cleared.activeChunkIndex, 0);
    EXPECT_EQ(cleared.totalChunksInSegment, 0);
    EXPECT_EQ(zelmoraTtsPlaybackPhaseText(Phase::downloadingModel), u"ZelmoraTtsPlaybackPhase.downloadingModel"_s);
    // The fixture's wait for the end of a reading relies on isActive being false for an error and
    // true for a pause.
    EXPECT_FALSE(cleared.copyWith({.phase = Phase::error}).isActive());
    EXPECT_TRUE(cleared.copyWith({.phase = Phase::paused}).isActive());
}

class ZelmoraTtsBookReaderTest : public testing::Test {
protected:
    // The voice preferences are built from the store, the HTTP client and the clock, so those
    // members have to be declared before them.
    ZelmoraTtsBookReaderTest()
        : voices(ZelmoraTtsVoicePreferences::Dependencies {
            .openStore = [store = store]() -> QCoro::Task<std::shared_ptr<KvStore>> { co_return store; },
            .http = http,
            .popularUrl = QUrl(u"https://api.zelmora.test/api/tts/voices/popular"_s),
            .clock = clock,
            .sendChoice = [](QString) -> QCoro::Task<bool> { co_return true; }})
    {
        // The popular-voices request fails in every case here, so a voice is chosen without its
        // help.
        http.answer("GET", u"/api/tts/voices/popular"_s, FakeHttpAnswer::status(404));
    }

    void TearDown() override
    {
        if (reader) {
            // Disposal is awaited and the pending events are run before the checks, as leases and
            // clip files are given back during it. Several tests have disposed the reader already,
            // so a second dispose has to be harmless.
            reader->dispose();
            runTask(clock, reader->disposed());
            runPendingEvents();
        }
        // No lease held and no clip left after any case.
        EXPECT_EQ(models.held(), 0);
        EXPECT_TRUE(QDir(clipFolder()).entryList(QDir::Files).isEmpty());
    }

    Reader &make(Reader::Options options = {})
    {
        // The reader refers to the fixture's fakes, so it is declared after them and destroyed
        // first. The player gets the fake clock, which makes a clip end when the test advances
        // time. Calling this again replaces the reader, so the former one should have been
        // disposed.
        reader = std::make_unique<Reader>(std::move(options),
            Reader::Dependencies {.models = models,
                .runtime = runtime,
                .voices = voices,
                .clock = clock,
                .makePlayer = FakeAudioPlayer::factory(playerLog, &clock),
                .tempRoot = [path = temp.path()] { return path; },
                .loadEnglishLexicon = []() -> QCoro::Task<> { co_return; },
                .processorCount = 8});
        QObject::connect(reader.get(), &Reader::stateChanged, [this] { states.push_back(reader->state()); });
        // The karaoke value can be absent when the signal comes, for instance when no chunk is
        // shown, so it is tested before use.
        QObject::connect(reader.get(), &Reader::karaokeChanged, [this] {
            if (reader->karaoke())
                progress.append(reader->karaoke()->progress);
        });
        return *reader;
    }

    // Has to name the same folder the reader uses under its temporary root, or the check for
    // leftover clips would look in the wrong place.
    QString clipFolder() const { return QDir(temp.path()).filePath(u"zelmora_tts_cache"_s); }
    void start(const QList<ZelmoraTtsBookSegment> &segments, int position = 0)
    {
        runTask(clock, reader->startReading(segments, position));
    }
    void runUntil(std::function<bool()> done) { runTask(clock, until(reader.get(), std::move(done))); }
    void readToTheEnd()
    {
        // An error ends the wait just as a natural end does, so callers check completedNaturally
        // as well.
        runUntil([this] { return !reader->state().isActive(); });
    }
    QList<qint64> playTimes() const { return playerLog->playTimesMs; }

    // The order of these members matters: the host is built on the clock, and the runtime on the
    // host's end of the channel and the clock.
    FakeClock clock;
    FakeSynthesisHost host {clock};
    ZelmoraTtsRuntime runtime {host.appEnd(), clock};
    FakeModelAccess models;
    FakeHttpClient http;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    ZelmoraTtsVoicePreferences voices;
    std::shared_ptr<FakeAudioPlayer::Log> playerLog = std::make_shared<FakeAudioPlayer::Log>();
    QTemporaryDir temp;
    std::unique_ptr<Reader> reader;
    std::vector<ZelmoraTtsReaderState> states;
    QList<double> progress;
};

TEST_F(ZelmoraTtsBookReaderTest, ReadsEverySegmentToTheEndWithPausesAndKaraoke)
{
    make({.interSegmentPause = 120ms});
    // The positions have gaps, so the seeds checked below show that clips are numbered by their
    // order, 42, 43, 44, and not by position 0, 3, 5.
    start({paragraph(0, u"Бірінші сөйлем."_s), heading(3, u"Тарау"_s), paragraph(5, u"Соңғы сөйлем."_s)});
    EXPECT_EQ(reader->state().phase, Phase::synthesizing);
    EXPECT_EQ(reader->state().speakers, (QStringList {u"F2"_s, u"M2"_s}));
    readToTheEnd();

    EXPECT_EQ(reader->state().phase, Phase::idle);
    EXPECT_TRUE(reader->state().completedNaturally);
    EXPECT_EQ(playerLog->finished.size(), 3);
    const QList<qint64> plays = playerLog->playTimesMs;
    const QList<qint64> ends = playerLog->endTimesMs;
    ASSERT_EQ(plays.size(), 3);
    EXPECT_EQ(plays[1] - ends[0], 120); // the fixed pause, whatever the marks say
    EXPECT_EQ(plays[2] - ends[1], 120);
    EXPECT_EQ(clock.steadyMicros() / 1000, ends[2]); // no pause after the last clip
    QList<int> seeds;
    for (const auto &request : host.requests)
        seeds.append(request.seed);
    EXPECT_EQ(seeds, (QList<int> {42, 43, 44}));
    EXPECT_TRUE(progress.contains(1.0));
    // A 500 ms clip leaves room for about 15 pushes, so three clips pass this bound easily.
    EXPECT_GT(progress.count(), 10); // pushed by the 33 ms timer while each clip played
    EXPECT_TRUE(reader->pendingClipFiles().isEmpty());
}

TEST_F(ZelmoraTtsBookReaderTest, ComputedPauseBeforeAHeadingAndNfeCappedForASlowDevice)
{
    host.engine[EncodableValue("defaultNfe")] = 16;
    // 650 ms for a clip of 500 ms is the ratio 1.3.
    host.synthDelay = 650ms; // 1.3 s of synthesis per second of audio
    make();
    start({paragraph(0, u"Бірінші сөйлем."_s), heading(1, u"Тарау"_s), paragraph(2, u"Үшінші."_s),
        paragraph(3, u"Төртінші."_s)});
    runUntil([this] { return host.requests.size() >= 2; });
    // Reaches the requests that arrive from now on: 250 ms for 500 ms is 0.5. The host took the
    // delay for the running request when it arrived.
    host.synthDelay = 250ms; // the ratio falls toward 0.5
    readToTheEnd();

    QList<int> nfes;
    for (const auto &request : host.requests)
        nfes.append(request.nfe);
    // The first request uses the engine's default, as nothing has been measured yet. The slow
    // first clip then brings the value down to 6, and it stays there although the later clips are
    // faster.
    EXPECT_EQ(nfes, (QList<int> {16, 6, 6, 6}));
    EXPECT_EQ(playerLog->playTimesMs[1] - playerLog->endTimesMs[0], 270);
    EXPECT_TRUE(reader->state().completedNaturally);
}

TEST_F(ZelmoraTtsBookReaderTest, HostRefusalsAreRetriedOnceEach)
{
    // The first request is refused and the empty entry lets its repeat through. The third request,
    // the first for the second segment, is cancelled, and its repeat meets an empty queue and
    // succeeds.
    host.synthErrors = {hostError("not_prepared", "Zelmora TTS моделі әлі дайындалмаған."), MethodError {},
        hostError("cancelled", "Дыбыстау тоқтатылды.")};
    make();
    start({paragraph(0, u"Бір."_s), paragraph(1, u"Екі."_s)});
    readToTheEnd();
    EXPECT_TRUE(reader->state().completedNaturally);
    // Only the not_prepared answer leads to another prepare; a cancelled synthesis is simply sent
    // again. The lease count of one shows that the second prepare reuses the model already held.
    EXPECT_EQ(host.count(u"prepare"_s), 2);
    QList<int> seeds;
    for (const auto &request : host.requests)
        seeds.append(request.seed);
    EXPECT_EQ(seeds, (QList<int> {42, 42, 43, 43})); // each repeat sends the same request again
    EXPECT_EQ(models.acquired, 1);
}

TEST_F(ZelmoraTtsBookReaderTest, AFailedPrepareRollsBackOnceWithANewLease)
{
    host.prepareErrors = {hostError("tts_prepare_failed", "Модель жүктелмеді.")};
    models.restoreAnswers = {true};
    make();
    start({paragraph(0, u"Бір."_s)});
    readToTheEnd();
    EXPECT_TRUE(reader->state().completedNaturally);
    // The first lease points at the current model, whose prepare fails. The restore switches the
    // path, so a second lease is needed to reach the earlier model. The check after the test shows
    // that both were given back.
    EXPECT_EQ(host.preparedPaths, (QStringList {u"/models/current.vspl"_s, u"/models/previous.vspl"_s}));
    EXPECT_EQ(models.acquired, 2);
}

TEST_F(ZelmoraTtsBookReaderTest, PreparationFailuresThatReachTheState)
{
    // A second failure shows its own message and leads to no further rollback. An error that
    // mentions memory, in whatever case, skips the rollback, and an error without a message gets
    // the general text.
    const struct {
        const char *name;
        std::deque<MethodError> errors;
        bool previousModel;
        int restores;
        QString message;
    } rows[] = {
        {"secondFailure", {hostError("tts_prepare_failed", "Бірінші."), hostError("tts_prepare_failed", "Екінші.")},
            true, 1, u"Екінші."_s},
        {"memoryNeverRollsBack", {hostError("tts_prepare_failed", "Not enough MEMORY")}, true, 0,
            u"Not enough MEMORY"_s},
        {"noPreviousModel", {MethodError {"model_missing", std::nullopt, {}}}, false, 1,
            u"Zelmora TTS дайындау сәтсіз."_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        host.prepareErrors = row.errors;
        // Two answers are supplied so that a second rollback would be possible if the reader tried
        // one; the restore count shows whether it did.
        models.restoreAnswers = {row.previousModel, row.previousModel};
        models.restores = 0;
        make();
        start({paragraph(0, u"Бір."_s)});
        EXPECT_EQ(reader->state().phase, Phase::error);
        EXPECT_EQ(reader->state().errorMessage, row.message);
        EXPECT_EQ(models.restores, row.restores);
        EXPECT_EQ(models.held(), 0);
        // Disposed before the next row builds another reader over the same fakes.
        reader->dispose();
        runTask(clock, reader->disposed());
    }
}

TEST_F(ZelmoraTtsBookReaderTest, EngineAnswersShapeTheOfferedVoices)
{
    // Without a speaker list the reader offers a single voice, F2, and still starts.
    host.engine.erase(EncodableValue("speakers"));
    make();
    start({paragraph(0, u"Бір."_s)});
    EXPECT_EQ(reader->state().speakers, QStringList {u"F2"_s});
    runTask(clock, reader->stop());

    // The engine map is read again by the prepare of the second start. Its one voice is recognised
    // despite the blanks around it and the capitals, and is left out, so no speaker remains and
    // the start fails.
    host.engine[EncodableValue("speakers")] = EncodableList {EncodableValue(" Арман (Терең дауыс) ")};
    start({paragraph(0, u"Бір."_s)});
    EXPECT_EQ(reader->state().phase, Phase::error);
    EXPECT_EQ(reader->state().errorMessage, u"Қолжетімді диктор табылмады."_s);
}

TEST_F(ZelmoraTtsBookReaderTest, TheVoiceComesFromTheBookChoiceAndTheDroppedDefaultFallsToTheFirst)
{
    // The first voice is dropped here as well, in lower case this time. What is offered is then F2
    // at 0 and M2 at 1, while the engine still counts them as 1 and 2, so the reader has to
    // translate between the two numberings.
    host.engine[EncodableValue("speakers")]
        = EncodableList {EncodableValue("арман (терең дауыс)"), EncodableValue("F2"), EncodableValue("M2")};
    make({.voiceMemoryKey = u"book-7"_s});
    start({paragraph(0, u"Бір."_s)});
    EXPECT_EQ(reader->state().speakers, (QStringList {u"F2"_s, u"M2"_s}));
    EXPECT_EQ(reader->state().selectedVoiceIndex, 0); // the default was dropped
    runTask(clock, reader->stop());

    runTask(clock, store->setString(ZelmoraTtsVoicePreferences::bookKey(u"book-7"_s), u"m2"_s));
    runTask(clock, reader->setVoiceIndex(-3)); // clamped to the voice already selected: nothing
    runTask(clock, reader->setVoiceIndex(1));
    EXPECT_EQ(reader->state().selectedVoiceIndex, 1);
    // Requests of the first reading are dropped, so the entry checked below belongs to the second.
    host.requests.clear();
    start({paragraph(0, u"Бір."_s)});
    runPendingEvents();
    ASSERT_FALSE(host.requests.isEmpty());
    EXPECT_EQ(host.requests[0].voiceIndex, 2); // the engine's own index of M2
}

TEST_F(ZelmoraTtsBookReaderTest, StopWhileSynthesisingCancelsTheHostAndLeavesNoClip)
{
    host.holdSynthesis = true;
    make();
    start({paragraph(0, u"Бір."_s)});
    // Gives the reader the turns it needs to send its request, which the host then holds.
    runPendingEvents();
    ASSERT_EQ(host.requests.size(), 1);
    // An empty list will do, because in this phase the call stops the reading and does not start
    // one.
    runTask(clock, reader->startOrToggle({}, 0)); // the play button while waiting for a clip stops
    EXPECT_EQ(host.count(u"cancel"_s), 1);
    EXPECT_EQ(reader->state().phase, Phase::idle);
    EXPECT_FALSE(reader->state().completedNaturally);
    // The host's "cancelled" answer still has to reach the reader, which must not take it for a
    // failure or send the request again.
    runPendingEvents();
    EXPECT_TRUE(reader->pendingClipFiles().isEmpty());
}

TEST_F(ZelmoraTtsBookReaderTest, OfTwoQuickStartsOnlyTheSecondPlays)
{
    make();
    const QList<ZelmoraTtsBookSegment> segments {paragraph(0, u"Бір."_s), paragraph(1, u"Екі."_s)};
    // Neither task is run to its end before the other begins, so the second start overtakes the
    // first in the middle of its preparation.
    QCoro::Task<> first = reader->startReading(segments, 0);
    QCoro::Task<> second = reader->startReading(segments, 1);
    runTask(clock, std::move(first));
    runTask(clock, std::move(second));
    readToTheEnd();
    EXPECT_TRUE(reader->state().completedNaturally);
    ASSERT_EQ(playerLog->finished.size(), 1);
    EXPECT_TRUE(playerLog->finished[0].contains(u"_2_"_s)) << playerLog->finished[0].toStdString();
    // States without an active segment pass, since an empty optional differs from 0. What may not
    // appear is segment 0, which only the first start would have read.
    for (const ZelmoraTtsReaderState &state : states)
        EXPECT_NE(state.activeSegmentPosition, 0);
}

TEST_F(ZelmoraTtsBookReaderTest, DisposeDuringPreparationPublishesNothingAfter)
{
    make();
    int afterDispose = 0;
    // Disposes from inside the reader's own signal, the moment preparation begins. The disposed
    // test comes first, so a state published after that is counted and not acted on.
    QObject::connect(reader.get(), &Reader::stateChanged, [this, &afterDispose] {
        if (reader->isDisposed())
            ++afterDispose;
        else if (reader->state().phase == Phase::preparingEngine)
            reader->dispose();
    });
    start({paragraph(0, u"Бір."_s)});
    runTask(clock, reader->disposed());
    EXPECT_EQ(afterDispose, 0);
    // The state stays as it was at disposal, without a closing idle or error.
    EXPECT_EQ(reader->state().phase, Phase::preparingEngine);
    EXPECT_EQ(playerLog->count(u"dispose"_s), 1);
    EXPECT_EQ(host.count(u"synthesizeToFile"_s), 0);
}

TEST_F(ZelmoraTtsBookReaderTest, StartRefusalsAndControlLimits)
{
    make();
    // Segments of nothing but white space are left out, which leaves none to read. The start fails
    // before a lease is taken.
    start({paragraph(0, u"  "_s), paragraph(1, u"\n"_s)});
    EXPECT_EQ(reader->state().phase, Phase::error);
    EXPECT_EQ(reader->state().errorMessage, u"Оқитын мәтін сегменттері табылмады."_s);
    EXPECT_EQ(models.acquired, 0);

    // Both values lie above the limit of 1.5 and end up there.
    runTask(clock, reader->setSpeed(2.0));
    EXPECT_EQ(reader->state().speed, 1.5);
    runTask(clock, reader->setSpeed(1.505));
    EXPECT_EQ(reader->state().speed, 1.5);
    runTask(clock, reader->setVoiceIndex(1)); // no speakers known yet
    EXPECT_EQ(reader->state().selectedVoiceIndex, 0);
}

TEST_F(ZelmoraTtsBookReaderTest, AProducerErrorAfterThreeClipsPlaysThemThenShowsIt)
{
    // Three empty entries let the first three requests through, and the fourth fails while clips
    // are still waiting to be played.
    host.synthErrors
        = {MethodError {}, MethodError {}, MethodError {}, hostError("tts_synth_failed", "Синтез сәтсіз аяқталды.")};
    make();
    start({paragraph(0, u"Бір."_s), paragraph(1, u"Екі."_s), paragraph(2, u"Үш."_s), paragraph(3, u"Төрт."_s)});
    // Waits for the error itself. The three finished clips then show that it was held back until
    // the sound already made had been heard.
    runUntil([this] { return reader->state().phase == Phase::error; });
    EXPECT_EQ(playerLog->finished.size(), 3);
    EXPECT_EQ(reader->state().errorMessage, u"Синтез сәтсіз аяқталды."_s);
    EXPECT_FALSE(reader->state().authRequired);
}

TEST_F(ZelmoraTtsBookReaderTest, InstallationFailuresAndAnUnsafeClipFolderFailTheStart)
{
    models.ready = false;
    models.installFailure = u"Zelmora TTS моделін жүктеу үшін аккаунтқа кіріңіз."_s;
    models.authRequired = true;
    make();
    start({paragraph(0, u"Бір."_s)});
    EXPECT_EQ(reader->state().phase, Phase::error);
    EXPECT_TRUE(reader->state().authRequired);
    EXPECT_EQ(reader->state().errorMessage, models.installFailure);

    // With no failure set, the installation succeeds and makes the model ready. The fake's
    // authRequired is still true but has no effect now, so the reader's own flag must have been
    // reset by the second start.
    models.installFailure.reset();
    QTemporaryDir elsewhere;
    // Puts a symbolic link where the clip folder belongs. This works only while that folder does
    // not exist, which also shows that the failed start did not create it.
    ASSERT_TRUE(QFile::link(elsewhere.path(), clipFolder()));
    start({paragraph(0, u"Бір."_s)});
    EXPECT_EQ(reader->state().phase, Phase::error);
    EXPECT_FALSE(reader->state().authRequired);
    EXPECT_EQ(reader->state().errorMessage, u"Дыбыс файлдарының уақытша қалтасы қауіпсіз емес."_s);
    EXPECT_EQ(models.held(), 0);
    // The folder is refused before the engine is prepared.
    EXPECT_EQ(host.count(u"prepare"_s), 0);
    // The link's target is gone once this test body ends, so the link is removed before the
    // fixture lists the folder.
    QFile::remove(clipFolder());
}

TEST_F(ZelmoraTtsBookReaderTest, PauseHoldsTheClipAndResumeFinishesIt)
{
    make();
    start({paragraph(0, u"Бір."_s)});
    runUntil([this] { return reader->state().phase == Phase::playing; });
    runTask(clock, reader->startOrToggle({}, 0)); // the play button while playing pauses
    EXPECT_EQ(reader->state().phase, Phase::paused);
    // Twenty times the length of the clip, so it would have ended long ago if the pause had not
    // stopped it.
    clock.advance(10s);
    EXPECT_TRUE(playerLog->finished.isEmpty());
    // There is no segment after the last, so the skip starts that one over. The abandoned run does
    // not count as finished, which is why one finished clip is expected at the end.
    runTask(clock, reader->skipNext()); // the last segment while paused restarts it
    runUntil([this] { return reader->state().phase == Phase::playing; });
    runTask(clock, reader->skipNext()); // ... and while playing does nothing
    EXPECT_EQ(reader->state().phase, Phase::playing);
    runTask(clock, reader->pause());
    runTask(clock, reader->resume());
    EXPECT_EQ(reader->state().phase, Phase::playing);
    readToTheEnd();
    EXPECT_TRUE(reader->state().completedNaturally);
    EXPECT_EQ(playerLog->finished.size(), 1);
}

TEST_F(ZelmoraTtsBookReaderTest, PausedWhileTheNextChunkIsPreparedTheLastSpokenWordStaysLit)
{
    host.holdSynthesis = true;
    make();
    start({paragraph(0, u"Бірінші сөйлем."_s), paragraph(1, u"Екінші сөйлем."_s)});
    runPendingEvents();
    host.releaseHeld();
    // Releasing the first clip cleared the flag, so it is set again before the request for the
    // second segment arrives.
    host.holdSynthesis = true; // the second segment's clip is late
    // Both parts are needed: the phase is synthesizing before the first clip as well, and the
    // finished count tells the two moments apart.
    runUntil([this] { return playerLog->finished.size() == 1 && reader->state().phase == Phase::synthesizing; });
    ASSERT_TRUE(reader->karaoke() && reader->karaoke()->isSynthesizing);

    // While the second chunk is being prepared the karaoke shows that chunk. A pause goes back to
    // the last one heard, segment 0, with its progress at the end.
    runTask(clock, reader->pause());
    EXPECT_EQ(reader->state().phase, Phase::paused);
    ASSERT_TRUE(reader->karaoke());
    EXPECT_EQ(reader->karaoke()->segmentPosition, 0);
    EXPECT_FALSE(reader->karaoke()->isSynthesizing) << "the spoken chunk is shown, not a chunk being prepared";
    EXPECT_EQ(reader->karaoke()->progress, 1.0) << "up to its last word";

    // The clip arrives during the pause and has to be kept. Two seconds pass without a second
    // play, and the resume then starts it without another wait for synthesis.
    host.releaseHeld(); // ready while paused: nothing plays
    runPendingEvents();
    clock.advance(2s);
    EXPECT_EQ(playerLog->playTimesMs.size(), 1);
    EXPECT_EQ(reader->state().phase, Phase::paused);

    runTask(clock, reader->resume());
    EXPECT_EQ(reader->state().phase, Phase::playing) << "the clip ready meanwhile plays at once";
    EXPECT_EQ(reader->state().activeSegmentPosition, 1);
    ASSERT_TRUE(reader->karaoke());
    EXPECT_EQ(reader->karaoke()->segmentPosition, 1);
    EXPECT_FALSE(reader->karaoke()->isSynthesizing);
    readToTheEnd();
    EXPECT_TRUE(reader->state().completedNaturally);
    EXPECT_EQ(playerLog->finished.size(), 2);
}
