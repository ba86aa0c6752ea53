/*
 * Builds the page of one lesson and ties it to two controllers, one for playback and access, the
 * other for comments and enrolment. Requests from the card, the access panel and the comments tab
 * go down to the controllers; their changed signals come back to showState and showDiscussion,
 * which refill the widgets' models from the controllers' current state. Notices, text clearing,
 * sign-in and the move to another lesson come back through the callbacks given with setPage.
 * Loading begins with the first show, not in the constructor. One glass panel holds either the
 * card or the access panel, and placePanel fits its height to the one in view.
 */
#include "app/screens/courses/lesson_player_screen.h"

#include "app/controllers/courses/lesson_access_rules.h"
#include "app/controllers/courses/lesson_discussion_controller.h"
#include "app/controllers/courses/lesson_page_text.h"
#include "app/controllers/courses/lesson_player_texts.h"
#include "app/controllers/navigation/destinations.h"
#include "app/platform/desktop/qt_clipboard.h"
#include "app/platform/desktop/reduce_motion.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/startup/window_lifecycle_watcher.h"
#include "app/theme/display_settings.h"
#include "app/theme/material_icons.h"
#include "app/theme/text_style.h"
#include "app/utils/async/clock.h"
#include "app/widgets/courses/lesson_access_panel.h"
#include "app/widgets/courses/lesson_comments_tab.h"
#include "app/widgets/courses/lesson_error_details_dialog.h"
#include "app/widgets/courses/lesson_page_parts.h"
#include "app/widgets/courses/lesson_player_card.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/discovery_script_toggle.h"
#include "app/widgets/kit/glass_icon_button.h"
#include "app/widgets/kit/glass_scaffold.h"
#include "app/widgets/kit/glass_tab_bar.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/page_standing.h"
#include "app/widgets/kit/snack_bar.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace LessonPlayerScreenParts {

// One height step every 16 ms is about 60 steps a second.
constexpr std::chrono::milliseconds kPanelFrame {16};

ZazeText *oneLine(const QString &text, double size, bool bold, std::optional<QColor> color, const QString &name)
{
    TextStyle style;
    style.fontSize = size;
    if (bold)
        style.fontWeight = 700;
    style.color = color;
    auto *label = new ZazeText(text, style);
    label->setObjectName(name);
    label->setMaxLines(1);
    label->setOverflow(RichTextLayout::Overflow::Ellipsis);
    // An ignored width hint keeps a long title from widening the page: the label takes what the
    // row gives it and cuts the rest with an ellipsis.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

DiscoveryGlassOptions glassOf(qreal radius)
{
    DiscoveryGlassOptions options;
    options.radius = radius;
    return options;
}

// A free coroutine with its arguments taken by value, so the frame owns them and needs nothing
// from the lambda that called it. The page is not touched after the wait, as it may be closed by
// then; the clock is a plain pointer and must outlive the sign-in. An empty result also stands for
// a page that was already gone.
QCoro::Task<std::optional<bool>> signInFrom(QPointer<QWidget> page, Clock *clock)
{
    if (!page)
        co_return std::nullopt;
    const std::unique_ptr<Destinations> destinations = Destinations::on(page, *clock);
    QCoro::Task<std::optional<bool>> signing = destinations->openSignIn();
    co_return co_await std::move(signing);
}

} // namespace LessonPlayerScreenParts

using namespace LessonPlayerScreenParts;

LessonPlayerScreen::LessonPlayerScreen(Clock &clock, SourcesMaker sources, LessonPlayerOpening opening, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_makeSources(std::move(sources))
    , m_pages(new QStackedWidget)
    , m_card(new LessonPlayerCard)
    , m_accessPanel(new LessonAccessPanel)
    , m_commentsTab(new LessonCommentsTab)
{
    setObjectName(u"lesson-player-screen"_s);
    LessonPlayerController::Sources made = m_makeSources();
    // Copied before the next line moves the whole set into the player's controller; taken
    // afterwards, it would be read from a moved-from object.
    LessonDiscussionSources discussion = made.discussion;
    // The opening is moved in here, so the page reads it back through opening(). The controller
    // must therefore exist before buildPage, whose header and introduction take their texts from
    // it.
    m_controller = std::make_shared<LessonPlayerController>(std::move(made), clock, std::move(opening));
    m_discussion = new LessonDiscussionController(std::move(discussion), clock, m_controller, this);
    Clock *shared = &clock;
    m_signIn = [this, shared] { return signInFrom(this, shared); };

    m_pages->setObjectName(u"lesson-player-pages"_s);
    // The order fixes the indexes showState uses: 0 is the loading page, 1 the lesson page.
    m_pages->addWidget(buildLoadingPage());
    m_pages->addWidget(buildPage());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    GlassScaffold::Parts scaffold;
    scaffold.body = m_pages;
    layout->addWidget(new GlassScaffold(scaffold));

    LessonPlayerController *controller = m_controller.get();
    connect(m_card, &LessonPlayerCard::minimizeRequested, this, [controller] { controller->minimize(); });
    connect(m_card, &LessonPlayerCard::playToggled, this, [controller] { controller->togglePlay(); });
    connect(m_card, &LessonPlayerCard::seekRequested, this,
        [controller](std::chrono::milliseconds position) { controller->seekTo(position); });
    connect(m_card, &LessonPlayerCard::backRequested, this, [controller] { controller->seekBack(); });
    connect(m_card, &LessonPlayerCard::forwardRequested, this, [controller] { controller->seekForward(); });
    connect(m_card, &LessonPlayerCard::speedChosen, this, [controller](double speed) { controller->setSpeed(speed); });
    // Trying again after an error and checking access again both rerun initializePlayer, so they
    // end in the same states as the first start.
    connect(m_card, &LessonPlayerCard::retryRequested, this, [this] { run(m_controller->initializePlayer()); });
    connect(m_card, &LessonPlayerCard::detailsRequested, this, &LessonPlayerScreen::showErrorDetails);

    connect(m_accessPanel, &LessonAccessPanel::checkAgainRequested, this,
        [this] { run(m_controller->initializePlayer()); });
    connect(m_accessPanel, &LessonAccessPanel::enrollRequested, this,
        [this](QString password) { run(m_discussion->submitEnrollment(std::move(password))); });
    connect(m_accessPanel, &LessonAccessPanel::signInRequested, this, [this] { run(m_discussion->promptLogin()); });
    connect(m_commentsTab, &LessonCommentsTab::sendRequested, this,
        [this](QString text) { run(m_discussion->submitComment(std::move(text))); });
    connect(m_commentsTab, &LessonCommentsTab::likeRequested, this,
        [this](ContentComment comment) { run(m_discussion->toggleCommentLike(std::move(comment))); });

    LessonPlayerController::Page page;
    page.notify = [this](LessonPlayerNotice notice) { showNotice(notice); };
    page.replaceWith = [this](LessonPlayerOpening next) { replaceWith(std::move(next)); };
    m_controller->setPage(std::move(page));
    LessonDiscussionController::Page discussionPage;
    discussionPage.notify = [this](LessonPlayerNotice notice) { showNotice(notice); };
    discussionPage.clearComment = [this] { m_commentsTab->clearText(); };
    discussionPage.clearPassword = [this] { m_accessPanel->clearPassword(); };
    // Reads m_signIn at the moment of each call, so a function put there later is the one used.
    discussionPage.signIn = [this] { return m_signIn(); };
    m_discussion->setPage(std::move(discussionPage));
    connect(m_controller.get(), &LessonPlayerController::changed, this, &LessonPlayerScreen::showState);
    connect(m_discussion, &LessonDiscussionController::changed, this, &LessonPlayerScreen::showDiscussion);
    // No changed signal has come yet, so the widgets get their first models from the controller's
    // initial state here.
    showState();
}

// The timers' callbacks and the controller's page callbacks all capture this page, so they are
// dropped first. The controller is shared and may outlive the page; clearing its page before
// dispose means that nothing dispose reports can reach a widget being destroyed.
LessonPlayerScreen::~LessonPlayerScreen()
{
    m_panelFrames.cancel();
    m_commentTimes.cancel();
    m_controller->setPage({});
    m_controller->dispose();
}

// Makes a new button on each call, since a widget has one parent and both the loading page and the
// lesson header need a way back.
QWidget *LessonPlayerScreen::buildBackButton(const QString &name)
{
    auto *back = new GlassIconButton(
        QString(), [this] { Navigator::closePage(this); }, LessonPlayerTexts::back);
    back->setIcon(AuthIcons::glyph(MaterialIcons::arrowBack), AuthIcons::families());
    back->setObjectName(name);
    return back;
}

QWidget *LessonPlayerScreen::buildLoadingPage()
{
    // A run may take minutes on a slow server: the way back stays in sight above the ring.
    auto *page = new QWidget;
    page->setObjectName(u"lesson-player-loading-page"_s);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(12, 8, 12, 12);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 6, 8, 6);
    row->addWidget(buildBackButton(u"lesson-loading-back"_s));
    row->addStretch();
    column->addLayout(row);
    column->addWidget(LessonPageParts::loadingView(), 1);
    return page;
}

QWidget *LessonPlayerScreen::buildHeader()
{
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);
    row->addWidget(buildBackButton(u"lesson-player-back"_s));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    // Both titles are read once, when the header is built. Another lesson does not update them:
    // replaceWith makes a new screen for it.
    titles->addWidget(
        oneLine(m_controller->opening().content.title, 16, true, std::nullopt, u"lesson-player-page-title"_s));
    titles->addWidget(
        oneLine(m_controller->opening().courseTitle, 12, false, QColor(0xFF7A8494), u"lesson-player-course-title"_s));
    row->addLayout(titles, 1);
    auto *script = new DiscoveryScriptToggle;
    script->setObjectName(u"lesson-player-script"_s);
    script->setTooltips(LessonPlayerTexts::scriptToZaze, LessonPlayerTexts::scriptToCyrillic);
    row->addWidget(script);
    auto *glass = new DiscoveryGlass(bar, glassOf(22));
    glass->setObjectName(u"lesson-player-header"_s);
    return glass;
}

QWidget *LessonPlayerScreen::buildPage()
{
    auto *page = new QWidget;
    page->setObjectName(u"lesson-player-page"_s);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(10);
    column->addWidget(buildHeader());

    m_panelStack = new QStackedWidget;
    m_panelStack->addWidget(m_card);
    m_panelStack->addWidget(m_accessPanel);
    m_panel = new DiscoveryGlass(m_panelStack, glassOf(28));
    m_panel->setObjectName(u"lesson-player-panel"_s);
    // The filter sees the panel's own resizes, which is where a changed width shows; see
    // eventFilter.
    m_panel->installEventFilter(this);
    column->addWidget(m_panel);

    m_tabBar = new GlassTabBar(
        {LessonPlayerTexts::tabIntroduction, LessonPlayerTexts::tabComments, LessonPlayerTexts::tabNotes});
    m_tabBar->setObjectName(u"lesson-player-tabs"_s);
    m_tabBar->setFixedHeight(GlassTabBar::extent());
    column->addWidget(m_tabBar);

    m_tabPages = new QStackedWidget;
    m_tabPages->setObjectName(u"lesson-player-tab-pages"_s);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"lesson-player-scroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The second selector reaches the content widget inside the viewport, so that the glass behind
    // the scroll area shows through the text.
    m_scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    // valueChanged does not tell the reader's scrolling from a value set by code, so the offset
    // restored in showIntroduction is reported too when it differs.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
        [this](int offset) { m_controller->onScroll(offset); });
    showIntroduction();
    // The pages go in the order of the tab labels, introduction, comments, notes, because the
    // bar's index is passed straight to the stack. A new tab needs the same position in both.
    m_tabPages->addWidget(m_scroll);
    m_tabPages->addWidget(m_commentsTab);
    m_tabPages->addWidget(LessonPageParts::notesTab());
    auto *pagesGlass = new DiscoveryGlass(m_tabPages, glassOf(24));
    pagesGlass->setObjectName(u"lesson-player-tab-glass"_s);
    column->addWidget(pagesGlass, 1);
    connect(m_tabBar, &GlassTabBar::currentChanged, m_tabPages, &QStackedWidget::setCurrentIndex);
    return page;
}

// Builds the introduction anew for the current script. The scroll area deletes the old widget when
// it gets the new one, so no pointer into the old content may be kept. The offset is read before
// the swap and put back after it; the scroll bar clamps it, so 300 becomes 250 if the new text
// scrolls only to 250.
void LessonPlayerScreen::showIntroduction()
{
    const int offset = m_scroll->verticalScrollBar()->value();
    m_scroll->setWidget(
        LessonPageParts::introduction(m_controller->opening().content, m_controller->opening().courseTitle, m_zaze));
    ScriptTexts::refresh(m_scroll->widget());
    m_scroll->verticalScrollBar()->setValue(offset);
}

// Sets the pages directly as well, so the right page shows whether or not the bar emits
// currentChanged for a change made by code.
void LessonPlayerScreen::setCurrentTab(Tab tab)
{
    m_tabBar->setCurrentIndex(tab);
    m_tabPages->setCurrentIndex(tab);
}

// Every show event comes here, but the lesson and its comments are loaded once. The flag is set
// before the calls, so a show event arriving during them is ignored as well.
void LessonPlayerScreen::start()
{
    if (m_started)
        return;
    m_started = true;
    m_controller->initState();
    run(m_discussion->loadComments());
}

// Starts the task without waiting for it: the caller goes on at the task's first suspension, and
// outcomes reach the page through the changed signals and the page callbacks.
void LessonPlayerScreen::run(QCoro::Task<> task)
{
    GlobalErrorHandler::startGuarded(std::move(task));
}

void LessonPlayerScreen::applyScript()
{
    const bool zaze = m_display.useZaze();
    if (zaze == m_zaze)
        return;
    // Stored before the rebuild, because showIntroduction reads m_zaze to choose the face.
    m_zaze = zaze;
    // The book face changes with the script.
    showIntroduction();
    m_commentsTab->showScript();
    showDiscussion();
}

// The display settings see each event first but do not consume it; the base class still handles
// it.
bool LessonPlayerScreen::event(QEvent *event)
{
    m_display.onEvent(event);
    return QWidget::event(event);
}

void LessonPlayerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_display.follow();
    // The watcher is looked up among the widgets above, so this waits until the page has been
    // placed and shown. The check must come before start(), which sets the flag; together they
    // keep later shows from connecting a second time.
    if (!m_started) {
        // A hidden or minimised window saves the progress at once.
        if (WindowLifecycleWatcher *watcher = pageStanding::lifecycleWatcherAbove(this)) {
            LessonPlayerController *controller = m_controller.get();
            connect(watcher, &WindowLifecycleWatcher::stateChanged, this, [controller](AppLifecycleState state) {
                // Hidden and paused are treated alike, and only a resume undoes them; other states
                // pass without effect.
                if (state == AppLifecycleState::Hidden || state == AppLifecycleState::Paused)
                    controller->applicationHidden(true);
                else if (state == AppLifecycleState::Resumed)
                    controller->applicationHidden(false);
            });
        }
    }
    start();
}

bool LessonPlayerScreen::eventFilter(QObject *watched, QEvent *event)
{
    // A new width gives the card another height; while easing, the frames set it.
    if (watched == m_panel && event->type() == QEvent::Resize && !m_panelFrames.isActive())
        placePanel(false);
    return QWidget::eventFilter(watched, event);
}

void LessonPlayerScreen::showState()
{
    const LessonPlayerController &state = *m_controller;
    // A refusal or an error takes the page out of the loading view even if loading is still
    // flagged, so the message is never hidden behind the ring.
    m_pages->setCurrentIndex(state.isLoading() && !state.isAccessDenied() && !state.hasError() ? 0 : 1);
    LessonPlayerCardModel model;
    // The first match wins: refusal, error, loading, minimised, full. A minimised player that
    // fails therefore shows its error. The loading case matches page 0 above exactly, so the card
    // is out of sight while in that mode.
    if (state.isAccessDenied())
        model.mode = LessonPlayerCardModel::Mode::AccessDenied;
    else if (state.hasError())
        model.mode = LessonPlayerCardModel::Mode::Error;
    else if (state.isLoading())
        model.mode = LessonPlayerCardModel::Mode::Loading;
    else if (state.isPlayerMinimized())
        model.mode = LessonPlayerCardModel::Mode::Minimized;
    else
        model.mode = LessonPlayerCardModel::Mode::Full;
    model.title = state.opening().content.title;
    // An error takes the video away even when the lesson would be played as video.
    model.showVideo = state.shouldUseVideoPlayer() && !state.hasError();
    model.hasAudio = state.hasAudioPlayer();
    model.video = state.sharedVideoPlayer();
    model.aspectRatio = state.currentAspectRatio();
    model.isPlaying = state.isPlaying();
    model.position = state.position();
    model.duration = state.duration();
    model.speed = state.playbackSpeed();
    model.errorMessage = state.errorMessage();
    model.detailsEnabled = !state.errorDetails().isEmpty();
    model.accessDeniedMessage = state.accessDeniedMessage();
    m_card->setModel(model);
    m_panelStack->setCurrentWidget(state.isAccessDenied() ? static_cast<QWidget *>(m_accessPanel) : m_card);
    // The order matters: placePanel measures the widget now current in the panel, and for a
    // refusal that widget gets its message and fields in showDiscussion.
    showDiscussion();
    placePanel(true);
}

// Refills the comments each time, and the access panel only while access is refused. It runs for
// changes of either controller, for a new script and when a comment's shown time falls due.
void LessonPlayerScreen::showDiscussion()
{
    const LessonPlayerController &state = *m_controller;
    const LessonDiscussionController &discussion = *m_discussion;
    LessonCommentsModel comments;
    comments.comments = discussion.comments();
    comments.isLoading = discussion.isLoadingComments();
    comments.isSubmitting = discussion.isSubmittingComment();
    comments.signedIn = discussion.isSignedIn();
    comments.now = discussion.now();
    m_commentsTab->setModel(comments);
    scheduleCommentTimes(comments);

    if (!state.isAccessDenied())
        return;
    LessonAccessPanelModel access;
    // An empty refusal message is replaced by the short standard text, so the panel is not left
    // without a reason.
    access.message
        = state.accessDeniedMessage().isEmpty() ? LessonPlayerTexts::noAccessShort : state.accessDeniedMessage();
    const std::optional<EnrollmentStatusResponse> &status = state.enrollmentStatus();
    access.gate = lessonAccess::gateCase(discussion.isSignedIn(), status, discussion.isEnrollmentOpen());
    access.chip = lessonAccess::statusChip(status ? status->status : std::nullopt);
    access.closedText = lessonAccess::closedText(status);
    access.windowLine = lessonAccess::enrollmentWindowLine(status, state.opening().course);
    // Without a course in the opening, approval counts as not required.
    access.requireApproval = state.opening().course && state.opening().course->requireEnrollmentApproval;
    access.isEnrolling = discussion.isEnrolling();
    m_accessPanel->setModel(access);
}

// Keeps one timer for the next moment at which a shown comment time changes. When it fires,
// showDiscussion takes a fresh time and comes back here, so the chain continues until no change
// lies ahead.
void LessonPlayerScreen::scheduleCommentTimes(const LessonCommentsModel &shown)
{
    QList<QDateTime> times;
    times.reserve(shown.comments.size());
    for (const ContentComment &comment : shown.comments)
        times << comment.createdAt;
    const std::optional<QDateTime> next = lessonAccess::nextCommentTimeChange(times, shown.now);
    // showState leads here on every player change, so a wait already set for the same moment is
    // left running rather than started again. With no moment due, before or now, there is nothing
    // to do either.
    if (next == m_commentTimesAt && (m_commentTimes.isActive() || !next))
        return;
    m_commentTimesAt = next;
    m_commentTimes.cancel();
    if (!next)
        return;
    // Counted from the time the model was built with: shown at 12:00:20 with a change due at
    // 12:01:00, the wait is 40000 ms.
    const auto delay = std::chrono::milliseconds(shown.now.msecsTo(*next));
    m_commentTimes = m_clock.singleShot(delay, [this] {
        // Forgotten before the refill, so the next moment is not mistaken for one that is already
        // being waited for.
        m_commentTimesAt.reset();
        showDiscussion();
    });
}

// Asks the current widget for the height it wants at the panel's width and holds it within the
// bounds for the state. If the bounds were 100 and 400, a wish of 450 would give 400 and one of
// 250 would stay. The minimum must not exceed the maximum, as std::clamp requires.
int LessonPlayerScreen::panelTargetHeight() const
{
    const LessonPlayerController &state = *m_controller;
    const lessonPageText::CardBounds bounds
        = lessonPageText::playerCardBounds(state.isAccessDenied(), state.hasError(), state.isPlayerMinimized());
    QWidget *content = m_panelStack->currentWidget();
    // Before the first layout the width can be 0; at least 1 keeps the height question valid.
    const int width = std::max(m_panel->width(), 1);
    const int wanted = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    return std::clamp(wanted, bounds.minimum, bounds.maximum);
}

void LessonPlayerScreen::placePanel(bool animate)
{
    const int target = panelTargetHeight();
    const qint64 now = m_clock.steadyMicros();
    // The height is set at once when no easing is asked for, when motion is reduced, and on the
    // first placement, so that the page does not open with its panel growing. A running animation
    // is stopped, or its next frame would overwrite the height.
    if (!animate || !m_panelPlaced || ReduceMotion::isEnabled()) {
        m_panelPlaced = true;
        m_panelFrames.cancel();
        m_panelHeight.jumpTo(target);
        m_panel->setFixedHeight(target);
        return;
    }
    // Player changes call this again and again with the same target. Restarting the easing each
    // time would keep the panel from arriving, so an animation already heading there goes on.
    if (m_panelHeight.target() == target)
        return;
    m_panelHeight.animateTo(target, now, kPanelAnimation, QEasingCurve::OutCubic);
    m_panelFrames = m_clock.periodic(kPanelFrame, [this] {
        // The height follows from the time elapsed, not from the number of frames, so a late frame
        // skips ahead instead of slowing the animation. The steady clock is not moved by changes
        // to the system time.
        const qint64 at = m_clock.steadyMicros();
        m_panel->setFixedHeight(qRound(m_panelHeight.value(at)));
        // Checked after the height is set, so the last frame still writes the final value before
        // the frames stop.
        if (!m_panelHeight.isRunning(at))
            m_panelFrames.cancel();
    });
}

void LessonPlayerScreen::showNotice(const LessonPlayerNotice &notice)
{
    SnackBarContent content;
    content.message = notice.text;
    content.duration = notice.duration;
    switch (notice.tone) {
    case LessonPlayerNotice::Tone::Success:
        content.icon = SnackBarContent::Icon::CheckCircle;
        content.background = QColor::fromRgba(0xFF1C9B63);
        break;
    case LessonPlayerNotice::Tone::Error:
        content.icon = SnackBarContent::Icon::ErrorOutline;
        content.background = QColor::fromRgba(0xFFD32F2F);
        break;
    // Sets no icon, so the content's default stays.
    case LessonPlayerNotice::Tone::Info:
        content.background = QColor::fromRgba(0xFF2C3E50);
        break;
    }
    // With no host for this page the notice is dropped.
    if (SnackBarHost *host = SnackBarHost::of(this))
        host->enqueue(std::move(content));
}

void LessonPlayerScreen::showErrorDetails()
{
    const QString details = m_controller->errorDetails();
    if (details.isEmpty())
        return;
    // The dialog belongs to the window, not to this page, and deletes itself on closing, so it can
    // still be open when the page is gone.
    auto *dialog = new LessonErrorDetailsDialog(details, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A weak pointer, so an open dialog does not keep the controller alive; a report is sent only
    // if the controller still exists when the button is pressed.
    const std::weak_ptr<LessonPlayerController> controller = m_controller;
    QPointer<LessonPlayerScreen> self = this;
    connect(dialog, &LessonErrorDetailsDialog::sendRequested, this, [controller] {
        if (const auto live = controller.lock())
            GlobalErrorHandler::startGuarded(live->sendErrorReport());
    });
    connect(dialog, &LessonErrorDetailsDialog::copyRequested, this, [self] {
        if (!self)
            return;
        QtClipboard clipboard;
        // Reads the text from the controller again, so what is copied is the error held at that
        // moment, which may be newer than the one the dialog shows.
        clipboard.setText(self->m_controller->errorDetails());
        self->showNotice({LessonPlayerNotice::Tone::Info, LessonPlayerTexts::detailsCopied, 2s});
    });
    // Returns at once instead of waiting for the dialog to close, which is why the handlers
    // capture by value.
    dialog->open();
}

void LessonPlayerScreen::replaceWith(LessonPlayerOpening next)
{
    // The maker is copied, not moved, so the new page creates sources and controllers of its own
    // while this one stays usable until it is replaced. The chosen tab, scroll offset and playback
    // state are not handed over.
    auto *screen = new LessonPlayerScreen(m_clock, m_makeSources, std::move(next));
    Destinations::on(this, m_clock)->replaceWith(screen);
}
