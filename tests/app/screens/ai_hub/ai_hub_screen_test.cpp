/*
 * Drives a real hub screen, alone or inside a HomePage, and checks what its widgets and its state
 * hold afterwards. The fixture stands in for the world around it: HTTP, the recorder, the
 * exporter, the browser and the order dialog. makeHub builds and starts a screen and keeps it in
 * made, which the other helpers read, so it comes first. Tests then click widgets or change the
 * controller's state, and call settle for work queued on the clock or settleVoice when file work
 * on the thread pool is involved.
 */
#include "app/platform/files/url_opener.h"
#include "app/screens/ai_hub/ai_hub_screen.h"
#include "app/screens/home/home_page.h"
#include "app/services/account/user_service.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/ai_hub/ai_image_service.h"
#include "app/services/secretary/ai_voice_audio_exporter.h"
#include "app/widgets/ai_hub/ai_hub_composer.h"
#include "app/widgets/ai_hub/ai_hub_timeline.h"
#include "app/widgets/home/home_root_nav_item.h"
#include "app/widgets/home/home_root_navigation_bar.h"
#include "app/widgets/kit/draggable_bottom_sheet.h"
#include "app/widgets/kit/pull_to_refresh.h"
#include "app/widgets/kit/snack_bar.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/secretary/ai_voice_input.h"
#include "app/widgets/secretary/ai_voice_note_bubble.h"
#include "app/widgets/secretary/ai_voice_notes_panel.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_voice_input.h"
#include "tests/support/program_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimeZone>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace ai_hub_screen_test {
namespace {

// Records what is exported: the notes handed to prepare, in order, and each share.
class RecordingExporter final : public AiVoiceAudioExporter {
public:
    QList<QStringList> prepared;
    int shared = 0;
    // Builds no audio: the result borrows path and name from the first note, so the list must not
    // be empty, as first() needs an element. For a merge handed over as c, b, a the file returned
    // is that of c.
    QCoro::Task<AiVoiceExportFile> prepare(QList<AiVoiceNote> notes) override
    {
        QStringList ids;
        for (const AiVoiceNote &note : notes)
            ids << note.id;
        prepared << ids;
        co_return AiVoiceExportFile {notes.first().path, notes.first().name, u"audio/wav"_s};
    }
    QCoro::Task<> share(AiVoiceExportFile, QRect) override
    {
        ++shared;
        co_return;
    }
    QCoro::Task<> cancel() override { co_return; }
};

// A hub screen over clients on a scripted wire (no capability) with the voice notes of a fake recorder.
class AiHubScreenTest : public testing::Test, public SessionStandIn {
protected:
    // The snack bar clock is set for the whole class, not for one host. Pointing it at the
    // fixture's clock puts messages on test time and obliges the destructor to put the program's
    // clock back.
    AiHubScreenTest()
    {
        SnackBarHost::setClock(&clock);
        // The 503 answers the refresh a hub makes when it starts, so a hub begins here without a
        // capability; the banner test depends on it.
        wire.answer("GET", u"/api/ai-assistant/capabilities"_s, FakeHttpAnswer::status(503));
    }
    // This body runs before the members are destroyed, so whatever runOut still wakes finds the
    // wire, the recorder and the exporter alive. The snack bar clock is put back afterwards, since
    // a pointer to the fixture's clock would dangle once the fixture is gone.
    ~AiHubScreenTest() override
    {
        clock.runOut();
        SnackBarHost::setClock(&programClock());
    }

    // Serves as the factory a HomePage calls for its AI tab, and is also called directly with a
    // few inputs named. The screen belongs to inputs.parent; with no parent the test has to own
    // it, through a unique_ptr or a container widget.
    QWidget *makeHub(HomePage::AiHubTabInputs inputs)
    {
        auto services = std::make_shared<AiHubServices>();
        services->users = hubUsers.get();
        services->assistant
            = std::make_unique<AiAssistantService>(AiAssistantService::Context {{api, region, deviceIds, clock}},
                chainOver(std::make_unique<SharedHttpClient>(wire)), *services->users);
        AiHubScreen::Parts parts;
        parts.hub.clock = &clock;
        parts.hub.services = services;
        parts.hub.imageDownloads = &wire;
        parts.pieces = inputs.pieces;
        parts.makeTools = inputs.makePieces;
        parts.voiceNotes = inputs.voiceNotes;
        parts.urlOpener = &browser;
        parts.siteOrigin = siteOrigin;
        // The merge order dialog reverses the notes it is given.
        parts.chooseExportOrder = [this](QList<AiVoiceNote> notes) -> QCoro::Task<std::optional<QList<AiVoiceNote>>> {
            QStringList ids;
            for (const AiVoiceNote &note : notes)
                ids << note.id;
            // Noted before the reversal, so ordersAsked shows the order the dialog was given while
            // the exporter receives the opposite one. Notes a, b, c are logged as a, b, c and
            // returned as c, b, a.
            ordersAsked << ids;
            std::reverse(notes.begin(), notes.end());
            co_return notes;
        };
        auto *screen = new AiHubScreen(std::move(parts), inputs.isActive, inputs.bottomInset, inputs.parent);
        screen->start();
        made = screen;
        return screen;
    }

    // The parent may be null: a panel passed on in the inputs is later found among the hub's
    // children, so the hub takes it in. recorder() relies on that to reach the controller.
    QWidget *voiceNotes(QWidget *parent)
    {
        AiVoiceNotesPanel::Parts parts;
        parts.clock = &clock;
        parts.controller = voice.make().release();
        parts.makePlayer = FakeAudioPlayer::factory(std::make_shared<FakeAudioPlayer::Log>(), &clock);
        parts.exporter = exporter;
        return new AiVoiceNotesPanel(std::move(parts), parent);
    }

    // The notes' file work on the worker, then what follows it.
    void settleVoice()
    {
        // File work and its follow-up take turns: a round waits for the worker, then a zero
        // advance runs what was waiting for it, which may queue further work. Twenty rounds bound
        // the loop; a longer chain would be left half done.
        for (int round = 0; round < 20; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            clock.advance(0ms);
        }
    }

    // A hub on the voice notes panel, shown, its recordings queued without a prompt.
    AiHubScreen *shownHubWithNotes()
    {
        auto *screen = static_cast<AiHubScreen *>(makeHub({.clock = &clock, .voiceNotes = voiceNotes(nullptr)}));
        screen->resize(480, 900);
        screen->show();
        settle();
        runTask(clock, recorder().initializeNotes());
        runTask(clock, recorder().setTranscribeBehavior(AiVoiceTranscribeBehavior::Later));
        return screen;
    }
    // One recording saved as a note; its id.
    QString record()
    {
        // Plays a press held for two seconds: begin, time passing, release. Saving ends on the
        // worker, hence settleVoice before the list is read. An empty id means the list has no
        // notes; otherwise the last note is the new one.
        runTask(clock, recorder().begin());
        clock.advance(2s);
        runTask(clock, recorder().release());
        settleVoice();
        return recorder().notes().isEmpty() ? QString() : recorder().notes().last().id;
    }
    // The timeline's turns from top to bottom.
    QStringList turnsShown() const
    {
        QList<QWidget *> holders;
        for (QWidget *holder :
            made->timeline()->scrollArea()->widget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (holder->objectName().startsWith(u"ai-chat-turn-"_s) && holder->isVisible())
                holders << holder;
        }
        // findChildren follows the order of the child list, which need not be that of the layout,
        // so position decides.
        std::sort(holders.begin(), holders.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        // The prefix ai-chat-turn- has 13 characters, so mid(13) leaves the bare id:
        // ai-chat-turn-j1 becomes j1.
        QStringList ids;
        for (QWidget *holder : holders)
            ids << holder->objectName().mid(13);
        return ids;
    }
    AiVoiceNoteBubble *bubbleOf(const QString &noteId) const
    {
        return made->timeline()->findChild<AiVoiceNoteBubble *>(noteId);
    }

    // No time passes in a zero advance, so a message with a duration does not time out here. Ten
    // rounds let work that queues more zero-delay work finish too.
    void settle()
    {
        for (int round = 0; round < 10; ++round)
            clock.advance(0ms);
    }

    AiVoiceInputController &recorder() const { return *made->findChild<AiVoiceNotesPanel *>()->controller(); }

    // Declared before voice, whose folder lies inside it: members are built in this order and
    // destroyed in reverse, so the directory outlasts the recorder.
    QTemporaryDir scratch;
    FakeVoiceInput voice {clock, scratch.filePath(u"ai_voice_notes"_s)};
    FakeHttpClient userWire;
    // The owner's user service, which the hub borrows.
    std::unique_ptr<UserService> hubUsers = userServiceOver(userWire);
    FakeHttpClient wire;
    // A QPointer turns null when the hub is deleted, and makeHub overwrites it for a newer hub; a
    // test that follows an earlier one keeps its own copy.
    QPointer<AiHubScreen> made;
    QString siteOrigin = u"https://zelmora.example"_s;
    std::shared_ptr<RecordingExporter> exporter = std::make_shared<RecordingExporter>();
    QList<QStringList> ordersAsked;
    // Logs the address before answering, so a refused attempt still counts as one that reached the
    // browser.
    struct Browser final : UrlOpener {
        QList<QUrl> opened;
        bool answer = true;
        bool open(const QUrl &address) override
        {
            opened << address;
            return answer;
        }
    } browser;
};

// The sheet open over the window, its title and body.
QWidget *openSheetOf(AiHubScreen *screen)
{
    return screen->openSheet();
}

QString sheetTitle(AiHubScreen *screen)
{
    // The sheet is used unchecked, so a test asserts that one is open first. An empty result means
    // the title is absent or blank.
    auto *title = openSheetOf(screen)->findChild<ZazeText *>(u"ai-hub-sheet-title"_s);
    return title ? title->sourceText() : QString();
}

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
    EXPECT_TRUE(made->findChild<QWidget *>(u"ai-chat-composer"_s));
    // The tab's pieces are in the tools sheet.
    made->findChild<QToolButton *>(u"ai-chat-tools"_s)->click();
    settle();
    ASSERT_TRUE(openSheetOf(made));
    EXPECT_EQ(sheetTitle(made), u"Құралдар"_s);
    EXPECT_TRUE(openSheetOf(made)->findChild<QWidget *>(u"ai-pieces"_s));
    static_cast<DraggableBottomSheet *>(openSheetOf(made))->dismiss();
    settle();
    EXPECT_EQ(made->reservedBottom(), 110);
    EXPECT_EQ(made->findChild<QWidget *>(u"ai-hub-bottom-space"_s)->maximumHeight(), 110);

    runTask(clock, recorder().initializeNotes());
    runTask(clock, recorder().begin());
    // Without this assertion the Idle check at the end would also pass for a recording that never
    // began.
    ASSERT_EQ(recorder().phase(), AiVoicePhase::Recording);
    page.navigationBar()->item(HomeRootTab::Home)->click();
    settle();
    EXPECT_FALSE(made->isActive());
    EXPECT_EQ(recorder().phase(), AiVoicePhase::Idle);
}

// No tab is left here: the stack merely hides the hub when another page becomes current, and that
// alone has to end the recording. The stack owns both pages after addWidget.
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
    // Compactness goes by the height left above the inset: 800 - 110 = 690 is roomy, while 669 -
    // 110 = 559 falls just under 560. It is read without advancing the clock, so the resize itself
    // must update it.
    screen->resize(1400, 669);
    EXPECT_TRUE(screen->isCompact());
    // The first refresh found no capability: the banner says so.
    const auto *summary = screen->findChild<ZazeText *>(u"ai-hub-banner-summary"_s);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->sourceText(), u"Лимиттер уақытша жүктелмеді. Дегенмен сұраныс жіберіп көре аласыз."_s);
    EXPECT_TRUE(screen->findChild<QWidget *>(u"ai-hub-banner-sign-in"_s));
}

TEST_F(AiHubScreenTest, TheImageSettingsSheetStaysOpenAndTheComposerFollowsTheChoice)
{
    std::unique_ptr<QWidget> owner(makeHub({.clock = &clock}));
    auto *screen = static_cast<AiHubScreen *>(owner.get());
    screen->resize(600, 900);
    screen->show();
    settle();
    screen->findChild<QAbstractButton *>(u"ai-chat-mode-image"_s)->click();
    auto *settings = screen->findChild<QPushButton *>(u"ai-chat-settings"_s);
    EXPECT_EQ(settings->accessibleName(), u"Сурет: 512 px · Баптау"_s);
    settings->click();
    settle();
    ASSERT_TRUE(openSheetOf(screen));
    EXPECT_EQ(sheetTitle(screen), u"Сурет баптаулары"_s);
    // The settings pointer taken earlier is used again below, so the composer has to update that
    // button in place. The sheet's size button is looked up afresh, since a state change can
    // rebuild a sheet's body.
    openSheetOf(screen)->findChild<QAbstractButton *>(u"ai-image-size-256"_s)->click();
    settle();
    EXPECT_EQ(settings->accessibleName(), u"Сурет: 256 px · Баптау"_s);
    ASSERT_TRUE(openSheetOf(screen));
    EXPECT_TRUE(openSheetOf(screen)->findChild<QAbstractButton *>(u"ai-image-size-256"_s)->isChecked());
}

TEST_F(AiHubScreenTest, TheAdministratorsModelPageOpensOnlyOverHttpsAndAFailureIsShown)
{
    // answer is what the browser will say, opened what the user should end up with. In the http
    // row the browser would agree, so the refusal can come only from the hub.
    struct Case {
        const char *name;
        QString origin;
        bool answer;
        bool opened;
    };
    const QList<Case> cases {
        {"opens", u"https://zelmora.example"_s, true, true},
        {"browser refuses", u"https://zelmora.example"_s, false, false},
        {"plain http never leaves", u"http://zelmora.example"_s, true, false},
    };
    for (const Case &given : cases) {
        SCOPED_TRACE(given.name);
        siteOrigin = given.origin;
        browser.answer = given.answer;
        browser.opened.clear();
        std::unique_ptr<QWidget> owner(makeHub({.clock = &clock}));
        auto *screen = static_cast<AiHubScreen *>(owner.get());
        settle();
        std::unique_ptr<QWidget> guestTools(screen->buildTools());
        EXPECT_FALSE(guestTools->findChild<QWidget *>(u"ai-secretary-admin-models"_s));
        // The state is given an administrator directly, with no sign-in. The tools are then built
        // again, because the guest's set made above lacks the entry.
        screen->controller().updateState([](AiHubState &state) {
            UserModel admin;
            admin.id = u"u1"_s;
            admin.roles = {u"admin"_s};
            state.user = admin;
        });
        std::unique_ptr<QWidget> tools(screen->buildTools());
        auto *entry = tools->findChild<QPushButton *>(u"ai-secretary-admin-models"_s);
        ASSERT_TRUE(entry);
        entry->click();
        // The log is empty just for the http row. When the browser refuses, the address was still
        // passed on, so a failed opening and one never tried are told apart here even though both
        // show the message.
        EXPECT_EQ(browser.opened.isEmpty(), given.origin.startsWith(u"http:"_s));
        if (!browser.opened.isEmpty()) {
            EXPECT_EQ(browser.opened.first(),
                QUrl(u"https://zelmora.example/admin/ai-assistant-settings#secretary-models"_s));
        }
        const SnackBar *shown = screen->window()->findChild<SnackBar *>();
        EXPECT_EQ(shown != nullptr, !given.opened);
        if (shown) {
            EXPECT_EQ(shown->content().message, u"Модельдерді басқару бетін ашу сәтсіз. Қайта көріңіз."_s);
            EXPECT_EQ(shown->content().duration, 4000ms);
        }
    }
}

TEST_F(AiHubScreenTest, VoiceNotesSitAmongTheTurnsByTimeAndKeepTheirBubbles)
{
    std::unique_ptr<QWidget> owner(shownHubWithNotes());
    const QString first = record();
    // Five minutes on each side keep the three times apart: the first note, the job stamped with
    // the current time, then the second note. Grouping by kind instead of time would move j1 out
    // of the middle.
    clock.advance(5min);
    made->controller().updateState([this](AiHubState &state) {
        AiAssistantTextJob job;
        job.id = u"j1"_s;
        job.operationType = u"article"_s;
        job.status = u"completed"_s;
        job.resultText = u"Мақала"_s;
        job.createdAtUtc = clock.nowUtc();
        state.articleJobs = {job};
    });
    clock.advance(5min);
    const QString second = record();
    settle();
    EXPECT_EQ(turnsShown(), (QStringList {first, u"j1"_s, second}));

    // The panel only lends its controller: it draws nothing of its own.
    auto *panel = made->findChild<AiVoiceNotesPanel *>();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(panel->findChildren<AiVoiceNoteBubble *>().isEmpty());
    int talkButtons = 0;
    for (AiVoiceHoldButton *hold : made->findChildren<AiVoiceHoldButton *>())
        talkButtons += hold->isVisible() ? 1 : 0;
    EXPECT_EQ(talkButtons, 1) << "the composer's talk button only";

    // A change elsewhere in the hub keeps the note's bubble; its menu selects it and deletes it.
    QPointer<AiVoiceNoteBubble> bubble = bubbleOf(first);
    ASSERT_TRUE(bubble);
    made->controller().setChatInput(u"сәлем"_s);
    settle();
    EXPECT_EQ(bubbleOf(first), bubble.data());
    bubble->choose(u"select"_s);
    bubbleOf(second)->choose(u"select"_s);
    EXPECT_EQ(made->controller().state().selectedVoiceNoteIds, (QSet<QString> {first, second}));
    EXPECT_TRUE(made->composer()->findChild<AiVoiceSelectionBar *>()->isVisible());
    // Deleting must also drop the id from the selection, {first, second} becoming {second};
    // otherwise the selection would name a note that is gone. File work runs on the worker, so
    // settleVoice is needed rather than settle.
    bubble->choose(u"delete"_s);
    settleVoice();
    EXPECT_EQ(made->controller().state().selectedVoiceNoteIds, (QSet<QString> {second}));
    EXPECT_EQ(turnsShown(), (QStringList {u"j1"_s, second}));
    EXPECT_FALSE(bubble);
}

TEST_F(AiHubScreenTest, TheComposersSelectionBarSelectsAllMergesInTheChosenOrderAndEnds)
{
    std::unique_ptr<QWidget> owner(shownHubWithNotes());
    // Elements of a braced list are evaluated from left to right, so notes[0] is the oldest
    // recording and notes[2] the newest.
    const QStringList notes {record(), record(), record()};
    bubbleOf(notes[0])->choose(u"select"_s);
    settle();
    auto *bar = made->composer()->findChild<AiVoiceSelectionBar *>(u"ai-voice-selection-bar"_s);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    // With one of three notes chosen the button selects the rest, 1 to 3; with all chosen it
    // clears them, 3 to 0. The third click restores all three for the merge.
    bar->toggleAllButton()->click();
    EXPECT_EQ(made->controller().state().selectedVoiceNoteIds.size(), 3);
    bar->toggleAllButton()->click();
    EXPECT_TRUE(made->controller().state().selectedVoiceNoteIds.isEmpty());
    EXPECT_TRUE(made->controller().state().voiceSelectionMode) << "the bar stays until closed";
    bar->toggleAllButton()->click();

    // The order dialog gets the notes in their own order; the exporter gets the order chosen.
    bar->mergeButton()->click();
    settle();
    ASSERT_EQ(ordersAsked.size(), 1);
    EXPECT_EQ(ordersAsked.first(), notes);
    ASSERT_EQ(exporter->prepared.size(), 1);
    EXPECT_EQ(exporter->prepared.first(), (QStringList {notes[2], notes[1], notes[0]}));
    EXPECT_EQ(exporter->shared, 1);
    EXPECT_EQ(made->controller().state().selectedVoiceNoteIds.size(), 3) << "sharing keeps the selection";

    // A bubble's share sends its one note, without the order dialog.
    bubbleOf(notes[1])->choose(u"share"_s);
    settle();
    EXPECT_EQ(exporter->prepared.last(), QStringList {notes[1]});
    EXPECT_EQ(ordersAsked.size(), 1);

    bar->closeButton()->click();
    settle();
    EXPECT_FALSE(made->controller().state().voiceSelectionMode);
    EXPECT_TRUE(made->controller().state().selectedVoiceNoteIds.isEmpty());
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(AiHubScreenTest, PullingPastTheNewestTurnRefreshesAndSheetsOpenWithoutAnimation)
{
    std::unique_ptr<QWidget> owner(makeHub({.clock = &clock}));
    made->resize(480, 900);
    made->show();
    settle();
    // Starting the hub has already asked for the capabilities, so the test compares with a count
    // taken now instead of expecting a fixed number.
    const size_t asked = wire.requests("GET", u"/api/ai-assistant/capabilities"_s).size();
    made->timeline()->pullToRefresh()->refresh();
    settle();
    EXPECT_EQ(wire.requests("GET", u"/api/ai-assistant/capabilities"_s).size(), asked + 1);

    // Drawn at its full height at once, with nothing left to run.
    made->findChild<QToolButton *>(u"ai-chat-history"_s)->click();
    // Read before the clock moves, so an opening animation would be caught part way. The expected
    // height is cut to a whole pixel: a sheet 900 high gives 720.
    auto *sheet = static_cast<DraggableBottomSheet *>(openSheetOf(made));
    ASSERT_TRUE(sheet);
    const int height = sheet->panel()->height();
    EXPECT_EQ(height, int(sheet->height() * 0.8));
    clock.advance(1s);
    EXPECT_EQ(sheet->panel()->height(), height);
}

TEST_F(AiHubScreenTest, TheHistorySheetKeepsItsPlaceAndFocusThroughThePoll)
{
    std::unique_ptr<QWidget> owner(makeHub({.clock = &clock}));
    made->resize(480, 700);
    made->show();
    settle();
    made->controller().updateState([](AiHubState &state) {
        // The times fall as i rises: a0 lies 14 minutes after the base second and a13 one minute,
        // so a0 is the newest. It is also the one job still running.
        for (int i = 0; i < 14; ++i) {
            AiAssistantTextJob job;
            job.id = u"a"_s + QString::number(i);
            job.operationType = u"article"_s;
            job.status = i == 0 ? u"Processing"_s : u"completed"_s;
            job.createdAtUtc = QDateTime::fromSecsSinceEpoch(1735689600 + 60 * (14 - i), QTimeZone::utc());
            state.articleJobs << job;
        }
    });
    made->findChild<QToolButton *>(u"ai-chat-history"_s)->click();
    settle();
    QWidget *sheet = openSheetOf(made);
    ASSERT_TRUE(sheet);
    auto *scroll = sheet->findChild<QScrollArea *>(u"ai-hub-sheet-scroll"_s);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 300) << "the cards are taller than the sheet";
    // A scroll bar clamps its value to the maximum, so the assertion above makes sure 300 is
    // really reached.
    scroll->verticalScrollBar()->setValue(300);
    // Looks the button up on each call, because the cards are made anew with the body and a stored
    // pointer could dangle.
    const auto viewButton
        = [&] { return sheet->findChild<QWidget *>(u"ai-job-card-a9"_s)->findChild<QToolButton *>(u"ai-job-view"_s); };
    viewButton()->setFocus();
    ASSERT_TRUE(viewButton()->hasFocus());

    // The poll's answer changes the hub: the body is made again.
    QWidget *before = scroll->widget();
    made->controller().updateState([](AiHubState &state) { state.articleJobs[0].progress = 40; });
    settle();
    EXPECT_NE(scroll->widget(), before);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 300);
    EXPECT_TRUE(viewButton()->hasFocus());

    // A job the server spells "Processing" cannot be deleted while it runs.
    const auto *running
        = sheet->findChild<QWidget *>(u"ai-job-card-a0"_s)->findChild<QToolButton *>(u"ai-job-delete"_s);
    EXPECT_FALSE(running->isEnabled());
    EXPECT_TRUE(
        sheet->findChild<QWidget *>(u"ai-job-card-a1"_s)->findChild<QToolButton *>(u"ai-job-delete"_s)->isEnabled());
}

TEST_F(AiHubScreenTest, AnOpenSheetClosesWithTheHubThatAnotherUserReplaces)
{
    HomePage::Services services;
    services.aiVoiceNotes = [this](QWidget *parent) { return voiceNotes(parent); };
    services.aiHubTab = [this](HomePage::AiHubTabInputs inputs) { return makeHub(inputs); };
    HomePage page(clock, services);
    page.resize(480, 800);
    page.show();
    page.navigationBar()->item(HomeRootTab::Ai)->click();
    settle();
    ASSERT_TRUE(made);
    QPointer<AiHubScreen> first = made;
    first->findChild<QToolButton *>(u"ai-chat-history"_s)->click();
    settle();
    QPointer<QWidget> sheet = openSheetOf(first);
    ASSERT_TRUE(sheet);

    UserModel user;
    user.id = u"42"_s;
    page.controller().applyCurrentUser(user);
    settle();
    // deleteLater takes effect when its DeferredDelete event is handled; sending these events for
    // all receivers does that without an event loop. Removing the hub can schedule the sheet's own
    // deletion, so until the second call the sheet may still exist as long as it is hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "another user's hub took its place";
    EXPECT_TRUE(!sheet || !sheet->isVisible()) << "its sheet went with it";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet);
}

} // namespace
} // namespace ai_hub_screen_test
