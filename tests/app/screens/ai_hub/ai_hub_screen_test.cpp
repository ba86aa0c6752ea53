#include "app/screens/ai_hub/ai_hub_screen.h"
#include "app/screens/home/home_page.h"
#include "app/services/account/user_service.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/ai_hub/ai_image_service.h"
#include "app/widgets/home/home_root_nav_item.h"
#include "app/widgets/home/home_root_navigation_bar.h"
#include "app/widgets/secretary/ai_voice_notes_panel.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_voice_input.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QApplication>
#include <QPointer>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace ai_hub_screen_test {
namespace {

// A hub screen over clients on a scripted wire (no capability) with the voice notes of a fake recorder.
class AiHubScreenTest : public testing::Test, public SessionStandIn {
protected:
    AiHubScreenTest() { wire.answer("GET", u"/api/ai-assistant/capabilities"_s, FakeHttpAnswer::status(503)); }
    ~AiHubScreenTest() override { clock.runOut(); }

    QWidget *makeHub(HomePage::AiHubTabInputs inputs)
    {
        auto services = std::make_shared<AiHubServices>();
        services->users = userServiceOver(userWire);
        services->assistant = std::make_unique<AiAssistantService>(
            AiAssistantService::Context {{api, region, deviceIds, clock}, preferences, &tokens},
            std::make_unique<SharedHttpClient>(wire), services->users.get());
        AiHubScreen::Parts parts;
        parts.hub.clock = &clock;
        parts.hub.services = services;
        parts.hub.imageDownloads = &wire;
        parts.pieces = inputs.pieces;
        parts.voiceNotes = inputs.voiceNotes;
        auto *screen = new AiHubScreen(std::move(parts), inputs.isActive, inputs.bottomInset, inputs.parent);
        screen->start();
        made = screen;
        return screen;
    }

    QWidget *voiceNotes(QWidget *parent)
    {
        AiVoiceNotesPanel::Parts parts;
        parts.clock = &clock;
        parts.controller = voice.make().release();
        parts.makePlayer = FakeAudioPlayer::factory(std::make_shared<FakeAudioPlayer::Log>(), &clock);
        return new AiVoiceNotesPanel(std::move(parts), parent);
    }

    void settle()
    {
        for (int round = 0; round < 10; ++round)
            clock.advance(0ms);
    }

    AiVoiceInputController &recorder() const { return *made->findChild<AiVoiceNotesPanel *>()->controller(); }

    QTemporaryDir scratch;
    FakeVoiceInput voice {clock, scratch.filePath(u"ai_voice_notes"_s)};
    FakeHttpClient userWire;
    FakeHttpClient wire;
    QPointer<AiHubScreen> made;
};

TEST_F(AiHubScreenTest, TheHomePageMakesTheHubAroundTheTabsPiecesAndItStopsARecordingWhenLeft)
{
    HomePage::Services services;
    services.aiTabPieces = [](QWidget *parent) {
        auto *pieces = new QWidget(parent);
        pieces->setObjectName(u"ai-pieces"_s);
        return pieces;
    };
    services.aiVoiceNotes = [this](QWidget *parent) { return voiceNotes(parent); };
    services.aiHubTab = [this](HomePage::AiHubTabInputs inputs) { return makeHub(inputs); };
    HomePage page(clock, services);
    page.resize(480, 800);
    page.show();
    page.navigationBar()->item(HomeRootTab::Ai)->click();
    clock.advance(0ms);
    ASSERT_TRUE(made);
    EXPECT_EQ(page.tabScreen(HomeRootTab::Ai), made.data());
    EXPECT_EQ(made->property("stateKey").toString(), u"guest"_s);
    EXPECT_TRUE(made->isActive());
    EXPECT_TRUE(made->findChild<QWidget *>(u"ai-pieces"_s));
    EXPECT_EQ(made->reservedBottom(), 110);
    EXPECT_EQ(made->findChild<QWidget *>(u"ai-hub-bottom-space"_s)->maximumHeight(), 110);

    runTask(clock, recorder().initializeNotes());
    runTask(clock, recorder().begin());
    ASSERT_EQ(recorder().phase(), AiVoicePhase::Recording);
    page.navigationBar()->item(HomeRootTab::Home)->click();
    settle();
    EXPECT_FALSE(made->isActive());
    EXPECT_EQ(recorder().phase(), AiVoicePhase::Idle);
}

TEST_F(AiHubScreenTest, APagePushedOverTheHubStopsARecording)
{
    QStackedWidget navigator;
    navigator.resize(480, 800);
    QWidget *hub = makeHub({.clock = &clock, .voiceNotes = voiceNotes(nullptr), .parent = nullptr});
    navigator.addWidget(hub);
    auto *pushed = new QWidget;
    navigator.addWidget(pushed);
    navigator.show();
    runTask(clock, recorder().initializeNotes());
    runTask(clock, recorder().begin());
    navigator.setCurrentWidget(pushed);
    settle();
    EXPECT_EQ(recorder().phase(), AiVoicePhase::Idle);
}

TEST_F(AiHubScreenTest, TheFrameIsAtMost900WideKeepsTheInsetAndTurnsCompactBelow560)
{
    auto *screen = static_cast<AiHubScreen *>(makeHub({.clock = &clock, .bottomInset = 110}));
    std::unique_ptr<QWidget> owner(screen);
    screen->resize(1400, 800);
    screen->show();
    clock.advance(0ms);
    EXPECT_EQ(screen->findChild<QWidget *>(u"ai-hub-frame"_s)->width(), 900);
    EXPECT_FALSE(screen->isCompact());
    screen->resize(1400, 669);
    EXPECT_TRUE(screen->isCompact());
    // The first refresh found no capability: the banner says so.
    const auto *summary = screen->findChild<ZazeText *>(u"ai-hub-banner-summary"_s);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->sourceText(), u"Лимиттер уақытша жүктелмеді. Дегенмен сұраныс жіберіп көре аласыз."_s);
    EXPECT_TRUE(screen->findChild<QWidget *>(u"ai-hub-banner-sign-in"_s));
}

} // namespace
} // namespace ai_hub_screen_test
