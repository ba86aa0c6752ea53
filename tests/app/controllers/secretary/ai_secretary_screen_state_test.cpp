/*
 * Drives an AiSecretaryScreenState through its public calls, with fakes in place of the recorder
 * and transcriber, the draft store, the clipboard, the file dialogs and the clock, and checks what
 * the screen would show. A test scripts the fakes, triggers an action and then lets pending
 * coroutines run, either by advancing the fake clock by zero or through runTask, before reading
 * results. Gates hold a chosen step open so that states in the middle of an operation can be
 * observed. The fixture starts the state, records its status transitions and checks at teardown
 * that no model lease is left open.
 */
#include "app/controllers/secretary/ai_secretary_screen_state.h"
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "tests/support/fake_ai_secretary_screen.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kReady = u"Дыбыс жазуға дайын"_s;
const QString kStarting = u"Микрофон қосылуда…"_s;
const QString kRecording = u"Дыбыс жазылуда… Тоқтату үшін басыңыз"_s;
const QString kSavingRecording = u"Дыбыс жазбасы сақталуда…"_s;
const QString kFormatting = u"Мәтін реттелуде…"_s;

// The page's side: the script switch, the messages shown, and scripted answers to the discard question and the
// history sheet.
class FakeView final : public AiSecretaryScreenState::View {
public:
    // Read again on each zazeMode() call, so a test can flip it between steps without telling the
    // state.
    bool zaze = false;
    QStringList messages;
    int discardAsks = 0;
    // Null means the discard question is answered at once; when set, the question stays open until
    // the test opens the gate.
    std::shared_ptr<CompletionGate> discardGate;
    bool discardAnswer = false;
    // Empty stands for a history sheet closed without a choice.
    std::optional<AiSecretaryDraft> pick;
    int leaves = 0;

    bool zazeMode() const override { return zaze; }
    void notify(const QString &message) override { messages << message; }
    QCoro::Task<bool> askDiscard() override
    {
        ++discardAsks;
        // The local copy keeps the gate alive while this coroutine is suspended, even if the test
        // resets the member meanwhile. The answer is read only after the wait, so it can still be
        // changed until the gate opens.
        if (const std::shared_ptr<CompletionGate> gate = discardGate)
            co_await gate->wait();
        co_return discardAnswer;
    }
    // The offered list is ignored: the scripted pick is returned even if no such draft was ever
    // saved.
    QCoro::Task<std::optional<AiSecretaryDraft>> pickDraft(QList<AiSecretaryDraft>) override
    {
        const std::optional<AiSecretaryDraft> chosen = pick;
        co_return chosen;
    }
    void leave() override { ++leaves; }
    QWidget *dialogContext() override { return nullptr; }
};

// The state refers to the fakes and the view, and its change handler writes to `statuses`, so
// TearDown destroys the state while all of these still exist.
struct SecretaryFixture : ::testing::Test {
    FakeClock clock;
    FakeSecretaryParts fakes {clock};
    FakeView view;
    std::unique_ptr<AiSecretaryScreenState> state;
    QStringList statuses;

    void SetUp() override
    {
        state = std::make_unique<AiSecretaryScreenState>(fakes.make());
        state->setView(&view);
        // Many changes leave the status line as it was, so consecutive repeats are dropped and the
        // list holds transitions only.
        QObject::connect(state.get(), &AiSecretaryScreenState::changed, [this] {
            if (statuses.isEmpty() || statuses.last() != state->statusLine())
                statuses << state->statusLine();
        });
        state->start();
        clock.advance(0ms);
        // Restarting the list here, once the startup work has run, makes each test's sequence
        // begin with the settled status instead of the loading steps.
        statuses = QStringList {state->statusLine()};
    }
    void TearDown() override
    {
        // The state goes first, then the clock runs whatever its destruction left pending; only
        // after that is the lease count final.
        state.reset();
        clock.advance(0ms);
        EXPECT_EQ(fakes.models->openLeases, 0);
    }

    AiSecretaryScreenState &s() { return *state; }
    FakeSecretaryRuntime &runtime() { return *fakes.runtime; }
    // A press of `held` on the record button, completed as a press when it ends over it.
    void press(std::chrono::milliseconds held, int pointer = 1)
    {
        // Mirrors the order in which the button reports a completed press: down, up, then pressed.
        // The state sees both the pointer events and the press, and must not act twice on them.
        // The closing zero advance runs the start or stop that was triggered.
        s().onRecordPointerDown(pointer);
        clock.advance(held);
        s().onRecordPointerUp(pointer);
        s().onRecordButtonPressed();
        clock.advance(0ms);
    }
    void typeText(const QString &text) { s().editText(text); }
};

TEST_F(SecretaryFixture, ATapStartsTheNextTapStopsAndTheTranscriptIsAppended)
{
    press(100ms);
    EXPECT_TRUE(s().recording());
    // The starting status is visible although the start completes within one zero advance, because
    // it is announced before the recorder is awaited.
    EXPECT_EQ(statuses, (QStringList {kReady, kStarting, kRecording}));
    EXPECT_EQ(s().recordTooltip(), u"Жазуды тоқтатып, мәтінге айналдыру"_s);
    EXPECT_FALSE(s().mayLeave()); // back does nothing while recording

    press(60ms);
    EXPECT_FALSE(s().recording());
    EXPECT_FALSE(s().processing());
    EXPECT_EQ(statuses, (QStringList {kReady, kStarting, kRecording, kSavingRecording, kFormatting, kReady}));
    EXPECT_EQ(runtime().starts, 1);
    EXPECT_EQ(runtime().finishes, 1);
    EXPECT_EQ(runtime().transcriptions, 1);
    // One lease covers the whole transcription, and it is already returned when the text appears.
    EXPECT_EQ(fakes.models->acquisitions, 1);
    EXPECT_FALSE(s().holdsLease());
    // The full stop comes from the formatting step; the raw transcript has none, as the failed
    // formatting test below shows.
    EXPECT_EQ(s().text(), u"сәлем әлем."_s);
    EXPECT_EQ(view.messages.last(), u"Мәтін дайын"_s);
}

TEST_F(SecretaryFixture, AHoldStartsAndItsReleaseStopsOnceWhileOtherPointersAreIgnored)
{
    s().onRecordPointerDown(1);
    // The recording is already running while the pointer is still down, so 220 ms counts as a
    // hold, whereas the 100 ms presses elsewhere act as taps.
    clock.advance(220ms);
    EXPECT_TRUE(s().recording());

    // The hold belongs to pointer 1, so a second finger going down and up must not end it.
    s().onRecordPointerDown(2);
    s().onRecordPointerUp(2);
    clock.advance(300ms);
    EXPECT_TRUE(s().recording());

    s().onRecordPointerUp(1);
    // This press belongs to the release that has just stopped the recording. If it were not
    // swallowed it would act as a new tap and `starts` would become 2.
    s().onRecordButtonPressed(); // the press that ended the hold
    clock.advance(0ms);
    EXPECT_FALSE(s().recording());
    EXPECT_EQ(runtime().starts, 1);
    EXPECT_EQ(runtime().transcriptions, 1);

    // Only that one press is swallowed; a flag left set would make this tap do nothing.
    press(50ms); // the next tap starts anew
    EXPECT_TRUE(s().recording());
    EXPECT_EQ(runtime().starts, 2);
    runTask(clock, s().cancelRecording());
}

TEST_F(SecretaryFixture, AHoldReleasedDuringTheStartStopsRightAfterIt)
{
    // Keeps the recorder's start pending, so the release arrives before there is anything to stop.
    runtime().startGate = std::make_shared<CompletionGate>();
    s().onRecordPointerDown(1);
    clock.advance(220ms);
    EXPECT_TRUE(s().startingRecording());
    EXPECT_FALSE(s().recordEnabled());
    s().onRecordPointerUp(1);
    // recording() is already true during a pending start. The release is remembered rather than
    // passed on, hence no finish yet.
    EXPECT_TRUE(s().recording());
    EXPECT_EQ(runtime().finishes, 0);

    // Once the start completes, the remembered release stops the recording without further input.
    runtime().startGate->open();
    clock.advance(0ms);
    EXPECT_FALSE(s().recording());
    EXPECT_EQ(runtime().finishes, 1);
    EXPECT_EQ(s().text(), u"сәлем әлем."_s);
}

TEST_F(SecretaryFixture, CancelDiscardsTheRecordingAndAFailedCancelChangesNothing)
{
    press(100ms);
    runtime().cancelFailure = u"vospel_error"_s;
    runTask(clock, s().cancelRecording());
    // A failed cancel leaves the recording running, so the user can try again; the single message
    // is the error.
    EXPECT_TRUE(s().recording());
    EXPECT_EQ(view.messages.size(), 1);

    runtime().cancelFailure.reset();
    runTask(clock, s().cancelRecording());
    EXPECT_FALSE(s().recording());
    EXPECT_EQ(s().statusLine(), u"Жазу тоқтатылды"_s);
    EXPECT_EQ(runtime().transcriptions, 0);
    // No model was acquired, so recording by itself takes no lease; only transcription needs one.
    EXPECT_EQ(fakes.models->acquisitions, 0);
    EXPECT_TRUE(s().text().isEmpty());
}

TEST_F(SecretaryFixture, AFailedStartReturnsToIdleWithAnError)
{
    runtime().startFailure = u"Микрофонға рұқсат беріңіз: Баптаулар → Zelmora → Микрофон."_s;
    press(100ms);
    EXPECT_FALSE(s().recording());
    EXPECT_FALSE(s().startingRecording());
    EXPECT_EQ(s().statusLine(), kReady);
    EXPECT_EQ(view.messages.size(), 1);
}

TEST(AiSecretaryScreenStateFormats, DurationsAndTheLevelBar)
{
    // 59.5 rounds to 60 seconds and carries into the minutes; a negative value becomes zero; 3725
    // is 62 * 60 + 5, as minutes do not roll over into hours; 100000 is capped at 86400 seconds,
    // which is 1440 minutes.
    const struct {
        double seconds;
        const char16_t *shown;
    } durations[] = {{0, u"00:00"}, {59.5, u"01:00"}, {-3, u"00:00"}, {3725, u"62:05"}, {100000, u"1440:00"}};
    for (const auto &row : durations)
        EXPECT_EQ(AiSecretaryScreenState::formatDuration(row.seconds), QString::fromUtf16(row.shown)) << row.seconds;

    FakeClock clock;
    FakeSecretaryParts fakes {clock};
    AiSecretaryScreenState state(fakes.make());
    state.start();
    clock.advance(0ms);
    // Before any recording the bar rests at its lower bound instead of zero.
    EXPECT_DOUBLE_EQ(state.levelBarValue(), 0.05);
    runTask(clock, state.toggleRecording());
    // The bar is the level times 12, kept between 0.05 and 1. So 0.002 gives 0.024 and is raised
    // to 0.05, 1/24 gives 0.5, and 0.5 gives 6 and is cut to 1.
    const struct {
        double level;
        double bar;
    } levels[] = {{0, 0.05}, {0.002, 0.05}, {1.0 / 24, 0.5}, {1.0 / 12, 1.0}, {0.5, 1.0}};
    for (const auto &row : levels) {
        fakes.runtime->onLevel(row.level, 3);
        EXPECT_DOUBLE_EQ(state.levelBarValue(), row.bar) << row.level;
    }
    // The second argument of onLevel is the elapsed time, which the state takes over as its own
    // record time.
    EXPECT_DOUBLE_EQ(state.recordSeconds(), 3);
    runTask(clock, state.cancelRecording());
}

TEST_F(SecretaryFixture, TranscriptsAreAppendedAfterOneEmptyLineAndFilesSuggestATitle)
{
    typeText(u"  бірінші бөлім \n"_s);
    // Each outer entry answers one dialog, in order.
    fakes.fileDialogs.answers = {{u"/media/Лекция.mp4"_s}};
    s().selectSource(AiSecretarySource::Media);
    runTask(clock, s().importMediaFile());
    // The spaces and the newline around the existing text are trimmed before joining; otherwise
    // the gap would be longer than one empty line.
    EXPECT_EQ(s().text(), u"бірінші бөлім\n\nсәлем әлем."_s);
    EXPECT_EQ(s().title(), u"Лекция"_s);
    EXPECT_EQ(runtime().files, QStringList {u"/media/Лекция.mp4"_s});
    const QStringList wanted = {u"*.wav"_s, u"*.mp3"_s, u"*.m4a"_s, u"*.aac"_s, u"*.flac"_s, u"*.ogg"_s,
        u"*.opus"_s, u"*.mp4"_s, u"*.mov"_s, u"*.mkv"_s, u"*.webm"_s, u"*.m4v"_s};
    EXPECT_EQ(fakes.fileDialogs.openRequests.at(0).filters.at(0).patterns, wanted);

    // A title already there stays; a long name is cut to 120 characters when the title is blank.
    fakes.fileDialogs.answers = {{u"/media/Басқа.wav"_s}};
    runTask(clock, s().importMediaFile());
    EXPECT_EQ(s().title(), u"Лекция"_s);
    // A title of spaces counts as blank, so the next file name may replace it.
    s().editTitle(u"  "_s);
    // The name without its extension is 121 characters long, one over the limit.
    fakes.fileDialogs.answers = {{u"/media/"_s + QString(121, u'ж') + u".m4a"_s}};
    runTask(clock, s().importMediaFile());
    EXPECT_EQ(s().title(), QString(120, u'ж'));

    // No file, or a blank path: nothing happens and nothing is said.
    const QString text = s().text();
    const qsizetype said = view.messages.size();
    fakes.fileDialogs.answers = {{}, {u"  "_s}};
    runTask(clock, s().importMediaFile());
    runTask(clock, s().importMediaFile());
    EXPECT_EQ(s().text(), text);
    EXPECT_EQ(view.messages.size(), said);
    // Three files were transcribed above; the two empty answers added none.
    EXPECT_EQ(runtime().files.size(), 3);
}

TEST_F(SecretaryFixture, ZazeContentIsProducedWithoutCountingAsAChange)
{
    const QString cyrillicTitle = u"Хат"_s;
    const QString cyrillicText = u"Сәлем достар"_s;
    // An opened draft becomes the saved baseline, so dirty() starts out false.
    s().openDraft(AiSecretaryDraft {u"1"_s, cyrillicTitle, cyrillicText, 0});
    s().syncToZaze(false);
    EXPECT_EQ(s().text(), cyrillicText);
    view.zaze = true;
    s().syncToZaze(true);
    EXPECT_EQ(s().title(), Kz2ZazeService::kz2zaze(cyrillicTitle));
    EXPECT_EQ(s().text(), Kz2ZazeService::kz2zaze(cyrillicText));
    // The text differs from the opened draft, yet conversion alone must not raise the unsaved
    // changes question.
    EXPECT_FALSE(s().dirty());

    // Switching back converts nothing back.
    view.zaze = false;
    s().syncToZaze(false);
    EXPECT_EQ(s().text(), Kz2ZazeService::kz2zaze(cyrillicText));

    // Typing Cyrillic converts the whole field; a Cyrillic transcript is appended in Zaze.
    view.zaze = true;
    // The field now mixes converted text with a Cyrillic tail. The expected value converts the
    // all-Cyrillic original, so the part already converted must pass through unchanged.
    typeText(s().text() + u" қош"_s);
    EXPECT_EQ(s().text(), Kz2ZazeService::kz2zaze(cyrillicText + u" қош"_s));
    EXPECT_TRUE(s().dirty());
    s().editTitle(u""_s);
    fakes.fileDialogs.answers = {{u"/media/Дәріс.mp3"_s}};
    runTask(clock, s().importMediaFile());
    EXPECT_TRUE(s().text().endsWith(u"\n\n"_s + Kz2ZazeService::kz2zaze(u"сәлем әлем."_s)));
    EXPECT_EQ(s().title(), Kz2ZazeService::kz2zaze(u"Дәріс"_s));

    // Copy converts the field first, then copies what it shows.
    view.zaze = false;
    // Typed with the switch off and then switched on without a sync, so the field still holds
    // Cyrillic when copy() is called.
    typeText(u"жаңа мәтін"_s);
    view.zaze = true;
    runTask(clock, s().copy());
    EXPECT_EQ(s().text(), Kz2ZazeService::kz2zaze(u"жаңа мәтін"_s));
    EXPECT_EQ(fakes.clipboard.texts, QStringList {s().text()});
    EXPECT_EQ(view.messages.last(), u"Мәтін көшірілді"_s);
}

TEST_F(SecretaryFixture, LeavingWithUnsavedTextAsksOnceAndBackWhileBusyDoesNothing)
{
    EXPECT_TRUE(s().mayLeave());
    typeText(u"сақталмаған"_s);
    EXPECT_FALSE(s().mayLeave());

    view.discardGate = std::make_shared<CompletionGate>();
    // A QCoro task starts running when it is called, so `first` is already waiting at the gate
    // when `second` begins. The second call finds the question open and finishes without asking,
    // which is why it can be run to its end while the gate is still closed.
    QCoro::Task<> first = s().onLeaveRefused();
    QCoro::Task<> second = s().onLeaveRefused();
    runTask(clock, std::move(second));
    EXPECT_EQ(view.discardAsks, 1);
    view.discardGate->open(); // "Бетте қалу"
    runTask(clock, std::move(first));
    EXPECT_EQ(view.leaves, 0);
    EXPECT_EQ(s().text(), u"сақталмаған"_s);

    view.discardGate.reset();
    view.discardAnswer = true; // "Сақтамай жалғастыру"
    runTask(clock, s().onLeaveRefused());
    EXPECT_EQ(view.leaves, 1);
    // Agreeing to discard also unlocks leaving; otherwise the page would be refused again on its
    // way out.
    EXPECT_TRUE(s().mayLeave());

    press(100ms);
    EXPECT_FALSE(s().mayLeave());
    // During a recording leaving is refused without a question, so the count must stay the same.
    const int asks = view.discardAsks;
    runTask(clock, s().onLeaveRefused());
    EXPECT_EQ(view.discardAsks, asks);
    runTask(clock, s().cancelRecording());
}

TEST_F(SecretaryFixture, SavingEditingAndSavingKeepsOneDraftAndANewTextMakesAnother)
{
    EXPECT_FALSE(s().saveEnabled()); // blank
    typeText(u"  бірінші  "_s);
    EXPECT_TRUE(s().saveEnabled());
    runTask(clock, s().save());
    EXPECT_FALSE(s().saveEnabled()); // unchanged after saving
    EXPECT_EQ(view.messages.last(), u"Мәтін осы құрылғыда сақталды"_s);
    ASSERT_EQ(s().drafts().size(), 1);
    const QString id = s().draftId().value();
    // The placeholder title goes into the stored draft only; the title field stays empty. The text
    // is stored with its outer spaces.
    EXPECT_EQ(s().drafts()[0].title, u"Атаусыз мәтін"_s);
    EXPECT_EQ(s().drafts()[0].text, u"  бірінші  "_s);
    EXPECT_TRUE(s().title().isEmpty());

    // Puts the next save at a later time than the first one.
    clock.advance(1s);
    typeText(u"өзгерген"_s);
    runTask(clock, s().save());
    ASSERT_EQ(s().drafts().size(), 1);
    EXPECT_EQ(s().drafts()[0].id, id);
    EXPECT_EQ(s().drafts()[0].text, u"өзгерген"_s);

    // Nothing is unsaved here, so the editor is cleared although the scripted discard answer is
    // still false. The draft id is dropped too, which makes the next save add an entry instead of
    // replacing one.
    runTask(clock, s().newDraft());
    EXPECT_TRUE(s().text().isEmpty());
    clock.advance(1s);
    typeText(u"екінші"_s);
    runTask(clock, s().save());
    ASSERT_EQ(s().drafts().size(), 2);
    // The newest draft comes first in the list.
    EXPECT_NE(s().drafts()[0].id, id);
    EXPECT_EQ(s().drafts()[1].id, id);

    // A refused write leaves everything as it was.
    typeText(u"үшінші"_s);
    fakes.store->refuseWrites = true;
    runTask(clock, s().save());
    EXPECT_EQ(view.messages.last(), u"Мәтін сақталмады. Қайта көріңіз."_s);
    // The baseline moves only after a successful write, so the text still counts as unsaved and
    // the button stays available for another try.
    EXPECT_EQ(s().savedText(), u"екінші"_s);
    EXPECT_EQ(s().drafts().size(), 2);
    EXPECT_FALSE(s().saving());
    EXPECT_TRUE(s().saveEnabled());
}

TEST_F(SecretaryFixture, EditorToolsHistoryAndCopyFollowTheirRules)
{
    // Only fillers: the text stays, nothing is said.
    typeText(u"эээ мм"_s);
    s().rewriteText();
    EXPECT_EQ(s().text(), u"эээ мм"_s);
    EXPECT_TRUE(view.messages.isEmpty());
    typeText(u"эээ бүгін жиналыс болды"_s);
    s().rewriteText();
    EXPECT_EQ(view.messages.last(), u"Мәтін реттелді"_s);
    EXPECT_FALSE(s().text().contains(u"эээ"_s));

    // Opening a saved text over unsaved changes asks first; "Бетте қалу" keeps the current text.
    const QString current = s().text();
    // This draft is not in the store; the view simply hands it over as the user's choice.
    view.pick = AiSecretaryDraft {u"9"_s, u"Ескі"_s, u"ескі мәтін"_s, 0};
    view.discardAnswer = false;
    runTask(clock, s().showHistory());
    EXPECT_EQ(view.discardAsks, 1);
    EXPECT_EQ(s().text(), current);
    view.discardAnswer = true;
    runTask(clock, s().showHistory());
    EXPECT_EQ(s().text(), u"ескі мәтін"_s);
    EXPECT_EQ(s().draftId(), u"9"_s);
    EXPECT_FALSE(s().dirty());

    // Copy stays available while recording; tidying and saving do not.
    typeText(u"жазу кезінде"_s);
    press(100ms);
    EXPECT_TRUE(s().copyEnabled());
    EXPECT_FALSE(s().aiEnabled());
    EXPECT_FALSE(s().saveEnabled());
    runTask(clock, s().cancelRecording());
    fakes.clipboard.refuse = true;
    runTask(clock, s().copy());
    EXPECT_EQ(view.messages.last(), u"Мәтінді көшіру сәтсіз. Қайта көріңіз."_s);
}

TEST_F(SecretaryFixture, ABrokenStoreDisablesSavingUntilARetryLoads)
{
    // An unclosed brace is not valid JSON, so loading fails instead of giving an empty list.
    runTask(clock, fakes.store->setString(u"ai_secretary_drafts_v1"_s, u"{"_s));
    runTask(clock, s().loadDrafts());
    EXPECT_TRUE(s().draftsFailed());
    // Such text would enable saving if the drafts had loaded.
    typeText(u"мәтін"_s);
    EXPECT_FALSE(s().saveEnabled());
    EXPECT_FALSE(s().historyEnabled());

    runTask(clock, fakes.store->setString(u"ai_secretary_drafts_v1"_s, u"[]"_s));
    runTask(clock, s().loadDrafts());
    EXPECT_FALSE(s().draftsFailed());
    // The text typed during the failure is still there and can be saved without retyping.
    EXPECT_TRUE(s().saveEnabled());
}

TEST_F(SecretaryFixture, AFailedFormattingAfterARecordingKeepsTheRawTranscript)
{
    typeText(u"бар"_s);
    *fakes.formatFails = true;
    press(100ms);
    press(100ms);
    // The transcript is appended unformatted, without the full stop, because a recording has no
    // file to fall back on.
    EXPECT_EQ(s().text(), u"бар\n\nсәлем әлем"_s);
    EXPECT_EQ(view.messages.size(), 1); // the error, not "Мәтін дайын"
    EXPECT_NE(view.messages.last(), u"Мәтін дайын"_s);
    EXPECT_EQ(s().statusLine(), kReady);

    // A file stays where it was: its failed formatting leaves the text unchanged.
    fakes.fileDialogs.answers = {{u"/media/a.wav"_s}};
    runTask(clock, s().importMediaFile());
    EXPECT_EQ(s().text(), u"бар\n\nсәлем әлем"_s);
    EXPECT_EQ(view.messages.size(), 2);
}

TEST_F(SecretaryFixture, TheHostsTimeLimitStopsAndTranscribesOnce)
{
    press(100ms);
    // Just under the limit of 180 seconds, so nothing happens yet.
    runtime().onLevel(0.1, 179.8);
    EXPECT_TRUE(s().recording());
    runtime().onLevel(0.1, 180.0);
    // This report arrives before the clock has run the stop triggered by the previous one, and
    // must not trigger a second.
    runtime().onLevel(0.1, 180.2);
    clock.advance(0ms);
    EXPECT_FALSE(s().recording());
    EXPECT_EQ(runtime().finishes, 1);
    EXPECT_EQ(runtime().transcriptions, 1);
    EXPECT_EQ(s().text(), u"сәлем әлем."_s);
}

TEST_F(SecretaryFixture, AScreenClosedDuringATranscriptionChangesNothingAndGivesTheLeaseBack)
{
    press(100ms);
    runtime().transcribeGate = std::make_shared<CompletionGate>();
    // Stops the recording; the transcription then waits at its gate, after the fake has already
    // reported partial text and progress.
    s().onRecordButtonPressed();
    clock.advance(0ms);
    EXPECT_TRUE(s().processing());
    EXPECT_EQ(s().partialText(), u"сәлем"_s);
    EXPECT_DOUBLE_EQ(s().progress().value(), 0.25);
    EXPECT_TRUE(s().holdsLease());
    const std::shared_ptr<CompletionGate> gate = runtime().transcribeGate;
    s().dispose();
    EXPECT_TRUE(runtime().disposed);
    clock.advance(0ms);
    // Disposal returns the lease without waiting for the transcription, whose gate is still
    // closed.
    EXPECT_EQ(fakes.models->openLeases, 0);
    // The transcription now completes for a closed screen; its result must reach neither the text
    // nor the view.
    gate->open();
    clock.advance(0ms);
    EXPECT_TRUE(s().text().isEmpty());
    EXPECT_TRUE(view.messages.isEmpty());
}

} // namespace

namespace {

// A file dialog service whose single-file picker fails to open; the other two act as if cancelled.
class BrokenFileDialogs final : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> openFile(QWidget *, OpenFileRequest) override
    {
        throw std::runtime_error("no portal");
        // Never reached, but the co_return makes this function a coroutine. The exception is
        // therefore kept in the task and thrown where it is awaited, not at the call.
        co_return std::nullopt;
    }
    QCoro::Task<QStringList> openFiles(QWidget *, OpenFileRequest) override { co_return {}; }
    QCoro::Task<std::optional<QString>> saveFile(QWidget *, SaveFileRequest) override { co_return std::nullopt; }
};

TEST(AiSecretaryScreenStateImport, APickerThatCannotOpenIsReportedAndNothingStarts)
{
    FakeClock clock;
    FakeSecretaryParts fakes {clock};
    BrokenFileDialogs dialogs;
    AiSecretaryScreenState::Parts parts = fakes.make();
    // Replaced before construction, as the parts are moved into the state; `dialogs` is declared
    // earlier and so outlives it.
    parts.fileDialogs = &dialogs;
    AiSecretaryScreenState state(std::move(parts));
    FakeView view;
    state.setView(&view);
    state.start();
    clock.advance(0ms);
    runTask(clock, state.importMediaFile());
    // Comparing the whole list also shows that the failure is reported exactly once.
    EXPECT_EQ(view.messages, QStringList {u"Файл таңдау терезесін ашу сәтсіз."_s});
    EXPECT_FALSE(state.processing());
    EXPECT_EQ(fakes.runtime->transcriptions, 0);
}

} // namespace
