/*
 * Drives the hub controller through voice recordings made on a fake input and checks what it does
 * with the saved notes. A recording ends in a saved note, after which the transcribe behaviour
 * decides whether the hub opens its prompt, transcribes or leaves the note queued. Transcripts
 * then flow into the hub's article input. Coroutines, worker threads and the fake clock all take
 * part, so a test must let them settle before it reads results.
 */
#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_voice_input.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace ai_hub_voice_test {
namespace {

// A hub (never started against a server) following a fake voice controller; the transcription prompt answers
// from `answer`, or stays open until `promptGate` opens.
class AiHubVoiceTest : public testing::Test {
protected:
    AiHubVoiceTest()
    {
        voice = voiceInput.make();
        AiHubController::Dependencies deps;
        deps.clock = &clock;
        deps.services = std::make_shared<AiHubServices>();
        deps.voice = voice.get();
        deps.promptTranscription = [this](bool ready) -> QCoro::Task<std::optional<AiVoicePromptAnswer>> {
            prompts << ready;
            // The local copy keeps the gate alive across the suspension even if a test replaces
            // promptGate meanwhile. `answer` is read after the wait, so the value held when the
            // gate opens is the one returned.
            if (std::shared_ptr<CompletionGate> gate = promptGate)
                co_await gate->wait();
            co_return answer;
        };
        hub = std::make_unique<AiHubController>(std::move(deps));
        // The hub is also the connection's context object, so the lambda is disconnected when the
        // hub is destroyed.
        QObject::connect(hub.get(), &AiHubController::notice, hub.get(),
            [this](const QString &text, bool) { notices << text; });
        hub->updateState([](AiHubState &state) { state.loadingInitial = false; });
        hub->followVoice();
        runTask(clock, voice->initializeNotes());
        clock.advance(0ms);
    }
    ~AiHubVoiceTest() override
    {
        // The hub goes first because it was given a raw pointer to the voice controller. The clock
        // is run out last, while the clock, the fakes and the scratch folder still exist.
        hub.reset();
        voice.reset();
        clock.runOut();
    }

    // Makes one two-second recording in fake time. A failed ASSERT here leaves only this helper,
    // not the calling test.
    void record()
    {
        runTask(clock, voice->begin());
        ASSERT_EQ(voice->phase(), AiVoicePhase::Recording);
        clock.advance(2s);
        runTask(clock, voice->release());
        settle();
    }
    // Lets the prompt's steps and the notes' saves on the worker finish.
    void settle()
    {
        // Work on the pool can queue a step on the clock, and that step can start more pool work,
        // so the two are drained in turn. Twenty is a fixed bound, not a check for idleness: a
        // longer chain of steps would need more rounds.
        for (int round = 0; round < 20; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            clock.advance(0ms);
        }
    }
    void transcribeAll()
    {
        runTask(clock, voice->transcribeQueued());
        clock.advance(0ms);
    }

    FakeClock clock;
    QTemporaryDir scratch;
    // Built from `clock` and `scratch`, so it has to be declared after both.
    FakeVoiceInput voiceInput {clock, scratch.filePath(u"notes"_s)};
    std::unique_ptr<AiVoiceInputController> voice;
    std::unique_ptr<AiHubController> hub;
    QList<bool> prompts;
    // Empty by default: the prompt then closes without a choice, and the note stays queued.
    std::optional<AiVoicePromptAnswer> answer;
    std::shared_ptr<CompletionGate> promptGate;
    QStringList notices;
};

TEST_F(AiHubVoiceTest, AskPromptsOncePerRecordingAndNotWhileAPromptIsOpen)
{
    record();
    EXPECT_EQ(prompts.size(), 1);
    record();
    EXPECT_EQ(prompts.size(), 2);

    // A recording saved while the prompt is open stays queued without a prompt of its own.
    promptGate = std::make_shared<CompletionGate>();
    record();
    EXPECT_EQ(prompts.size(), 3);
    record();
    EXPECT_EQ(prompts.size(), 3);
    promptGate->open();
    settle();
    EXPECT_FALSE(hub->state().voicePromptOpen);
    // None of the four recordings was transcribed, since `answer` is empty, so all four are still
    // pending.
    EXPECT_EQ(voice->pendingNoteCount(), 4);
}

TEST_F(AiHubVoiceTest, NowAndLaterNeverPrompt)
{
    for (AiVoiceTranscribeBehavior behaviour : {AiVoiceTranscribeBehavior::Now, AiVoiceTranscribeBehavior::Later}) {
        runTask(clock, voice->setTranscribeBehavior(behaviour));
        record();
    }
    EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(AiHubVoiceTest, DontAskAgainStoresTheChoiceAndNowTranscribesTheNote)
{
    // The first flag asks for transcription now, the second stores the choice. Here that means
    // "later, and don't ask again".
    answer = AiVoicePromptAnswer {false, true};
    record();
    EXPECT_EQ(voice->transcribeBehavior(), AiVoiceTranscribeBehavior::Later);
    EXPECT_EQ(voice->pendingNoteCount(), 1);

    // The stored Later would suppress the second prompt, so the behaviour goes back to Ask first.
    runTask(clock, voice->setTranscribeBehavior(AiVoiceTranscribeBehavior::Ask));
    answer = AiVoicePromptAnswer {true, true};
    record();
    EXPECT_EQ(voice->transcribeBehavior(), AiVoiceTranscribeBehavior::Now);
    // Only the new note went to the recogniser; the earlier one stays queued.
    EXPECT_EQ(voiceInput.recogniser->paths.size(), 1);
    EXPECT_EQ(voice->pendingNoteCount(), 1);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(AiHubVoiceTest, WithoutAModelThePromptSaysSoAndNowAnnouncesTheDownload)
{
    // The prompt receives false as its ready flag when no model is installed. Choosing to
    // transcribe now must then produce the notice about the download.
    voiceInput.models->installed = false;
    answer = AiVoicePromptAnswer {true, false};
    record();
    ASSERT_EQ(prompts, QList<bool> {false});
    EXPECT_TRUE(notices.contains(
        u"Модельді бірінші рет құрылғыға жүктеуге сәл уақыт кетеді. Жүктелген соң мәтінге автоматты айналдырылады."_s));
}

TEST_F(AiHubVoiceTest, ATranscriptFillsOnlyAnEmptyInputInTheShownScriptAndFollowsASwitchUntilEdited)
{
    // Later keeps the prompt closed, so transcription runs only when transcribeAll asks for it.
    runTask(clock, voice->setTranscribeBehavior(AiVoiceTranscribeBehavior::Later));
    // The text that reaches the input is the recogniser's output with a full stop added.
    const QString transcript = voiceInput.recogniser->text + u'.';
    hub->setUseZazeScript(true);
    record();
    transcribeAll();
    // The transcript arrives as Cyrillic and is converted because the Zaze script is on. Switching
    // the script off must give back the exact Cyrillic text, not an approximation.
    EXPECT_EQ(hub->state().articleInput, Kz2ZazeService::kz2zaze(transcript));
    hub->setUseZazeScript(false);
    EXPECT_EQ(hub->state().articleInput, transcript);

    // Edited: a later switch leaves it alone.
    hub->setChatInput(transcript + u" қосымша"_s);
    hub->setUseZazeScript(true);
    EXPECT_EQ(hub->state().articleInput, transcript + u" қосымша"_s);

    // An input holding text is not touched by a new transcript.
    record();
    transcribeAll();
    EXPECT_EQ(hub->state().articleInput, transcript + u" қосымша"_s);
}

TEST_F(AiHubVoiceTest, AppendingPutsTheTranscriptOnANewLine)
{
    // The trailing space is dropped before the newline, giving "a\nb" rather than "a \nb". Further
    // down, an input of spaces alone counts as empty, so "c" gets no newline in front. The notice
    // appears in both cases, hence the count of 2.
    hub->setChatInput(u"a "_s);
    hub->appendVoiceToDraft(u"b"_s);
    EXPECT_EQ(hub->state().articleInput, u"a\nb"_s);
    hub->setChatInput(u"  "_s);
    hub->appendVoiceToDraft(u"c"_s);
    EXPECT_EQ(hub->state().articleInput, u"c"_s);
    EXPECT_EQ(notices.count(u"Мәтін енгізу өрісіне қосылды"_s), 2);
}

TEST_F(AiHubVoiceTest, ADeletedNoteLeavesTheSelectionAndTheOrderIsTheControllers)
{
    runTask(clock, voice->setTranscribeBehavior(AiVoiceTranscribeBehavior::Later));
    record();
    record();
    record();
    const QList<AiVoiceNote> notes = voice->notes();
    ASSERT_EQ(notes.size(), 3);
    // Selected as third, then first. The ids still come back first, then third, because the order
    // follows the controller's note list and not the clicks.
    hub->toggleVoiceSelection(notes[2].id);
    hub->toggleVoiceSelection(notes[0].id);
    EXPECT_TRUE(hub->state().voiceSelectionMode);
    EXPECT_EQ(hub->selectedVoiceNotesInOrder(), (QStringList {notes[0].id, notes[2].id}));
    // Removing a note from the voice controller must also drop its id from the hub's selection, or
    // the selection would name a note that no longer exists.
    runTask(clock, voice->removeNote(notes[0].id));
    clock.advance(0ms);
    EXPECT_EQ(hub->state().selectedVoiceNoteIds, QSet<QString> {notes[2].id});
    // Unselecting the last leaves selection mode on.
    hub->toggleVoiceSelection(notes[2].id);
    EXPECT_TRUE(hub->state().voiceSelectionMode);
    EXPECT_TRUE(hub->state().selectedVoiceNoteIds.isEmpty());
}

} // namespace
} // namespace ai_hub_voice_test
