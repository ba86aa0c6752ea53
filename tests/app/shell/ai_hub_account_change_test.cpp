/*
 * These tests replace the AI hub while a voice step is still running, then let the step end and
 * check what is left. openTheHub builds the home page over scripted hosts and records two notes.
 * Each test then starts a step that is held open, by a gate or by an unanswered host call, and
 * signInAnotherUser swaps the hub. Only after that is the held step finished. The QPointers to the
 * hub and its voice controller show when each object is destroyed, so settle must run before they
 * are read.
 */
#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/screens/ai_hub/ai_hub_screen.h"
#include "app/screens/home/home_page.h"
#include "app/services/account/user_service.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/shell/pages/ai_hub_pages.h"
#include "app/widgets/home/home_root_nav_item.h"
#include "app/widgets/home/home_root_navigation_bar.h"
#include "app/widgets/secretary/ai_voice_notes_panel.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_desktop_layers.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_voice_input.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"
#include "tests/support/voice_hosts.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace ai_hub_account_change_test {
namespace {

// The AI tab as the home page makes it, with a voice notes panel over the host's recogniser and voice audio
// channels (scripted here) and the real runtime client and exporter. Signing in replaces the hub while a voice
// step is under way: the step's end must find its controller still there, and the controller then goes.
class AiHubAccountChangeTest : public testing::Test, public SessionStandIn {
protected:
    AiHubAccountChangeTest()
    {
        // The capabilities request is answered with a 503, so these tests need no working
        // assistant server behind the hub.
        wire.answer("GET", u"/api/ai-assistant/capabilities"_s, FakeHttpAnswer::status(503));
        modelFiles->file = scratch.filePath(u"model.vspl"_s);
        QFile file(modelFiles->file);
        // Opening for writing is enough to create the model file, which stays empty because the
        // recogniser's host is scripted.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        models->model.model.platform = u"all"_s;
    }
    ~AiHubAccountChangeTest() override
    {
        // The page goes first because it uses the wire, the hosts and the user service held by
        // this fixture. Settling then lets ended steps and deferred deletions finish, and the
        // clock runs out last, while everything a late timer could touch still exists.
        page.reset();
        settle();
        clock.runOut();
    }

    AiVoiceNotesPanel *makePanel(QWidget *parent)
    {
        AiVoiceInputController::Parts parts;
        parts.clock = &clock;
        parts.models = models;
        parts.recogniser
            = AiVoiceRecogniser::over(std::make_unique<DeviceAiSecretaryR4Runtime>(recogniser.appEnd(), modelFiles));
        const QString folder = scratch.filePath(u"ai_voice_notes"_s);
        // The folder is captured by value, since the factory may be called after this method has
        // returned and its local has gone.
        parts.makeStore = [this, folder] { return std::make_unique<VoiceTestStore>(clock, folder); };
        parts.makeCapture = [] { return std::make_unique<FakeVoiceCapture>(); };
        parts.formatter = [](QString text) -> QCoro::Task<QString> { co_return text; };
        AiVoiceNotesPanel::Parts panel;
        panel.clock = &clock;
        panel.controller = new AiVoiceInputController(std::move(parts));
        panel.exporter = std::make_shared<DeviceAiVoiceAudioExporter>(
            audio.appEnd(), clock, downloads, opener, scratch.filePath(u"exports"_s));
        panel.makePlayer = FakeAudioPlayer::factory(std::make_shared<FakeAudioPlayer::Log>(), &clock);
        return new AiVoiceNotesPanel(std::move(panel), parent);
    }

    // Opens the AI tab and records two notes, kept for later.
    void openTheHub()
    {
        HomePage::Services services;
        services.aiVoiceNotes = [this](QWidget *parent) { return makePanel(parent); };
        AiHubTabNetwork network;
        network.makeServices = [this] {
            auto made = std::make_shared<AiHubServices>();
            // The hub gets a plain pointer and the fixture keeps ownership, so the user service
            // survives the first hub and serves the one that replaces it.
            made->users = hubUsers.get();
            made->assistant
                = std::make_unique<AiAssistantService>(AiAssistantService::Context {{api, region, deviceIds, clock}},
                    chainOver(std::make_unique<SharedHttpClient>(wire)), *made->users);
            return made;
        };
        network.imageDownloads = &wire;
        // The network is copied into the factory. The replacement hub is built during
        // signInAnotherUser, when the local variable of this method no longer exists.
        services.aiHubTab = [network](HomePage::AiHubTabInputs inputs) {
            return aiHubPages::makeAiHubTabOver(std::move(inputs), network);
        };
        page = std::make_unique<HomePage>(clock, services);
        page->resize(480, 900);
        page->show();
        page->navigationBar()->item(HomeRootTab::Ai)->click();
        settle();
        hub = qobject_cast<AiHubScreen *>(page->tabScreen(HomeRootTab::Ai));
        ASSERT_TRUE(hub);
        voice = hub->controller().voice();
        ASSERT_TRUE(voice);
        // With this behaviour the released notes stay untranscribed, which leaves transcribeQueued
        // something to do in the tests.
        runTask(clock, voice->setTranscribeBehavior(AiVoiceTranscribeBehavior::Later));
        for (int note = 0; note < 2; ++note) {
            runTask(clock, voice->begin());
            // The fake clock gives each recording a length of one second; no real time passes.
            clock.advance(1s);
            runTask(clock, voice->release());
        }
        settle();
        ASSERT_EQ(voice->notes().size(), 2);
    }

    // Another user signs in: the home page puts a new hub in the old one's place.
    void signInAnotherUser()
    {
        UserModel user;
        user.id = u"42"_s;
        // The page compares nothing here by itself in the test: a user with an id is handed
        // straight to its controller, and settling lets the old hub's deferred deletion run.
        page->controller().applyCurrentUser(user);
        settle();
        EXPECT_FALSE(hub) << "the hub was replaced";
        EXPECT_TRUE(page->tabScreen(HomeRootTab::Ai));
    }

    void settle()
    {
        // One pass is not enough: a finished worker can queue a turn on the clock, and that turn
        // can start another worker. The fixed count of 20 keeps the loop from running for ever,
        // and advancing by 0 ms runs what is due without moving the time.
        for (int round = 0; round < 20; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            clock.advance(0ms);
            // No event loop runs here, so objects given to deleteLater would stay alive without
            // this call, and the QPointer checks would not see them go.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Members are destroyed in reverse order, so the folder declared first is removed after the
    // objects that use files in it.
    QTemporaryDir scratch;
    // Declared before the user service built over it, so that it exists first and is destroyed
    // later.
    FakeHttpClient userWire;
    // The owner's user service, which the hub borrows.
    std::unique_ptr<UserService> hubUsers = userServiceOver(userWire);
    FakeHttpClient wire;
    RecogniserHost recogniser;
    VoiceAudioHost audio;
    std::shared_ptr<ScriptedRecogniserModels> modelFiles = std::make_shared<ScriptedRecogniserModels>();
    std::shared_ptr<FakeVoiceModels> models = std::make_shared<FakeVoiceModels>();
    GalleryExportService downloads {clock};
    FakeFileOpener opener;
    std::unique_ptr<HomePage> page;
    // These pointers turn null when their object is destroyed, which lets a test ask whether it is
    // still alive without owning it.
    QPointer<AiHubScreen> hub;
    QPointer<AiVoiceInputController> voice;
};

TEST_F(AiHubAccountChangeTest, AModelDownloadOutlivesTheHubAndItsLaterProgressTouchesNothingFreed)
{
    openTheHub();
    // With the model missing, transcribing has to download it first, and the closed gate holds
    // that download open.
    models->installed = false;
    models->download = std::make_shared<CompletionGate>();
    // The task is started without being awaited, because it cannot end until the gate opens
    // further down.
    GlobalErrorHandler::startGuarded(voice->transcribeQueued());
    settle();
    // Proves that the step is waiting inside the download before the hub is replaced; otherwise
    // the later checks would say nothing about a running step.
    ASSERT_EQ(models->downloadsHeld, 1);

    signInAnotherUser();
    EXPECT_TRUE(voice) << "kept while the download runs";
    models->download->open(); // the download reports again and ends
    settle();
    EXPECT_FALSE(voice) << "gone once its step ended";
    // The model lease taken for the step was given back although its hub had gone.
    EXPECT_EQ(models->openLeases, 0);
}

TEST_F(AiHubAccountChangeTest, ATranscriptionAnswerAfterTheHubWentReachesALiveClient)
{
    openTheHub();
    std::optional<MethodResult> held;
    // The handler copies the result out and returns without answering, so the call stays pending
    // until the test answers it through the copy.
    recogniser.answers["transcribeFiles"] = [&held](const MethodCall &, MethodResult &result) { held = result; };
    GlobalErrorHandler::startGuarded(voice->transcribeQueued());
    settle();
    ASSERT_TRUE(held);
    ASSERT_EQ(voice->phase(), AiVoicePhase::Transcribing);

    signInAnotherUser();
    EXPECT_TRUE(recogniser.methods.contains(u"cancelRecording"_s));
    EXPECT_TRUE(voice) << "kept until the host answers";
    // The host's answer arrives when the hub is already destroyed, so it must land in the
    // controller and client that were kept for it.
    held->success(EncodableMap {{"text", "сәлем"}});
    settle();
    EXPECT_FALSE(voice);
    EXPECT_EQ(models->openLeases, 0);
}

TEST_F(AiHubAccountChangeTest, AMergeUnderWayIsCancelledAndItsEndTouchesNothingFreed)
{
    openTheHub();
    std::optional<MethodResult> held;
    audio.merge = [&held](MethodResult &result) { held = result; };
    // The ids of both notes are collected, so that sharing them has two recordings to merge.
    QStringList ids;
    for (const AiVoiceNote &note : voice->notes())
        ids << note.id;
    GlobalErrorHandler::startGuarded(hub->shareVoiceNotes(ids, QRect()));
    settle();
    ASSERT_TRUE(held);
    ASSERT_EQ(voice->phase(), AiVoicePhase::Saving);

    signInAnotherUser();
    EXPECT_TRUE(audio.methods.contains(u"cancelExport"_s)) << "leaving cancels the merge";
    EXPECT_TRUE(voice) << "kept until the merge has ended";
    // The host confirms the cancellation as an error. Only this answer ends the step and lets the
    // controller go.
    held->error("cancelled", "Біріктіру тоқтатылды.");
    settle();
    EXPECT_FALSE(voice);
    EXPECT_TRUE(opener.opened.isEmpty()) << "nothing is shared after the hub went";
}

} // namespace
} // namespace ai_hub_account_change_test
