/*
 * Drives the voice input controller through recording, saving, transcribing, exporting and
 * disposal, with fakes for the microphone, the recogniser and the models. Most tests share a
 * fixture that builds the controller, keeps raw pointers to the fakes it owns, and logs the
 * statuses and phases seen on each change signal. Time moves only when a test advances the fake
 * clock or runs a task on it, so durations come out exact. Saved state is checked by reading the
 * session back from disk through a separate store. The last tests build their own controller, to
 * start from an unreadable session or to use the device capture with a recorder that fails.
 */
#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/services/secretary/ai_voice_capture.h"
#include "app/services/secretary/ai_voice_note_store.h"
#include "app/services/speech_models/ai_secretary_runtime_exception.h"
#include "app/utils/async/completion_gate.h"
#include "engine/audio/audio_recorder.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_voice_input.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_microphone_permission.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kNotSaved = u"Дыбыс жазбасы сақталмады. Қайта көріңіз."_s;
const QString kNoSpeech = u"Сөйлеу дыбысы анықталмады. Қайта сөйлеп көріңіз."_s;
const QString kFirstDownload = u"Модель бірінші рет құрылғыға жүктелуде — бұған сәл уақыт кетеді…"_s;

// The store, capture and recogniser pointers do not own anything: the controller does, so they are
// valid only while it lives. The capture pointer stays null until the controller first asks for a
// capture, which is why tests call begin before they set faults on it.
struct VoiceFixture : ::testing::Test {
    QTemporaryDir scratch;
    FakeClock clock;
    // Built from scratch, so it has to be declared after it; members are initialised in order of
    // declaration.
    QString folder = scratch.filePath(u"ai_voice_notes"_s);
    VoiceTestStore *store = nullptr;
    FakeVoiceCapture *capture = nullptr;
    FakeVoiceRecogniser *recogniser = nullptr;
    std::shared_ptr<FakeVoiceModels> models = std::make_shared<FakeVoiceModels>();
    std::unique_ptr<AiVoiceInputController> controller;
    QStringList statuses;
    QList<AiVoicePhase> phases;
    int notifications = 0;

    void SetUp() override { make(); }

    // Wires the fakes into a new controller and loads its session, so each test starts from an
    // initialised controller with an empty folder.
    void make()
    {
        AiVoiceInputController::Parts parts;
        parts.clock = &clock;
        parts.models = models;
        auto ownRecogniser = std::make_unique<FakeVoiceRecogniser>();
        // The address is taken before the move, after which ownRecogniser is null.
        recogniser = ownRecogniser.get();
        parts.recogniser = std::move(ownRecogniser);
        // The factory notes the address of what it makes, so the pointer follows the store the
        // controller is really using.
        parts.makeStore = [this] {
            auto made = std::make_unique<VoiceTestStore>(clock, folder);
            store = made.get();
            return made;
        };
        parts.makeCapture = [this] {
            auto made = std::make_unique<FakeVoiceCapture>();
            capture = made.get();
            return made;
        };
        // Adding a full stop makes formatted text differ from raw text, so a batch that mixed up
        // the two would be noticed.
        parts.formatter = [](QString text) -> QCoro::Task<QString> { co_return text + u'.'; };
        controller = std::make_unique<AiVoiceInputController>(std::move(parts));
        // Connected before initializeNotes so that changes during loading are logged too.
        QObject::connect(controller.get(), &AiVoiceInputController::changed, [this] {
            ++notifications;
            // Only neighbouring repeats are dropped. A status that comes back after another one is
            // logged again, so the list keeps the order of the steps.
            if (statuses.isEmpty() || statuses.last() != controller->statusText())
                statuses << controller->statusText();
            if (phases.isEmpty() || phases.last() != controller->phase())
                phases << controller->phase();
        });
        runTask(clock, controller->initializeNotes());
    }

    void TearDown() override
    {
        // Lets work already due finish before the leases are counted; a lease still open after
        // that was not returned on some path.
        clock.advance(0ms);
        EXPECT_EQ(models->openLeases, 0);
    }

    AiVoiceInputController &c() { return *controller; }

    // Holds the talk control for the duration, then lifts it.
    void record(std::chrono::milliseconds held)
    {
        runTask(clock, c().begin());
        // A failed ASSERT leaves only this helper, not the calling test, so a test goes on even
        // when recording did not start.
        ASSERT_EQ(c().phase(), AiVoicePhase::Recording);
        clock.advance(held);
        // The release task covers the save and, when the behaviour is Now, the transcription after
        // it.
        runTask(clock, c().release());
    }

    QString attachedFile(const QString &name)
    {
        const QString path = scratch.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // Placeholder bytes, not playable audio. They will do because the fake recogniser supplies
        // the text.
        file.write("RIFF....WAVE");
        return path;
    }

    // Reads the session with a fresh store, so the result shows what was written and not what the
    // controller holds in memory.
    AiVoiceSession onDisk()
    {
        LocalAiVoiceNoteStore reader(clock, [this] { return folder; });
        return runTask(clock, reader.load());
    }
};

// Checks the mapping from amplitude to a meter level between 0 and 1, including zero, negative and
// NaN input, which all give 0.
TEST(AiVoiceLevels, LevelOfAmplitude)
{
    struct Case {
        double rms;
        double level;
    };
    // The scale is linear in decibels, from -60 dB (amplitude 0.001) at 0 to -5 dB at 1. Halfway
    // is -32.5 dB: (-32.5 + 60) / 55 = 0.5. Values outside the range are clamped.
    const Case cases[] = {{0.001, 0}, {0.0001, 0}, {std::pow(10.0, -5.0 / 20), 1}, {1, 1}, {0, 0}, {-1, 0},
        {std::nan(""), 0}, {std::pow(10.0, -32.5 / 20), 0.5}};
    for (const Case &test : cases)
        EXPECT_NEAR(AiVoiceInputController::levelOf(test.rms), test.level, 1e-9) << test.rms;
}

// A preview has 32 values whatever the input length, except that empty input stays empty.
TEST(AiVoiceLevels, PreviewHoldsThirtyTwoValues)
{
    EXPECT_TRUE(AiVoiceInputController::levelPreview({}).isEmpty());

    QList<double> ten;
    for (int i = 0; i < 10; ++i)
        ten << i / 10.0;
    const QList<double> fromTen = AiVoiceInputController::levelPreview(ten);
    ASSERT_EQ(fromTen.size(), 32);
    EXPECT_EQ(fromTen.first(), 0.0);
    // Value i is taken from index i * 10 / 32, rounded down: 3 gives 0.94, so index 0; 4 gives
    // 1.25, so index 1 (0.1); 31 gives 9.69, so index 9 (0.9).
    EXPECT_EQ(fromTen[3], 0.0);
    EXPECT_EQ(fromTen[4], 0.1);
    EXPECT_EQ(fromTen.last(), 0.9);

    QList<double> many;
    for (int i = 0; i < 64; ++i)
        many << i;
    const QList<double> fromMany = AiVoiceInputController::levelPreview(many);
    ASSERT_EQ(fromMany.size(), 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(fromMany[i], 2 * i);
}

TEST_F(VoiceFixture, ReleaseSavesTheCaptureAsAPendingNote)
{
    record(1200ms);
    EXPECT_EQ(c().phase(), AiVoicePhase::Idle);
    EXPECT_FALSE(c().errorMessage());
    ASSERT_EQ(c().notes().size(), 1);
    const AiVoiceNote note = c().notes().first();
    EXPECT_EQ(note.name, u"Дыбыс жазбасы"_s);
    // The length comes from the fake clock: 1200 ms held gives 1.2 seconds.
    EXPECT_DOUBLE_EQ(note.seconds, 1.2);
    EXPECT_EQ(note.levels.size(), 32);
    EXPECT_FALSE(note.transcribed);
    EXPECT_EQ(c().savedCaptureCount(), 1);
    EXPECT_EQ(c().lastSavedNoteId(), note.id);
    EXPECT_EQ(c().pendingNoteCount(), 1);
    EXPECT_EQ(onDisk().notes, c().notes());
    EXPECT_TRUE(statuses.contains(u"Дыбыс жазбасы сақталуда…"_s));
}

TEST_F(VoiceFixture, RecordingKeepsTheLastTwentyLevels)
{
    runTask(clock, c().begin());
    for (int i = 0; i < 25; ++i) {
        // The five loud values go in first. Of 25 values the oldest five must be dropped, which
        // leaves a list starting with 0.0; dropping the newest would leave 1.0 in front.
        capture->onLevel(i < 5 ? 1.0 : 0.0, i * 0.1);
        clock.advance(100ms);
    }
    ASSERT_EQ(c().levels().size(), 20);
    EXPECT_EQ(c().levels().first(), 0.0);
    runTask(clock, c().cancel());
}

// Covers a release that arrives while the microphone is still starting: the start must end in a
// cancel, with no note and no error.
TEST_F(VoiceFixture, LiftedBeforeTheMicrophoneStartedKeepsNothing)
{
    runTask(clock, c().begin()); // makes the capture
    runTask(clock, c().cancel());
    // The hook runs inside the capture's start and cannot await, so the release task is begun and
    // its handle dropped.
    capture->duringStart = [this] {
        QCoro::Task<> lifted = c().release();
        Q_UNUSED(lifted);
    };
    // The count is compared with its earlier value because the same capture has already been
    // through one begin and cancel.
    const int cancelsBefore = capture->cancels;
    runTask(clock, c().begin());
    EXPECT_EQ(capture->cancels, cancelsBefore + 1);
    EXPECT_EQ(c().phase(), AiVoicePhase::Idle);
    EXPECT_FALSE(c().errorMessage());
    EXPECT_TRUE(c().notes().isEmpty());
}

TEST_F(VoiceFixture, HoldingPastTheLimitSavesExactlyThreeMinutes)
{
    runTask(clock, c().begin());
    // One second past the limit. The limit itself stops the recording, so the phase is already
    // Saving although nobody released the control.
    clock.advance(181s);
    ASSERT_EQ(c().phase(), AiVoicePhase::Saving);
    runTask(clock, c().cancel()); // waits for the save, never interrupts it
    EXPECT_EQ(c().phase(), AiVoicePhase::Idle);
    // The clock moved 181 seconds, but both the elapsed time and the saved note stop at 180.
    EXPECT_EQ(c().elapsed(), 180s);
    ASSERT_EQ(c().notes().size(), 1);
    EXPECT_DOUBLE_EQ(c().notes().first().seconds, 180);
}

// Once cancellation is armed, release takes the cancel path: the capture sees one cancel and no
// stop, and the armed flag is cleared for the next recording.
TEST_F(VoiceFixture, ArmedReleaseDiscardsTheRecording)
{
    runTask(clock, c().begin());
    clock.advance(2s);
    c().armCancellation(true);
    EXPECT_TRUE(c().cancelArmed());
    runTask(clock, c().release());
    EXPECT_EQ(capture->cancels, 1);
    EXPECT_EQ(capture->stops, 0);
    EXPECT_FALSE(c().cancelArmed());
    EXPECT_EQ(c().phase(), AiVoicePhase::Idle);
    EXPECT_TRUE(c().notes().isEmpty());
    EXPECT_FALSE(c().errorMessage());
    EXPECT_TRUE(phases.contains(AiVoicePhase::Cancelling));
}

TEST_F(VoiceFixture, CaptureWithoutAFileReportsTheLostNote)
{
    runTask(clock, c().begin());
    // Set after begin, since that call is what creates the capture.
    capture->stopWithoutPath = true;
    runTask(clock, c().release());
    EXPECT_EQ(c().errorMessage(), kNotSaved);
    EXPECT_TRUE(c().notes().isEmpty());
    EXPECT_EQ(c().savedCaptureCount(), 0);
}

TEST_F(VoiceFixture, MicrophoneStartFailureIsReported)
{
    // This first round exists only to have the capture made, so that the next start can be told to
    // fail.
    runTask(clock, c().begin());
    runTask(clock, c().cancel());
    capture->startFailure = u"device busy"_s;
    runTask(clock, c().begin());
    EXPECT_EQ(c().errorMessage(), u"Дауыс енгізуді бастау сәтсіз. Микрофон рұқсаты мен тану моделін тексеріңіз."_s);
    EXPECT_EQ(c().phase(), AiVoicePhase::Idle);
}

TEST_F(VoiceFixture, ClipEndIsSentOnlyForRecordingsWithLevels)
{
    // 50 ms is too short to yield any levels, while 300 ms yields some. That difference decides
    // which note carries a clip end.
    record(50ms);
    record(300ms);
    ASSERT_EQ(c().notes().size(), 2);
    EXPECT_TRUE(c().notes()[0].levels.isEmpty());
    runTask(clock, c().transcribeQueued());
    ASSERT_TRUE(recogniser->context);
    // The list runs parallel to the notes: a note without levels keeps an empty entry, so
    // positions still match.
    const QList<std::optional<double>> clipEnds = recogniser->context->clipEndSeconds;
    ASSERT_EQ(clipEnds.size(), 2);
    EXPECT_FALSE(clipEnds[0]);
    ASSERT_TRUE(clipEnds[1]);
    // The clip end is the note's creation time in seconds since the epoch, with milliseconds as
    // the fraction, not an offset into the audio.
    EXPECT_DOUBLE_EQ(*clipEnds[1], double(c().notes()[1].createdAt.toMSecsSinceEpoch()) / 1000);
}

// A recording and an attached file are recognised together and stored as one batch that names both
// notes in order.
TEST_F(VoiceFixture, QueuedTranscriptionStoresOneBatch)
{
    record(1s);
    const QString enqueued = attachedFile(u"meeting.mp3"_s);
    runTask(clock, c().enqueueFile(enqueued, false, u"Кездесу"_s, 12));
    EXPECT_TRUE(c().transcriptionWork());
    ASSERT_EQ(c().pendingNoteCount(), 2);
    // Makes the recogniser need preparation, so that the preparing status appears before the
    // transcribing one.
    recogniser->prepared = false;
    runTask(clock, c().transcribeQueued());

    EXPECT_EQ(c().pendingNoteCount(), 0);
    ASSERT_EQ(c().batches().size(), 1);
    const AiVoiceBatchText batch = c().batches().first();
    EXPECT_EQ(batch.notes, (QStringList {c().notes()[0].id, c().notes()[1].id}));
    EXPECT_EQ(batch.raw, u"сәлем әлем"_s);
    EXPECT_EQ(batch.text, u"сәлем әлем."_s);
    EXPECT_TRUE(batch.id.startsWith(u"batch-"_s));
    EXPECT_EQ(c().lastTranscript(), batch.text);
    EXPECT_EQ(c().transcriptRevision(), 1);
    EXPECT_EQ(onDisk().batches, c().batches());
    EXPECT_TRUE(statuses.contains(u"Аудиолар бірге тануға дайындалуда…"_s));
    EXPECT_TRUE(statuses.contains(u"Барлық аудио бірге мәтінге айналуда…"_s));
    // Both notes share a single model lease.
    EXPECT_EQ(models->acquisitions, 1);

    // Transcribed notes are never transcribed again.
    const int before = notifications;
    runTask(clock, c().transcribeQueued());
    // With nothing pending the call must return without even a change signal.
    EXPECT_EQ(notifications, before);
}

TEST_F(VoiceFixture, NowWithoutAModelShowsTheFirstDownload)
{
    runTask(clock, c().setTranscribeBehavior(AiVoiceTranscribeBehavior::Now));
    // Removed before recording: with behaviour Now the release itself goes on to transcribe, and
    // so has to install the model first.
    models->installed = false;
    record(1s);
    const qsizetype first = statuses.indexOf(kFirstDownload);
    ASSERT_GE(first, 0);
    // The search begins at the first-download message, and the 40% status must be the very next
    // one logged.
    EXPECT_EQ(statuses.indexOf(u"Модель құрылғыға жүктелуде… 40%"_s, first), first + 1);
    EXPECT_EQ(c().batches().size(), 1);
    EXPECT_FALSE(c().progress());
}

TEST_F(VoiceFixture, FailedInstallReportsTheDownload)
{
    // Under the default behaviour, Ask, the note is only saved, so the missing model matters first
    // in transcribeQueued.
    record(1s);
    models->installed = false;
    models->installFails = true;
    runTask(clock, c().transcribeQueued());
    EXPECT_TRUE(c().modelInstallFailed());
    EXPECT_EQ(c().errorMessage(), u"Қажетті файлдар жүктелмеді. Интернет байланысын тексеріп, қайта көріңіз."_s);
    EXPECT_EQ(c().pendingNoteCount(), 1);
    // Clearing the error also resets the install failure flag; the note stays pending for another
    // try.
    c().clearError();
    EXPECT_FALSE(c().modelInstallFailed());
}

TEST_F(VoiceFixture, SpacesOnlyLeaveTheNotesPending)
{
    record(1s);
    // Blank text counts as no speech. No batch is stored, and the notes can be transcribed again.
    recogniser->text = u"   "_s;
    runTask(clock, c().transcribeQueued());
    EXPECT_EQ(c().errorMessage(), kNoSpeech);
    EXPECT_EQ(c().pendingNoteCount(), 1);
    EXPECT_TRUE(c().batches().isEmpty());
    EXPECT_EQ(c().phase(), AiVoicePhase::Idle);
}

TEST_F(VoiceFixture, CancelWhileTranscribingEndsQuietly)
{
    record(1s);
    // The test does not open this gate, so the transcription stays in progress when the hook below
    // asks for the cancel.
    recogniser->hold = std::make_shared<CompletionGate>();
    recogniser->duringTranscription = [this] {
        QCoro::Task<> stop = c().cancel();
        Q_UNUSED(stop);
    };
    runTask(clock, c().transcribeQueued());
    EXPECT_EQ(recogniser->cancels, 1);
    EXPECT_TRUE(phases.contains(AiVoicePhase::Cancelling));
    EXPECT_EQ(c().phase(), AiVoicePhase::Idle);
    // A cancel the user asked for is not an error, and the note stays pending.
    EXPECT_FALSE(c().errorMessage());
    EXPECT_TRUE(c().batches().isEmpty());
    EXPECT_EQ(c().pendingNoteCount(), 1);
}

// Goes through the writing operations with a store that refuses to save. Each must report its own
// failure and leave memory, revision and disk as they were.
TEST_F(VoiceFixture, FailedWritesChangeNothing)
{
    record(1s);
    const AiVoiceSession before = onDisk();
    const int revision = c().notesRevision();
    store->failSaves = true;

    // Enqueueing signals failure by throwing, unlike the calls below, which set errorMessage; the
    // two setters also return false.
    EXPECT_THROW(runTask(clock, c().enqueueFile(attachedFile(u"a.wav"_s), false, u"a"_s, 1)), UserError);
    EXPECT_FALSE(runTask(clock, c().setTranscribeBehavior(AiVoiceTranscribeBehavior::Later)));
    EXPECT_EQ(c().errorMessage(), u"Баптауды сақтау сәтсіз."_s);
    EXPECT_FALSE(runTask(clock, c().setTranscriptionContext(u"кездесу"_s)));
    EXPECT_EQ(c().errorMessage(), u"Тану контекстін сақтау сәтсіз."_s);
    runTask(clock, c().removeNote(c().notes().first().id));
    EXPECT_EQ(c().errorMessage(), u"Жазбаны өшіру сәтсіз. Қайта көріңіз."_s);
    // Recognition can succeed here, but the batch cannot be stored, so its note must stay pending.
    runTask(clock, c().transcribeQueued());
    EXPECT_EQ(c().errorMessage(), u"Аудиоларды мәтінге айналдыру сәтсіз. Жазбалар сақталды, қайта көріңіз."_s);
    record(1s);
    EXPECT_EQ(c().errorMessage(), kNotSaved);

    EXPECT_EQ(c().notesRevision(), revision);
    EXPECT_EQ(c().notes(), before.notes);
    EXPECT_TRUE(c().batches().isEmpty());
    EXPECT_EQ(c().transcribeBehavior(), AiVoiceTranscribeBehavior::Ask);
    EXPECT_TRUE(c().contextPrompt().isEmpty());
    // Compares the whole saved session with the copy read before saves began to fail, so a partial
    // write would show up.
    EXPECT_EQ(onDisk(), before);
}

TEST_F(VoiceFixture, RemoveDeletesTheNoteAndItsFile)
{
    record(1s);
    const AiVoiceNote note = c().notes().first();
    ASSERT_TRUE(QFile::exists(note.path));
    // An unknown id is ignored and the existing note is kept.
    runTask(clock, c().removeNote(u"unknown"_s));
    EXPECT_EQ(c().notes().size(), 1);
    runTask(clock, c().removeNote(note.id));
    EXPECT_TRUE(c().notes().isEmpty());
    EXPECT_FALSE(QFile::exists(note.path));
    EXPECT_TRUE(onDisk().notes.isEmpty());
}

TEST_F(VoiceFixture, ContextIsCappedAtTwoThousandCharacters)
{
    const int saves = store->saves;
    // The limit applies after trimming: 2001 letters are refused without a write or an error
    // message, while 2000 letters plus four spaces are accepted and stored without the spaces.
    EXPECT_FALSE(runTask(clock, c().setTranscriptionContext(u"  "_s + QString(2001, u'а') + u"  "_s)));
    EXPECT_EQ(store->saves, saves);
    EXPECT_FALSE(c().errorMessage());
    EXPECT_TRUE(runTask(clock, c().setTranscriptionContext(u"  "_s + QString(2000, u'а') + u"  "_s)));
    EXPECT_EQ(c().contextPrompt(), QString(2000, u'а'));
    EXPECT_EQ(onDisk().contextPrompt, c().contextPrompt());
    // An unchanged behaviour is not written.
    EXPECT_TRUE(runTask(clock, c().setTranscribeBehavior(AiVoiceTranscribeBehavior::Ask)));
    // Only the accepted context was written; setting the behaviour to its current value succeeds
    // without a save.
    EXPECT_EQ(store->saves, saves + 1);
}

TEST_F(VoiceFixture, ExportChecksTheSelection)
{
    record(1s);
    record(1s);
    const QString first = c().notes()[0].id;
    const QString second = c().notes()[1].id;
    QList<AiVoiceNote> given;
    const auto action = [&given](QList<AiVoiceNote> notes) -> QCoro::Task<> {
        given = notes;
        co_return;
    };
    // An empty selection, a repeated id and an unknown id are all refused. Clearing the error each
    // time proves that each case sets it anew.
    for (const QStringList &bad : {QStringList {}, QStringList {first, first}, QStringList {u"unknown"_s}}) {
        c().clearError();
        EXPECT_FALSE(runTask(clock, c().exportNotes(bad, action)));
        EXPECT_EQ(c().errorMessage(), u"Аудио жазбаларды таңдаңыз."_s);
    }
    EXPECT_TRUE(runTask(clock, c().exportNotes({second, first}, action)));
    ASSERT_EQ(given.size(), 2);
    // Notes are handed over in the order asked for, not the order they are stored in.
    EXPECT_EQ(given[0].id, second);
    EXPECT_FALSE(c().errorMessage());

    const auto failing = [](QList<AiVoiceNote>) -> QCoro::Task<> {
        throw std::runtime_error("share failed");
        // Not reached, but it makes the lambda a coroutine, so the exception travels in the task
        // and is raised on await instead of at the call.
        co_return;
    };
    EXPECT_FALSE(runTask(clock, c().exportNotes({first}, failing)));
    EXPECT_EQ(c().errorMessage(), u"Аудионы шығару сәтсіз. Бастапқы жазбалар сақталды, қайта көріңіз."_s);
    EXPECT_EQ(c().phase(), AiVoicePhase::Idle);
}

TEST_F(VoiceFixture, LifecycleCancelsOnlyAHiddenRecording)
{
    struct Case {
        AppLifecycleState state;
        bool downloading;
        bool cancelled;
    };
    // Hidden, Paused and Detached end a recording; Inactive and Resumed do not. The last row shows
    // that a running model download keeps even a hidden recording alive.
    const Case cases[] = {{AppLifecycleState::Hidden, false, true}, {AppLifecycleState::Paused, false, true},
        {AppLifecycleState::Detached, false, true}, {AppLifecycleState::Inactive, false, false},
        {AppLifecycleState::Resumed, false, false}, {AppLifecycleState::Hidden, true, false}};
    for (const Case &test : cases) {
        models->isDownloading = test.downloading;
        runTask(clock, c().begin());
        // The capture is reused from row to row, so each row counts only the cancels added after
        // this point.
        const int cancels = capture->cancels;
        c().didChangeAppLifecycleState(test.state);
        // The lifecycle callback returns no task to wait for, so this lets the cancel it started
        // finish.
        clock.advance(0ms);
        EXPECT_EQ(capture->cancels - cancels, test.cancelled ? 1 : 0) << int(test.state);
        EXPECT_EQ(c().phase(), test.cancelled ? AiVoicePhase::Idle : AiVoicePhase::Recording);
        models->isDownloading = false;
        // Ends the recordings that the row left running, so the next begin starts from Idle.
        runTask(clock, c().cancel());
    }
    EXPECT_TRUE(c().notes().isEmpty());
}

// Disposal must cancel and release the capture once and dispose the recogniser. After that neither
// the passing clock nor a new begin may send a change signal.
TEST_F(VoiceFixture, DisposeDuringRecordingCancelsAndFallsSilent)
{
    runTask(clock, c().begin());
    c().dispose();
    const int after = notifications;
    clock.advance(5s);
    EXPECT_EQ(capture->cancels, 1);
    EXPECT_EQ(capture->disposals, 1);
    EXPECT_TRUE(recogniser->disposed);
    EXPECT_EQ(notifications, after);
    runTask(clock, c().begin());
    EXPECT_EQ(notifications, after);
    EXPECT_TRUE(c().notes().isEmpty());
}

// When the session cannot be read, loading ends quietly with no notes, and the failure is reported
// by the operations that would need to write.
TEST(AiVoiceUnreadableSession, BeginAndEnqueueReportIt)
{
    QTemporaryDir scratch;
    FakeClock clock;
    const QString folder = scratch.filePath(u"ai_voice_notes"_s);
    QDir().mkpath(folder + u"/session.json"_s); // a folder where the file should be
    auto models = std::make_shared<FakeVoiceModels>();
    AiVoiceInputController::Parts parts;
    parts.clock = &clock;
    parts.models = models;
    parts.recogniser = std::make_unique<FakeVoiceRecogniser>();
    parts.makeStore = [&] { return std::make_unique<VoiceTestStore>(clock, folder); };
    FakeVoiceCapture *capture = nullptr;
    parts.makeCapture = [&] {
        auto made = std::make_unique<FakeVoiceCapture>();
        capture = made.get();
        return made;
    };
    AiVoiceInputController controller(std::move(parts));
    runTask(clock, controller.initializeNotes());
    EXPECT_TRUE(controller.notes().isEmpty());
    runTask(clock, controller.begin());
    EXPECT_EQ(controller.errorMessage(), u"Дыбысты өңдеу сәтсіз аяқталды. Қайта көріңіз."_s);
    EXPECT_EQ(controller.phase(), AiVoicePhase::Idle);
    // Either outcome is accepted, no capture made or one made but not started; what matters is
    // that the microphone stays off.
    EXPECT_TRUE(capture == nullptr || capture->starts == 0);
    EXPECT_THROW(runTask(clock, controller.enqueueFile(scratch.filePath(u"x.wav"_s), false, u"x"_s, 1)), UserError);
    EXPECT_FALSE(runTask(clock, controller.setTranscribeBehavior(AiVoiceTranscribeBehavior::Later)));
    EXPECT_EQ(models->openLeases, 0);
}

// A recorder that cannot start, as on a machine without an input device or a sound server.
class SilentRecorder final : public AudioRecorder {
public:
    bool record(const std::filesystem::path &, double) override { return false; }
    float updateMetersAndAveragePower() override { return -160; }
    double currentTime() const override { return 0; }
    void stop() override { }
};

// Uses the device capture to tell apart two causes of a failed begin, a recorder that will not
// start and a denied permission, each with its own message.
TEST(AiVoiceMicrophone, ARecorderThatCannotStartAndARefusalEachSayWhatHappened)
{
    const struct {
        const char *name;
        MicrophonePermission::Status permission;
        QString shown;
    } rows[] = {
        {"notStarted", MicrophonePermission::Status::Authorized,
            u"Дауыс енгізуді бастау сәтсіз. Микрофон рұқсаты мен тану моделін тексеріңіз."_s},
        {"refused", MicrophonePermission::Status::Denied, u"Микрофонға рұқсат беріп, қайта көріңіз."_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir scratch;
        FakeClock clock;
        // Declared before the controller, as are the clock and voice: the capture factory refers
        // to them, and locals are destroyed in reverse order.
        ScriptedMicrophonePermission permission;
        permission.current = row.permission;
        FakeVoiceInput voice {clock, scratch.filePath(u"ai_voice_notes"_s)};
        AiVoiceInputController::Parts parts;
        parts.clock = &clock;
        parts.models = voice.models;
        parts.recogniser = std::make_unique<FakeVoiceRecogniser>();
        parts.makeStore = [&] { return std::make_unique<VoiceTestStore>(clock, voice.folder); };
        parts.makeCapture = [&]() -> std::unique_ptr<AiVoiceCapture> {
            return std::make_unique<DeviceAiVoiceCapture>(
                clock, permission, [] { return std::make_unique<SilentRecorder>(); });
        };
        AiVoiceInputController controller(std::move(parts));
        // Begin is called without initializeNotes first, so it must cope with a session that was
        // not loaded beforehand.
        runTask(clock, controller.begin());
        EXPECT_EQ(controller.errorMessage(), row.shown);
        EXPECT_EQ(controller.phase(), AiVoicePhase::Idle);
        EXPECT_TRUE(controller.notes().isEmpty());
    }
}

} // namespace
