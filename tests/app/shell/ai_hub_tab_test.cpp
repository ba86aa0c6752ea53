/*
 * These tests open the AI tab from a real home page and follow a voice note from its source to the
 * chat. homeServices supplies the page with a notes panel over a fake recorder and with a hub over
 * the scripted wire. One test records a note and looks for its bubble in the timeline, the other
 * attaches a WAV file and checks the length of the resulting note. Time moves only through the
 * fake clock, so settle must follow each action whose effects arrive on a later turn.
 */
#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/screens/ai_hub/ai_hub_screen.h"
#include "app/screens/home/home_page.h"
#include "app/services/account/user_service.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/shell/pages/ai_hub_pages.h"
#include "app/widgets/ai_hub/ai_hub_timeline.h"
#include "app/widgets/home/home_root_nav_item.h"
#include "app/widgets/home/home_root_navigation_bar.h"
#include "app/widgets/kit/draggable_bottom_sheet.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/secretary/ai_voice_note_bubble.h"
#include "app/widgets/secretary/ai_voice_notes_panel.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_voice_input.h"
#include "tests/support/pcm16_wav_fixture.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace ai_hub_tab_test {
namespace {

// The AI tab as the program makes it from the home page, over a scripted wire and a fake recorder's voice notes
// panel: the hub starts, takes the panel's controller and draws a recorded note in its chat.
class AiHubTabTest : public testing::Test, public SessionStandIn {
protected:
    AiHubTabTest() { wire.answer("GET", u"/api/ai-assistant/capabilities"_s, FakeHttpAnswer::status(503)); }
    // Running the clock out here, before the members are destroyed, lets pending timers end while
    // the wire and the recorder still exist.
    ~AiHubTabTest() override { clock.runOut(); }

    AiHubTabNetwork network()
    {
        AiHubTabNetwork made;
        made.makeServices = [this] {
            auto services = std::make_shared<AiHubServices>();
            // Borrowed from the fixture, which has to outlive every hub made from these services.
            services->users = hubUsers.get();
            services->assistant
                = std::make_unique<AiAssistantService>(AiAssistantService::Context {{api, region, deviceIds, clock}},
                    chainOver(std::make_unique<SharedHttpClient>(wire)), *services->users);
            return services;
        };
        made.imageDownloads = &wire;
        made.dialogs = &dialogs;
        return made;
    }

    // The home page's AI tab over the fake recorder's voice notes panel and the scripted network.
    HomePage::Services homeServices()
    {
        HomePage::Services services;
        services.aiVoiceNotes = [this](QWidget *parent) {
            AiVoiceNotesPanel::Parts parts;
            parts.clock = &clock;
            // The panel's parts take a plain pointer, so the unique pointer gives up its
            // controller here instead of deleting it at the end of the statement.
            parts.controller = voice.make().release();
            parts.makePlayer = FakeAudioPlayer::factory(std::make_shared<FakeAudioPlayer::Log>(), &clock);
            return new AiVoiceNotesPanel(std::move(parts), parent);
        };
        // The network is built once and copied into the factory, because this local has gone when
        // the page calls it.
        const AiHubTabNetwork over = network();
        services.aiHubTab
            = [over](HomePage::AiHubTabInputs inputs) { return aiHubPages::makeAiHubTabOver(std::move(inputs), over); };
        return services;
    }

    void settle()
    {
        // Several rounds are needed because a finished worker may queue a turn that starts further
        // work. Advancing by 0 ms runs the due turns without adding to a recording's length.
        for (int round = 0; round < 20; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            clock.advance(0ms);
        }
    }

    QTemporaryDir scratch;
    // Initialised from the scratch folder, so it must stay declared after it.
    FakeVoiceInput voice {clock, scratch.filePath(u"ai_voice_notes"_s)};
    FakeHttpClient userWire;
    // The owner's user service, which the hub borrows.
    std::unique_ptr<UserService> hubUsers = userServiceOver(userWire);
    FakeHttpClient wire;
    FakeFileDialogs dialogs;
};

TEST_F(AiHubTabTest, TheHomePagesAiTabDrawsARecordedNoteInTheChatAndKeepsThePiecesInTheTools)
{
    HomePage::Services services = homeServices();
    // The named empty widget stands for the tab's pieces, so the test can later find where the hub
    // has put them.
    services.aiTabPieces = [](QWidget *parent) {
        auto *pieces = new QWidget(parent);
        pieces->setObjectName(u"ai-pieces"_s);
        return pieces;
    };
    HomePage page(clock, services);
    page.resize(480, 900);
    page.show();
    page.navigationBar()->item(HomeRootTab::Ai)->click();
    settle();
    auto *hub = qobject_cast<AiHubScreen *>(page.tabScreen(HomeRootTab::Ai));
    ASSERT_TRUE(hub);
    EXPECT_FALSE(wire.requests("GET", u"/api/ai-assistant/capabilities"_s).empty()) << "the hub started";

    AiVoiceInputController *recorder = hub->controller().voice();
    ASSERT_TRUE(recorder);
    // The hub must use the panel's own controller; with a second one, notes recorded in the panel
    // would not reach the chat.
    EXPECT_EQ(recorder, hub->findChild<AiVoiceNotesPanel *>()->controller());
    runTask(clock, recorder->setTranscribeBehavior(AiVoiceTranscribeBehavior::Later));
    runTask(clock, recorder->begin());
    clock.advance(2s);
    runTask(clock, recorder->release());
    settle();
    ASSERT_EQ(recorder->notes().size(), 1);
    const QString id = recorder->notes().first().id;
    // A bubble carries the note's id as its object name, so this finds the bubble of exactly the
    // note just recorded.
    auto *bubble = hub->timeline()->findChild<AiVoiceNoteBubble *>(id);
    ASSERT_TRUE(bubble);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_TRUE(hub->timeline()->findChild<QWidget *>(u"ai-chat-turn-"_s + id));

    // The pieces are looked for in the sheet opened by the tools button, which is where the hub
    // keeps them instead of in the chat.
    hub->findChild<QToolButton *>(u"ai-chat-tools"_s)->click();
    settle();
    ASSERT_TRUE(hub->openSheet());
    EXPECT_TRUE(hub->openSheet()->findChild<QWidget *>(u"ai-pieces"_s));
    // The sheet is closed and settled before the page leaves scope, so its closing does not run
    // into the page's destruction.
    static_cast<DraggableBottomSheet *>(hub->openSheet())->dismiss();
    settle();
}

TEST_F(AiHubTabTest, AnAttachedAudioFileBecomesANoteOfItsRealLength)
{
    HomePage::Services services = homeServices();
    HomePage page(clock, services);
    page.resize(480, 900);
    page.show();
    page.navigationBar()->item(HomeRootTab::Ai)->click();
    settle();
    auto *hub = qobject_cast<AiHubScreen *>(page.tabScreen(HomeRootTab::Ai));
    ASSERT_TRUE(hub);
    AiVoiceInputController *recorder = hub->controller().voice();
    // Keeps the attached file's note from being transcribed at once, so the test is about the note
    // alone.
    runTask(clock, recorder->setTranscribeBehavior(AiVoiceTranscribeBehavior::Later));

    // A file in a folder with Cyrillic letters and spaces.
    const QString folder = scratch.filePath(u"Жазбалар мен дыбыс"_s);
    QDir().mkpath(folder);
    const QString path = folder + u"/кездесу 1.wav"_s;
    // At 16000 samples a second, 2.5 seconds make 40000 samples. The path goes through encodeName
    // because the writer takes bytes, and the Cyrillic name must reach the file system in its own
    // encoding.
    writePcm16Wav(QFile::encodeName(path).toStdString(), pcm16Tone(2.5, 16000), 16000);
    // The answer is queued before the flow starts, ready for when the audio row opens the file
    // dialog.
    dialogs.answers.push_back({path});
    // The task runs until it waits for a choice in the attachment sheet. Awaiting it at this point
    // would never end, since the row is pressed only further down.
    QCoro::Task<> attaching = hub->controller().openChatAttachments();
    settle();
    auto *audioRow = page.findChild<Pressable *>(u"ai-chat-attach-audio"_s);
    ASSERT_TRUE(audioRow) << "the attachment sheet is open";
    audioRow->press();
    // With the row pressed the flow can finish, so the task is now handed over and run to its end.
    runTask(clock, std::move(attaching));
    settle();
    ASSERT_EQ(recorder->notes().size(), 1);
    // The length must come from the file, as the clock was not advanced by 2.5 seconds. The
    // tolerance accepts 2.45 to 2.55.
    EXPECT_NEAR(recorder->notes().first().seconds, 2.5, 0.05);
    EXPECT_FALSE(recorder->notes().first().fromVideo);
}

} // namespace
} // namespace ai_hub_tab_test
