/*
 * Drives a LessonPlayerScreen through its widgets and checks the Kazakh texts, heights, requests
 * and page changes that follow. The fixture builds the screen's data sources as lambdas that read
 * its own fields when they are called, so a test sets those fields, shows the screen, acts on
 * widgets found by object name, and then advances the fake clock to let delayed answers arrive.
 * Comment, like and enrolment requests are appended to one log, whose order and exact wording the
 * tests compare. Anything that waits on the clock stays pending until a test moves it, which is
 * how the states in between are observed.
 */
#include "app/controllers/courses/lesson_discussion_controller.h"
#include "app/platform/desktop/reduce_motion.h"
#include "app/screens/courses/lesson_player_screen.h"
#include "app/services/media/media_stream_access_probe.h"
#include "app/theme/app_fonts.h"
#include "app/theme/display_settings.h"
#include "app/theme/text_style.h"
#include "app/widgets/courses/lesson_access_panel.h"
#include "app/widgets/courses/lesson_comments_tab.h"
#include "app/widgets/courses/lesson_error_details_dialog.h"
#include "app/widgets/courses/lesson_player_card.h"
#include "app/widgets/kit/discovery_script_toggle.h"
#include "app/widgets/kit/glass_icon_button.h"
#include "app/widgets/kit/glass_tab_bar.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/kit/snack_bar.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/program_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace lesson_player_screen_test {
namespace {

// Owns the scripted answers, the request log and the clock. The lambdas from sources() reach these
// through a raw pointer, so the fixture has to outlive the screens and the coroutines they start.
class LessonPlayerScreenTest : public testing::Test {
protected:
    // The snack bar clock is set through a static call and so outlasts this object; the destructor
    // has to put the program clock back before the fixture's own clock dies.
    LessonPlayerScreenTest() { SnackBarHost::setClock(&clock); }
    ~LessonPlayerScreenTest() override
    {
        // Runs before the fields are destroyed: a coroutine still suspended in clock.delay() holds
        // a pointer to this fixture and touches status, refusal or log when it resumes.
        clock.runOut();
        SnackBarHost::setClock(&programClock());
    }

    // Nothing scripted is captured by value here. A test may therefore change user, status,
    // comments or refusal between two steps, and the next request answers with the new value.
    LessonPlayerController::Sources sources()
    {
        LessonPlayerScreenTest *self = this;
        LessonPlayerController::Sources made;
        made.playInfo = [self](QString, QString) -> QCoro::Task<std::optional<ContentPlayModel>> {
            // Counted before the wait, so a run that is still pending is already included.
            ++self->runs;
            if (self->playInfoDelay > 0ms)
                co_await self->clock.delay(self->playInfoDelay);
            // No model means the lesson's own contentUrl decides the outcome: with an address the
            // audio card appears, without one the run fails. A denial is a model whose raw JSON
            // holds only hasAccess = false.
            if (!self->denied)
                co_return std::nullopt;
            ContentPlayModel info;
            info.raw = ordered_json {{"hasAccess", false}};
            co_return info;
        };
        // Copies: QCoro moves from the name it is given.
        made.currentUser = [self]() -> QCoro::Task<std::optional<UserModel>> {
            std::optional<UserModel> user = self->user;
            co_return user;
        };
        made.authToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        made.enrollmentStatus = [self](QString) -> QCoro::Task<EnrollmentStatusResponse> {
            // The entry gains a suffix if a snack bar is already up when the status is requested.
            // Comparing the log with a plain "status" thus also proves that the reload came before
            // the note.
            self->log << u"status"_s + (self->snack() ? u" after a snack"_s : QString());
            EnrollmentStatusResponse status = self->status;
            co_return status;
        };
        made.discussion.comments = [self](QString contentId) -> QCoro::Task<QList<ContentComment>> {
            self->log << u"comments "_s + contentId;
            QList<ContentComment> comments = self->comments;
            co_return comments;
        };
        made.discussion.addComment = [self](QString text, QString contentId) -> QCoro::Task<ContentComment> {
            self->log << u"add "_s + text + u" to "_s + contentId;
            // The second of waiting gives tests time to look at the sending state. The request is
            // logged before it and the refusal read after it, so a refused comment still leaves
            // its "add" entry.
            co_await self->clock.delay(1s);
            if (self->refusal)
                throw std::runtime_error(self->refusal->toStdString());
            ContentComment added;
            added.commentId = u"new"_s;
            added.userName = u"Бақыт"_s;
            added.content = text;
            added.createdAt = self->clock.nowUtc();
            co_return added;
        };
        // Answers or throws without waiting, so a zero-length clock step is enough after a tap on
        // the like button.
        made.discussion.likeComment = [self](QString commentId) -> QCoro::Task<> {
            self->log << u"like "_s + commentId;
            if (self->refusal)
                throw std::runtime_error(self->refusal->toStdString());
            co_return;
        };
        // Does not look at refusal: with one set, a like fails while an unlike still succeeds, and
        // one test uses both in turn.
        made.discussion.unlikeComment = [self](QString commentId) -> QCoro::Task<> {
            self->log << u"unlike "_s + commentId;
            co_return;
        };
        // An absent password is logged as "(none)" and an empty string as nothing, so the log
        // tells the two apart.
        made.discussion.enroll = [self](QString courseId, std::optional<QString> password) -> QCoro::Task<bool> {
            self->log << u"enrol "_s + courseId + u" "_s + password.value_or(u"(none)"_s);
            co_await self->clock.delay(1s);
            if (self->refusal)
                throw std::runtime_error(self->refusal->toStdString());
            // Changed only on success. The status request that follows then reports the enrolment,
            // which is what swaps the form for the status chip.
            self->status.hasEnrolled = true;
            co_return true;
        };
        made.loadProgress
            = [](QString, QString) -> QCoro::Task<std::optional<MediaProgressEntry>> { co_return std::nullopt; };
        made.saveProgress = [](MediaProgressUpdate) -> QCoro::Task<> { co_return; };
        made.trackEvent = [](LessonPlayerEvent) -> QCoro::Task<> { co_return; };
        made.reportError = [](LessonErrorReport) -> QCoro::Task<bool> { co_return false; };
        made.playbackHeaders = [](QUrl, std::optional<QString>, QString) -> QCoro::Task<HttpHeaders> { co_return {}; };
        // Hands back the source address itself, so playback uses the lesson's URL with no relay
        // between.
        made.openRelay = [](QUrl source, HttpHeaders) { return std::optional(source); };
        made.closeRelay = [](QUrl) {};
        made.audioPlayers = FakeAudioPlayer::factory(audioLog, &clock);
        // Builds a new probe with its own HTTP client on each call, so no state is carried from
        // one probe to the next.
        made.streamProbe = [self] {
            return std::make_unique<MediaStreamAccessProbe>(std::make_unique<FakeHttpClient>(), self->clock);
        };
        // Leaves text as it is, so the expected strings in the tests can be written out directly.
        made.sanitize = [](const QString &text) { return text; };
        made.primaryBaseUrl = u"https://api.test"_s;
        return made;
    }

    // An audio lesson "a1" in course "c1"; these ids reappear in log entries such as "comments a1"
    // and "enrol c1 кілт". Passing no address gives a lesson whose run fails, which suits tests
    // that only need the page around the player.
    static LessonPlayerOpening lesson(std::optional<QString> address)
    {
        LessonPlayerOpening opening;
        opening.courseId = u"c1"_s;
        opening.courseTitle = u"Абай мұрасы"_s;
        opening.content.contentId = u"a1"_s;
        opening.content.title = u"Бірінші сабақ"_s;
        opening.content.contentType = u"Audio"_s;
        opening.content.contentUrl = std::move(address);
        return opening;
    }

    std::unique_ptr<LessonPlayerScreen> show(std::optional<QString> address) { return show(lesson(address)); }

    // Returns a screen whose first run has already been started, and finished too unless
    // playInfoDelay holds it back. The caller owns the screen, and a later call points shown, and
    // with it snack(), at the newer one.
    std::unique_ptr<LessonPlayerScreen> show(LessonPlayerOpening opening)
    {
        auto screen = std::make_unique<LessonPlayerScreen>(
            clock, [this] { return sources(); }, opening);
        screen->resize(430, 800);
        // Set before the screen is shown, because the enrolment status source calls snack(), which
        // looks the host up through this pointer.
        shown = screen.get();
        screen->show();
        // A step of zero length lets work that is already due run without making any time pass.
        clock.advance(0ms);
        return screen;
    }

    // Searches all descendants but not root itself, and gives null when the name is missing or the
    // widget is not a T. Tests that expect a widget to be absent rely on that null.
    template<typename T = QWidget>
    T *find(QWidget *root, const QString &name)
    {
        return root->findChild<T *>(name);
    }

    // Null before a screen is shown, after it has been destroyed, and while no snack bar is up.
    SnackBar *snack() const
    {
        SnackBarHost *host = shown ? SnackBarHost::of(shown) : nullptr;
        return host ? host->current() : nullptr;
    }

    // With no snack bar the text is empty, so a comparison with an expected message fails instead
    // of crashing.
    QString snackText() const { return snack() ? snack()->content().message : QString(); }

    FakeClock clock;
    std::shared_ptr<FakeAudioPlayer::Log> audioLog = std::make_shared<FakeAudioPlayer::Log>();
    // Calls to playInfo, one for each time a player is prepared. It adds up over all screens of a
    // test, so a test with two screens compares against an earlier reading.
    int runs = 0;
    // Has to be set before show(), which starts the first run. Zero answers without waiting.
    std::chrono::milliseconds playInfoDelay {0};
    bool denied = false;
    // Empty means a guest; signedIn() fills it.
    std::optional<UserModel> user;
    // Left at its defaults, it makes a denied lesson show the notice that enrolment is closed.
    EnrollmentStatusResponse status;
    QList<ContentComment> comments;
    // Every answer that is not this text's failure succeeds.
    std::optional<QString> refusal;
    // Requests in the order they were made. Tests clear it after the opening so that an exact
    // comparison covers only the action under test.
    QStringList log;
    // Becomes null by itself when the screen is deleted, so snack() cannot reach a dead widget.
    QPointer<QWidget> shown;
};

// With neither a play model nor an address there is nothing to play, so the run fails each time.
// The retry must raise runs from 1 to 2 and leave the card in place.
TEST_F(LessonPlayerScreenTest, AFailedRunShowsTheErrorCardWhoseButtonsRetryAndOpenTheReport)
{
    const auto screen = show(std::nullopt);
    ASSERT_NE(find(screen.get(), u"lesson-error-card"_s), nullptr);
    EXPECT_EQ(find<QLabel>(screen.get(), u"lesson-error-message"_s)->text(),
        u"Медиа файл жүктелмеді: Exception: Медиа файл табылмады. Сабақ баптауын тексеріңіз."_s);
    auto *details = find<QPushButton>(screen.get(), u"lesson-error-details"_s);
    ASSERT_TRUE(details->isEnabled());
    details->click();
    // Searched from the window, so it is found whether its parent is the screen or the window.
    auto *dialog = screen->window()->findChild<LessonErrorDetailsDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(find<QLabel>(dialog, u"lesson-error-details-text"_s)->text().startsWith(u"=== Қате дерегі ==="_s));
    find<QPushButton>(dialog, u"lesson-error-close"_s)->click();

    find<QPushButton>(screen.get(), u"lesson-error-retry"_s)->click();
    clock.advance(0ms);
    EXPECT_EQ(runs, 2);
    EXPECT_NE(find(screen.get(), u"lesson-error-card"_s), nullptr);
}

// Once cut off: the panel took its height before the new card was shown, so the card's buttons fell below it.
TEST_F(LessonPlayerScreenTest, ThePanelHoldsTheWholeErrorCardWithItsButtons)
{
    const auto screen = show(std::nullopt);
    // Lets the panel finish easing to its new height; measuring earlier would catch it partway.
    clock.advance(1s);
    QCoreApplication::processEvents();
    QWidget *panel = screen->playerPanel();
    for (const QString &name : {u"lesson-error-retry"_s, u"lesson-error-details"_s}) {
        SCOPED_TRACE(name.toStdString());
        auto *button = find<QPushButton>(screen.get(), name);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        // Maps the button's bottom edge into the panel's coordinates. isVisible() alone is not
        // enough, since a widget clipped by its parent still counts as visible.
        EXPECT_LE(button->mapTo(panel, QPoint(0, button->height())).y(), panel->height());
    }
}

// The speed is checked at both ends: the player's log must hold the new rate, and the button must
// show as chosen.
TEST_F(LessonPlayerScreenTest, TheAudioCardChangesSpeedAndMinimisesWithItsCloseButton)
{
    const auto screen = show(u"https://media.test/a1.mp3"_s);
    ASSERT_NE(find(screen.get(), u"lesson-audio-panel"_s), nullptr);
    find<QPushButton>(screen.get(), u"lesson-speed-1.5x"_s)->click();
    clock.advance(0ms);
    EXPECT_TRUE(audioLog->calls.contains(u"rate 1.5"_s));
    EXPECT_TRUE(find<QPushButton>(screen.get(), u"lesson-speed-1.5x"_s)->isChecked());
    find<Pressable>(screen.get(), u"lesson-player-minimize"_s)->press();
    clock.advance(0ms);
    EXPECT_NE(find(screen.get(), u"lesson-player-minimized"_s), nullptr);
    EXPECT_TRUE(screen->controller().isPlayerMinimized());
}

TEST_F(LessonPlayerScreenTest, ScrollingTheColumnDownMinimisesTheCardUntilItComesBackNearTheTop)
{
    const auto screen = show(u"https://media.test/a1.mp3"_s);
    screen->resize(430, 260); // shorter than the full card, so the column scrolls
    // Lets the layout settle, so that the scroll bar's range belongs to the new height.
    QCoreApplication::processEvents();
    QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
    // setValue() clamps to the maximum, so with a shorter range the offset of 45 used below might
    // not be reached.
    ASSERT_GT(bar->maximum(), 60);
    bar->setValue(45);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->controller().isPlayerMinimized());
    EXPECT_EQ(bar->value(), 45); // the smaller card does not pull the column back to the top
    // The card shrinks by 45 and is back in full by 20. The exact limits are not pinned, only that
    // these two offsets fall on either side.
    bar->setValue(20);
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->controller().isPlayerMinimized());
}

// Follows the whole handover: the stream ends, the first screen is replaced and deleted, and its
// successor opens on index 1 and names itself in a snack bar.
TEST_F(LessonPlayerScreenTest, AnEndedAudioLessonIsReplacedByTheNextOnTheNavigator)
{
    Navigator navigator;
    navigator.resize(430, 800);
    // A blank page underneath lets the final count tell the cases apart: 2 if the lesson was
    // replaced, 3 if the next one was stacked on it.
    navigator.push(new QWidget);
    LessonPlayerOpening opening;
    opening.courseId = u"c1"_s;
    opening.contents = {LessonPlayerOpening {}.content, LessonPlayerOpening {}.content};
    opening.contents[0].contentId = u"a1"_s;
    opening.contents[0].contentType = u"Audio"_s;
    opening.contents[0].contentUrl = u"https://media.test/a1.mp3"_s;
    // Copied whole, so the second lesson shares the type and address and differs only in id and
    // title.
    opening.contents[1] = opening.contents[0];
    opening.contents[1].contentId = u"a2"_s;
    opening.contents[1].title = u"Екінші сабақ"_s;
    opening.content = opening.contents[0];
    opening.initialIndex = 0;
    QPointer<LessonPlayerScreen> first = new LessonPlayerScreen(
        clock, [this] { return sources(); }, opening);
    navigator.push(first);
    navigator.show();
    // The fake stream has no length: it plays to its end at once.
    clock.advance(0ms);
    // deleteLater() waits for an event loop, which the test does not run, so the deferred
    // deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    auto *next = qobject_cast<LessonPlayerScreen *>(navigator.currentWidget());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->controller().opening().content.contentId, u"a2"_s);
    EXPECT_EQ(next->controller().opening().initialIndex, 1);
    EXPECT_EQ(navigator.count(), 2); // replaced, not stacked
    // Looked up from the new screen, since snack() goes through shown, which this test does not
    // set.
    SnackBar *bar = SnackBarHost::of(next)->current();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->content().message, u"Келесі аудио: Екінші сабақ"_s);
}

// Display settings whose script a test can flip. zaze is a plain field, so the test must emit
// changed() itself after writing it.
class ScriptSettings : public DisplaySettings {
public:
    bool zaze = true;
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return zaze; }
    bool isLoaded() const override { return true; }
};

// The tooltip names the script that a press would switch to, not the current one: "Қалыпты жазу"
// while zaze is on and "Төте жазу" once it is off.
TEST_F(LessonPlayerScreenTest, TheBookFaceAndTheScriptTooltipFollowTheScript)
{
    QWidget host;
    ScriptSettings settings;
    // Provided on the host before the screen is built as its child, so the screen has these
    // settings from its first layout.
    DisplaySettings::provide(&host, &settings);
    auto *screen = new LessonPlayerScreen(
        clock, [this] { return sources(); }, lesson(std::nullopt), &host);
    host.resize(430, 800);
    host.show();
    clock.advance(0ms);
    // Finds the title anew on each call, so it does not depend on the same label surviving a
    // script change.
    const auto family = [&] {
        return find<ZazeText>(screen, u"lesson-intro-title"_s)->baseStyle().value_or(TextStyle {}).fontFamily;
    };
    auto *toggle = find<DiscoveryScriptToggle>(screen, u"lesson-player-script"_s);
    EXPECT_EQ(family(), AppFonts::zaze);
    EXPECT_EQ(toggle->tooltipText(), u"Қалыпты жазу"_s);
    EXPECT_NE(find<ZazeText>(screen, u"lesson-intro-title"_s)->shownText(), u"Бірінші сабақ"_s);

    settings.zaze = false;
    emit settings.changed();
    EXPECT_EQ(family(), AppFonts::serif);
    EXPECT_EQ(toggle->tooltipText(), u"Төте жазу"_s);
    EXPECT_EQ(find<ZazeText>(screen, u"lesson-intro-title"_s)->shownText(), u"Бірінші сабақ"_s);
}

UserModel signedIn()
{
    UserModel user;
    user.id = u"u1"_s;
    return user;
}

// The text is made from the id, so "k1" reads "Пікір k1". createdAt is left unset; tests that
// check the time fill it in.
ContentComment comment(const QString &id, const QString &name, int likes, bool liked)
{
    ContentComment made;
    made.commentId = id;
    made.userName = name;
    made.content = u"Пікір "_s + id;
    made.likeCount = likes;
    made.isLiked = liked;
    return made;
}

TEST_F(LessonPlayerScreenTest, ShowsTheLoadingViewUntilTheRunEndsThenThePageWithItsTabs)
{
    // show() advances the clock by nothing, so the run is still waiting when it returns and the
    // loading page can be checked.
    playInfoDelay = 2s;
    const auto screen = show(std::nullopt);
    auto *pages = find<QStackedWidget>(screen.get(), u"lesson-player-pages"_s);
    EXPECT_EQ(pages->currentWidget()->objectName(), u"lesson-player-loading-page"_s);
    EXPECT_EQ(find<QLabel>(screen.get(), u"lesson-page-loading-text"_s)->text(), u"Жүктелуде..."_s);
    clock.advance(2s);
    EXPECT_EQ(pages->currentWidget()->objectName(), u"lesson-player-page"_s);
    EXPECT_EQ(screen->tabBar()->tabs(), (QStringList {u"Таныстыру"_s, u"Пікір"_s, u"Естелік"_s}));
    EXPECT_EQ(find<ZazeText>(screen.get(), u"lesson-player-course-title"_s)->sourceText(), u"Абай мұрасы"_s);
    EXPECT_EQ(find<DiscoveryScriptToggle>(screen.get(), u"lesson-player-script"_s)->tooltipText(), u"Төте жазу"_s);
    screen->setCurrentTab(LessonPlayerScreen::NotesTab);
    EXPECT_TRUE(find(screen.get(), u"lesson-notes"_s)->isVisible());
}

// Once only Escape, Alt+Left or the mouse's back button left a run that took minutes.
TEST_F(LessonPlayerScreenTest, TheLoadingViewHasAVisibleWayBackThatClosesThePage)
{
    // Far longer than the test waits before pressing back, so the page is closed while its run is
    // still pending.
    playInfoDelay = 90s;
    Navigator navigator;
    navigator.resize(430, 800);
    navigator.push(new QWidget);
    QPointer<LessonPlayerScreen> screen = new LessonPlayerScreen(
        clock, [this] { return sources(); }, lesson(std::nullopt));
    // Set by hand because this screen is not made by show().
    shown = screen.data();
    navigator.push(screen);
    navigator.show();
    clock.advance(1s);
    auto *back = find<GlassIconButton>(screen, u"lesson-loading-back"_s);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isVisible());
    back->click();
    clock.advance(1s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(navigator.count(), 1);
    EXPECT_TRUE(screen.isNull());
    clock.advance(90s); // the run's answer finds no page
}

// The second show() builds its screen before the assignment destroys the first, so both exist for
// a moment; the checks after it go through the new pointer.
TEST_F(LessonPlayerScreenTest, TheIntroductionShowsTheTextOnlyWhenThereIsOneAndAlwaysTheInformationCard)
{
    LessonPlayerOpening withText = lesson(std::nullopt);
    withText.content.textContent = u"<h2>Кіріспе</h2><p>бір</p><p>екі</p>"_s;
    withText.content.duration = 90;
    withText.content.contentType = u"Video"_s;
    auto screen = show(withText);
    EXPECT_NE(find(screen.get(), u"lesson-intro-contents"_s), nullptr);
    EXPECT_EQ(find<ZazeText>(screen.get(), u"lesson-text-heading-0"_s)->sourceText(), u"Кіріспе"_s);
    // Headings and paragraphs share one running index: the heading is 0, "бір" is 1 and "екі" is
    // 2.
    EXPECT_EQ(find<ZazeText>(screen.get(), u"lesson-text-paragraph-2"_s)->sourceText(), u"екі"_s);
    // A duration of 90 seconds is a minute and a half and is shown as 2 whole minutes. The lesson
    // below has no duration, and its row is left out altogether.
    EXPECT_EQ(find<QLabel>(screen.get(), u"lesson-info-duration-value"_s)->text(), u"2 минут"_s);
    EXPECT_EQ(find<QLabel>(screen.get(), u"lesson-info-type-value"_s)->text(), u"Видео"_s);

    screen = show(lesson(std::nullopt));
    EXPECT_EQ(find(screen.get(), u"lesson-intro-contents"_s), nullptr);
    EXPECT_EQ(find(screen.get(), u"lesson-info-duration"_s), nullptr);
    EXPECT_NE(find(screen.get(), u"lesson-info-card"_s), nullptr);
    EXPECT_EQ(find<QLabel>(screen.get(), u"lesson-info-type-value"_s)->text(), u"Аудио"_s);
}

TEST_F(LessonPlayerScreenTest, ThePlayerPanelEasesToItsBoundsOnTheClockOrAtOnceUnderReducedMotion)
{
    const auto screen = show(u"https://media.test/a1.mp3"_s); // the audio card
    clock.advance(300ms);
    QWidget *panel = screen->playerPanel();
    EXPECT_GE(panel->height(), 180);
    EXPECT_LE(panel->height(), 420);
    const int before = panel->height();

    screen->controller().minimize(); // the minimised player: 64 to 72 high
    const int target = screen->panelTargetHeight();
    EXPECT_GE(target, 64);
    EXPECT_LE(target, 72);
    // The checks partway through mean nothing if the two heights are equal, so the test stops here
    // in that case.
    ASSERT_NE(target, before);
    // The height must not jump when the player is minimised. It is in between after 120 ms and has
    // arrived after 260 ms in total.
    EXPECT_EQ(panel->height(), before);
    clock.advance(120ms);
    EXPECT_NE(panel->height(), before);
    EXPECT_NE(panel->height(), target);
    clock.advance(140ms);
    EXPECT_EQ(panel->height(), target);

    // A static switch that would carry over into other tests, so it is turned off right after the
    // one call that needs it.
    ReduceMotion::setEnabled(true);
    screen->controller().onScroll(0); // restores the full player at once
    ReduceMotion::setEnabled(false);
    EXPECT_EQ(panel->height(), screen->panelTargetHeight());
    EXPECT_EQ(panel->height(), before);
}

TEST_F(LessonPlayerScreenTest, CommentCardsShowTheirAuthorLikesAndTheGuestPrompt)
{
    // The first card has no name and no likes, so its avatar falls back to "?" and the like count
    // is not created at all. The second shows that a lower-case "ә" becomes a capital in the
    // avatar.
    comments = {comment(u"k1"_s, QString(), 0, false), comment(u"k2"_s, u"әлия"_s, 3, true)};
    // At 59 seconds a comment still reads "Жаңа ғана"; a full minute would change the wording.
    comments[1].createdAt = clock.nowUtc().addSecs(-59);
    const auto screen = show(std::nullopt);
    screen->setCurrentTab(LessonPlayerScreen::CommentsTab);
    QWidget *first = find(screen.get(), u"lesson-comment-k1"_s);
    QWidget *second = find(screen.get(), u"lesson-comment-k2"_s);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(find<QLabel>(first, u"lesson-comment-avatar"_s)->text(), u"?"_s);
    EXPECT_EQ(find(first, u"lesson-comment-likes"_s), nullptr);
    EXPECT_EQ(find<QLabel>(second, u"lesson-comment-avatar"_s)->text(), u"Ә"_s);
    EXPECT_EQ(find<QLabel>(second, u"lesson-comment-likes"_s)->text(), u"3"_s);
    EXPECT_EQ(find<QLabel>(second, u"lesson-comment-time"_s)->text(), u"Жаңа ғана"_s);
    // user is empty here, so the sign-in prompt takes the place of the input field.
    EXPECT_TRUE(find(screen.get(), u"lesson-comment-login"_s)->isVisible());
    EXPECT_FALSE(find(screen.get(), u"lesson-comment-input"_s)->isVisible());

    comments.clear();
    const auto empty = show(std::nullopt);
    empty->setCurrentTab(LessonPlayerScreen::CommentsTab);
    EXPECT_TRUE(find(empty.get(), u"lesson-comments-empty"_s)->isVisible());
}

TEST_F(LessonPlayerScreenTest, ABlankCommentIsRefusedAndASentOneGoesOnTopAndClearsTheField)
{
    user = signedIn();
    comments = {comment(u"k1"_s, u"Дана"_s, 0, false)};
    const auto screen = show(std::nullopt);
    screen->setCurrentTab(LessonPlayerScreen::CommentsTab);
    auto *field = find<QPlainTextEdit>(screen.get(), u"lesson-comment-field"_s);
    auto *send = find<QPushButton>(screen.get(), u"lesson-comment-send"_s);
    ASSERT_TRUE(find(screen.get(), u"lesson-comment-input"_s)->isVisible());
    EXPECT_EQ(field->placeholderText(), u"Пікір немесе сұрақ жазыңыз"_s);

    field->setPlainText(u"  \n "_s);
    send->click();
    EXPECT_EQ(snackText(), u"Пікір немесе сұрақ жазыңыз"_s);
    // The list's own contains() matches only whole entries, so the log is joined to search for
    // "add" inside them.
    EXPECT_FALSE(log.join(u'|').contains(u"add"_s));
    // Gives the refusal's snack bar time to go before the next message is checked.
    clock.advance(5s);

    field->setPlainText(u"  Рақмет!  "_s);
    send->click();
    // The source is in its one-second wait here, so this is the pending state: the button is off
    // and the indicator is shown.
    EXPECT_FALSE(send->isEnabled());
    EXPECT_TRUE(find(screen.get(), u"lesson-comment-sending"_s)->isVisible());
    clock.advance(1s);
    // The spaces around the typed text are gone from the request: "  Рақмет!  " was sent as
    // "Рақмет!".
    EXPECT_TRUE(log.contains(u"add Рақмет! to a1"_s));
    EXPECT_EQ(field->toPlainText(), QString());
    EXPECT_TRUE(send->isEnabled());
    EXPECT_EQ(screen->discussion().comments().first().commentId, u"new"_s);
    EXPECT_EQ(screen->discussion().comments().size(), 2);
    EXPECT_EQ(snackText(), u"Сәтті жіберілді"_s);
}

TEST_F(LessonPlayerScreenTest, ACommentTimeMovesOnByItselfAndALongCommentStopsAtTheLimit)
{
    user = signedIn();
    comments = {comment(u"k1"_s, u"Дана"_s, 0, false)};
    // The comment starts 50 seconds old. After 9 more it is 59 and unchanged, and after another 2
    // it is 61 and reads as one minute.
    comments[0].createdAt = clock.nowUtc().addSecs(-50);
    const auto screen = show(std::nullopt);
    screen->setCurrentTab(LessonPlayerScreen::CommentsTab);
    const auto time = [&] {
        return find<QLabel>(find(screen->commentsTab(), u"lesson-comment-k1"_s), u"lesson-comment-time"_s)->text();
    };
    EXPECT_EQ(time(), u"Жаңа ғана"_s);
    clock.advance(9s);
    EXPECT_EQ(time(), u"Жаңа ғана"_s);
    clock.advance(2s); // nothing else happens on the page, yet the shown time would now read differently
    EXPECT_EQ(time(), u"1 минут бұрын"_s);

    auto *field = find<QPlainTextEdit>(screen.get(), u"lesson-comment-field"_s);
    // Five characters over the limit are cut off. "ә" is a single UTF-16 unit, so size() counts
    // one for each letter.
    field->setPlainText(QString(1005, u'ә'));
    EXPECT_EQ(field->toPlainText().size(), 1000);
    EXPECT_EQ(find<QLabel>(screen.get(), u"lesson-comment-count"_s)->text(), u"1000 / 1000"_s);
    // The field cannot hold 1001 characters, so the controller is called directly to show that it
    // keeps the limit on its own.
    runTask(clock, screen->discussion().submitComment(QString(1001, u'a')));
    EXPECT_EQ(snackText(), u"Пікір 1000 таңбадан аспауы керек"_s);
    EXPECT_FALSE(log.join(u'|').contains(u"add"_s));
}

TEST_F(LessonPlayerScreenTest, ARefusedCommentKeepsItsTextAndAFailedLikeLeavesTheList)
{
    user = signedIn();
    comments = {comment(u"k1"_s, u"Дана"_s, 2, true)};
    refusal = u"Пікір қосу сәтсіз: 500"_s;
    const auto screen = show(std::nullopt);
    screen->setCurrentTab(LessonPlayerScreen::CommentsTab);
    auto *field = find<QPlainTextEdit>(screen.get(), u"lesson-comment-field"_s);
    field->setPlainText(u"Сұрақ бар"_s);
    find<QPushButton>(screen.get(), u"lesson-comment-send"_s)->click();
    clock.advance(1s);
    EXPECT_EQ(field->toPlainText(), u"Сұрақ бар"_s);
    // The server's text is shown behind a prefix that names the failed action; a failed like has a
    // prefix of its own.
    EXPECT_EQ(snackText(), u"Жіберілмеді: Пікір қосу сәтсіз: 500"_s);
    clock.advance(5s);

    // Liked already: the tap unlikes, then the list is loaded again.
    log.clear();
    // Looked up on each use, because an unlike reloads the list and an earlier pointer to the card
    // might no longer be valid.
    const auto like = [&] {
        QWidget *card = find(screen->commentsTab(), u"lesson-comment-k1"_s);
        return card ? find<Pressable>(card, u"lesson-comment-like"_s) : nullptr;
    };
    ASSERT_NE(like(), nullptr);
    like()->press();
    clock.advance(0ms);
    EXPECT_EQ(log, (QStringList {u"unlike k1"_s, u"comments a1"_s}));

    // Changing the fixture's list does not reach the screen until it is loaded again. The log is
    // cleared after that load, which adds an entry itself.
    comments[0].isLiked = false;
    runTask(clock, screen->discussion().loadComments());
    log.clear();
    ASSERT_NE(like(), nullptr);
    like()->press();
    clock.advance(0ms);
    // Exactly one entry: unlike the successful tap above, a failed like does not load the list
    // again.
    EXPECT_EQ(log, QStringList {u"like k1"_s});
    EXPECT_EQ(snackText(), u"Әрекет орындалмады: Пікір қосу сәтсіз: 500"_s);
    EXPECT_EQ(screen->discussion().comments().size(), 1);
}

TEST_F(LessonPlayerScreenTest, TheEnrolmentFormSendsTheTrimmedPasswordAndReloadsTheStatusBeforeItsNote)
{
    denied = true;
    user = signedIn();
    status.isEnrollmentOpen = true;
    LessonPlayerOpening opening = lesson(std::nullopt);
    // The approval note and the closing date come from the course, which lesson() leaves empty.
    opening.course = Course {};
    opening.course->requireEnrollmentApproval = true;
    opening.course->enrollmentEndUtc = QDateTime(QDate(2025, 9, 1), QTime(12, 0), QTimeZone::utc());
    const auto screen = show(opening);
    ASSERT_TRUE(screen->accessPanel()->isVisible());
    EXPECT_EQ(find<QLabel>(screen.get(), u"lesson-access-message"_s)->text(), u"Бұл сабаққа рұқсат жоқ."_s);
    auto *password = find<QLineEdit>(screen.get(), u"lesson-access-password"_s);
    ASSERT_TRUE(password->isVisible());
    EXPECT_TRUE(find(screen.get(), u"lesson-access-approval"_s)->isVisible());
    // The date is isolated left to right for a right-to-left line.
    EXPECT_EQ(find<QLabel>(screen.get(), u"lesson-access-window-text"_s)->text(),
        u"Тіркелу аяқталуы: \u20662025-09-01\u2069"_s);

    password->setText(u"  кілт  "_s);
    log.clear();
    auto *enroll = find<QPushButton>(screen.get(), u"lesson-access-enroll"_s);
    enroll->click();
    enroll->click(); // ignored while enrolling
    EXPECT_FALSE(enroll->isEnabled());
    clock.advance(1s);
    // Two clicks left one enrolment entry, so the second was ignored. The password arrived without
    // its spaces, and the status was requested before any snack bar was up.
    EXPECT_EQ(log, (QStringList {u"enrol c1 кілт"_s, u"status"_s}));
    EXPECT_EQ(password->text(), QString());
    EXPECT_EQ(snackText(), u"Тіркелу сәтті өтті! Әкімші растауын күтіңіз"_s);
    // The new status shows its chip in the form's place.
    EXPECT_TRUE(find(screen.get(), u"lesson-access-status"_s)->isVisible());
    EXPECT_FALSE(password->isVisible());
    // Enrolled but still without access is shown as an enrolment under review.
    EXPECT_EQ(find<QLabel>(screen.get(), u"lesson-access-status-text"_s)->text(), u"Тіркелу тексерілуде"_s);
}

TEST_F(LessonPlayerScreenTest, AnEmptyPasswordIsSentAsNoneAndARefusalKeepsWhatWasTyped)
{
    denied = true;
    user = signedIn();
    status.isEnrollmentOpen = true;
    const auto screen = show(std::nullopt);
    auto *enroll = find<QPushButton>(screen.get(), u"lesson-access-enroll"_s);
    log.clear();
    find<QLineEdit>(screen.get(), u"lesson-access-password"_s)->setText(u"   "_s);
    enroll->click();
    clock.advance(1s);
    // A password of three spaces is trimmed to nothing and sent as no password. Only the first
    // entry is compared, since the status reload follows it.
    EXPECT_EQ(log.first(), u"enrol c1 (none)"_s);
    clock.advance(5s);

    // The enrolment above set this to true. It is taken back and the status reloaded so that the
    // form can be used a second time.
    status.hasEnrolled = false;
    runTask(clock, screen->controller().loadEnrollmentStatus());
    refusal = u"Exception: Тіркелу құпиясөзі қате. Қайталап көріңіз."_s;
    auto *password = find<QLineEdit>(screen.get(), u"lesson-access-password"_s);
    password->setText(u"қате"_s);
    find<QPushButton>(screen.get(), u"lesson-access-enroll"_s)->click();
    clock.advance(1s);
    EXPECT_EQ(password->text(), u"қате"_s);
    // The leading "Exception: " is dropped from the note, whereas the error card keeps that word
    // in its message.
    EXPECT_EQ(snackText(), u"Тіркелу құпиясөзі қате. Қайталап көріңіз."_s);
    EXPECT_TRUE(enroll->isEnabled());
}

TEST_F(LessonPlayerScreenTest, AClosedEnrolmentSaysSoAndAGrantedOneChecksAgain)
{
    denied = true;
    user = signedIn();
    auto screen = show(std::nullopt);
    EXPECT_TRUE(find(screen.get(), u"lesson-access-closed"_s)->isVisible());
    EXPECT_EQ(find<QLabel>(screen.get(), u"lesson-access-closed"_s)->text(), u"Қазір тіркелу жабық"_s);
    EXPECT_FALSE(find(screen.get(), u"lesson-access-window"_s)->isVisible());

    // The status grants access while playInfo still denies it; this mismatch is what brings up the
    // button to check again.
    status.hasAccess = true;
    status.hasEnrolled = true;
    screen = show(std::nullopt);
    // The two screens have both added to the count, so the button's own run is measured from here.
    const int before = runs;
    find<QPushButton>(screen.get(), u"lesson-access-check-again"_s)->click();
    clock.advance(0ms);
    EXPECT_EQ(runs, before + 1);
}

TEST_F(LessonPlayerScreenTest, AGuestSignsInAndThePlayerIsPreparedAgainUnlessTheSignInIsCancelled)
{
    denied = true;
    const auto screen = show(std::nullopt);
    std::optional<bool> answer;
    int asked = 0;
    // Takes the place of the real sign-in and returns whatever answer holds at the time. Empty
    // means cancelled, after which no new run may start.
    screen->setSignInOpener([&]() -> QCoro::Task<std::optional<bool>> {
        ++asked;
        co_return answer;
    });
    auto *signIn = find<QPushButton>(screen.get(), u"lesson-access-sign-in"_s);
    ASSERT_TRUE(signIn->isVisible());
    EXPECT_EQ(runs, 1);

    signIn->click();
    clock.advance(0ms);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(screen->discussion().isSignedIn());

    answer = true;
    user = signedIn();
    // Changed before the click, because the sources are asked again during the new run. The lesson
    // still has no address, so only the lifted denial is checked, not playback.
    denied = false;
    signIn->click();
    clock.advance(0ms);
    EXPECT_TRUE(screen->discussion().isSignedIn());
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(screen->controller().isAccessDenied());
}

// Both requests wait one second in their sources, so destroying the screen at once leaves two
// coroutines that resume without it.
TEST_F(LessonPlayerScreenTest, APageClosedWhileACommentOrAnEnrolmentIsPendingTakesNoAnswer)
{
    denied = true;
    user = signedIn();
    status.isEnrollmentOpen = true;
    auto screen = show(std::nullopt);
    find<QPlainTextEdit>(screen.get(), u"lesson-comment-field"_s)->setPlainText(u"Сұрақ"_s);
    // click() works on a button whose tab is not showing, so there is no need to switch to the
    // comments first.
    find<QPushButton>(screen.get(), u"lesson-comment-send"_s)->click();
    find<QPushButton>(screen.get(), u"lesson-access-enroll"_s)->click();
    screen.reset();
    log.clear();
    // Longer than either wait, so both answers arrive while the fixture, which their lambdas use,
    // is still alive.
    clock.advance(2s);
    EXPECT_FALSE(log.contains(u"status"_s)); // the enrolment's answer reloads nothing for a closed page
}

} // namespace
} // namespace lesson_player_screen_test
