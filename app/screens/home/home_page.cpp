/*
 * Builds the root page from factories handed in as services and draws what HomePageController
 * decides. A tab press goes from the bar through selectTab to the controller, comes back as its
 * tabChanged signal, and showTab then makes the screen if needed, switches the stack and plays the
 * transition. Controller changes, tab changes and update changes all end in showState, which sets
 * what is visible and then lets placeOverlays position and stack the floating parts by hand.
 * Shared state ties the steps together: m_slideOffset is kept between animation ticks and resizes,
 * m_aiHubKey tells when the AI hub must be remade, and m_frameWaiters links waiting tasks to the
 * next paint.
 */
#include "app/screens/home/home_page.h"

#include "app/controllers/bookshelf/bookshelf_texts.h"
#include "app/controllers/navigation/destinations.h"
#include "app/platform/desktop/reduce_motion.h"
#include "app/screens/home/offline_bundle_prompt.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/home_search_texts.h"
#include "app/services/home/home_texts.h"
#include "app/services/progress/reading_reminder_service.h"
#include "app/services/reader/navigation_sound_service.h"
#include "app/services/startup/first_frame_watcher.h"
#include "app/services/support/official_contact_service.h"
#include "app/services/support/support_notification_service.h"
#include "app/theme/display_settings.h"
#include "app/theme/material_icons.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/next_turn.h"
#include "app/utils/async/one_shot_signal.h"
#include "app/widgets/home/home_root_navigation_bar.h"
#include "app/widgets/kit/discovery_script_toggle.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pending_screen_page.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/update/update_notification.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Where the update card lies over the page.
constexpr int kCardSideInset = 16;
constexpr int kCardBottomInset = 24;
// The root bar floats this far above the bottom and from the sides.
constexpr int kBarInset = 12;
// The editor button: white on green, the icon's room (left, right) in the padding.
const QString kEditorStyle = u"#home-editor-button { background: #2F654B; color: white; border: none;"
                             " border-radius: 16px; padding: 12px %2 12px %1; font-weight: 600; }"_s;
// A frame that never comes (nothing to repaint) does not hold the queue longer than this.
constexpr std::chrono::milliseconds kFrameFallback {100};

// Adapts the service's task, which yields an optional contact, to the plain task the controller's
// fetchContact hook expects; the result is dropped here.
QCoro::Task<> fetchContactOnce(OfficialContactService *contact)
{
    // Fills and refreshes the stored copy; nothing on this page shows it yet.
    QCoro::Task<std::optional<OfficialContact>> fetching = contact->fetchContact();
    co_await std::move(fetching);
}

// A tab whose screen is not in the program yet: its name and that it is not available, without a way back.
QWidget *standInTab(const QString &screenName, QWidget *parent)
{
    auto *page = new PendingScreenPage(screenName, parent);
    if (auto *back = page->findChild<QWidget *>(u"pending-screen-back"_s))
        back->hide();
    ScriptTexts::refresh(page);
    return page;
}

} // namespace

// The order of the steps matters: the support context comes before the destinations that receive
// it, and destinations, contact service and update controller come before controllerDependencies,
// which reads all three. The controller is started last, after its signals are connected, so that
// changes it reports while starting reach the page.
HomePage::HomePage(Clock &clock, Services services, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_profileSources(std::move(services.profile))
    , m_stackArea(new QWidget(this))
    , m_tabs(new QStackedWidget(m_stackArea))
    , m_fade(new QGraphicsOpacityEffect(m_tabs))
    , m_bar(new HomeRootNavigationBar(services.navigationSound ? services.navigationSound() : nullptr, this))
    , m_editorButton(new QPushButton(this))
    , m_scriptToggle(new QWidget(this))
    , m_content(new QWidget(m_tabs))
    , m_scrim(new QWidget(this))
{
    setObjectName(u"homePage"_s);
    m_readingReminders = services.readingReminders;
    m_makeProfileTab = std::move(services.profileTab);
    m_makeAiTabPieces = std::move(services.aiTabPieces);
    m_makeSongsTab = std::move(services.songsTab);
    m_makeAiVoiceNotes = std::move(services.aiVoiceNotes);
    m_makeAiHubTab = std::move(services.aiHubTab);
    // Has to be set before the next statement, which passes m_support to the default destinations.
    if (services.support)
        m_support = SupportScreenContext {&clock, &services.support(), std::move(services.supportMessages)};
    m_destinations = services.destinations ? services.destinations(this) : Destinations::on(this, clock, m_support);

    // The home tab's discovery view is made once the controller exists.
    m_content->setObjectName(u"home-content"_s);
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_tabs->setObjectName(u"home-tabs"_s);
    // The home content takes index 0 and empty widgets take 1 to 3, so a tab's stack index equals
    // homeRootTabIndex from the beginning, whichever tab is visited first.
    m_tabs->addWidget(m_content);
    // The other tabs' places: each screen is made on its first visit.
    for (int index = 1; index < 4; ++index)
        m_tabs->addWidget(new QWidget(m_tabs));
    // At rest the effect stays off, so the tabs are painted directly rather than through an
    // offscreen picture; applyTabAnimation turns it on for a transition.
    m_fade->setEnabled(false);
    m_tabs->setGraphicsEffect(m_fade);
    connect(m_bar, &HomeRootNavigationBar::tabSelected, this, &HomePage::selectTab);

    m_editorButton->setObjectName(u"home-editor-button"_s);
    m_editorButton->setCursor(Qt::PointingHandCursor);
    ScriptTexts::setText(static_cast<QPushButton *>(m_editorButton), HomeTexts::editorButton);
    auto *editIcon = new MaterialIcon(MaterialIcons::editNote, 20, Qt::white, m_editorButton);
    editIcon->resize(editIcon->sizeHint()); // placed by hand, so sized by hand
    m_editorButton->hide();
    // The controller does not exist yet at this point; the lambda reads m_controller when the
    // button is clicked, not when it is connected.
    connect(static_cast<QPushButton *>(m_editorButton), &QPushButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(m_controller->openEditorScreen()); });

    m_scriptToggle->setObjectName(u"home-script-toggle"_s);
    auto *toggleLayout = new QHBoxLayout(m_scriptToggle);
    toggleLayout->setContentsMargins(0, 0, 0, 0);
    toggleLayout->addWidget(new DiscoveryScriptToggle(m_scriptToggle));
    m_scriptToggle->hide();

    // Over the content while an update is forced: it darkens the page and takes every click meant for it.
    m_scrim->setObjectName(u"update-scrim"_s);
    m_scrim->setAttribute(Qt::WA_StyledBackground);
    m_scrim->setStyleSheet(u"#update-scrim { background: rgba(0, 0, 0, 115); }"_s);
    m_scrim->hide();

    m_tabAnimation.setDuration(kTabAnimationMs);
    m_tabAnimation.setStartValue(0.0);
    m_tabAnimation.setEndValue(1.0);
    connect(&m_tabAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { applyTabAnimation(value.toReal()); });

    if (services.officialContact)
        m_officialContact = services.officialContact();
    if (services.updates) {
        // A launch that came with the update actions wins; the desktop steps fill in only when
        // there is none. The steps are copied into the lambda because services does not outlive
        // the constructor.
        if (services.desktopUpdate && !services.updates->launch) {
            services.updates->launch = [this, &clock, steps = *services.desktopUpdate](const UpdateInfo &info) {
                GlobalErrorHandler::startGuarded(DesktopUpdateLaunch::run(this, clock, info, steps));
            };
        }
        m_updates = new HomeUpdateController(std::move(*services.updates), this);
        connect(m_updates, &HomeUpdateController::changed, this, &HomePage::showUpdateState);
    }

    // Reads m_updates, m_officialContact and m_destinations, so all of them must be in their final
    // state by now.
    HomePageController::Dependencies dependencies = controllerDependencies(services);
    // Copied out before the dependencies are moved into the controller, since the discovery view
    // needs the same loader afterwards.
    const HomePageController::Work continueLoad = dependencies.loads.continueReading;
    m_controller = std::make_unique<HomePageController>(clock, std::move(dependencies));
    buildDiscovery(services.discovery ? services.discovery() : HomeDiscoverySources {}, continueLoad);
    connect(m_controller.get(), &HomePageController::changed, this, &HomePage::showState);
    connect(m_controller.get(), &HomePageController::tabChanged, this, &HomePage::showTab);
    new FirstFrameWatcher(this, clock, [this] { m_controller->afterFirstFrame(); });
    m_controller->start();
    // The display follower acts on events, so this first call gives the button its style, the bar
    // its sound setting and the overlays their places without waiting for one.
    applyScript();
}

HomePage::~HomePage()
{
    // The view goes first: its timer and listeners must not reach a disposed controller.
    delete m_discovery;
    // Cleared so that nothing run by the dispose below can reach the deleted view through the
    // member.
    m_discovery = nullptr;
    m_controller->dispose();
    if (m_officialContact)
        m_officialContact->dispose();
    // A frame wait ends with the page: its waiters, resumed after the dispose, find the controller gone.
    for (const std::shared_ptr<OneShotSignal> &waiter : std::exchange(m_frameWaiters, {}))
        waiter->complete();
}

// Starts from the home factory's dependencies, or empty ones, and lays the page's own hooks over
// them. Hooks for updates, contact and support are set only when the page has that service;
// otherwise they stay as the factory gave them. The raw pointers captured here stay valid for the
// controller's life: m_destinations and m_officialContact are declared before m_controller and so
// destroyed after it, and the update controller is a child object, deleted later still by the base
// class.
HomePageController::Dependencies HomePage::controllerDependencies(Services &services)
{
    HomePageController::Dependencies deps = services.home ? services.home() : HomePageController::Dependencies {};
    deps.frameEnd = [this] { return nextFrameEnd(); };
    // A row task may finish after the page has gone; the guarded pointer turns its message into
    // nothing instead of a call on a dead widget.
    deps.rows.showSnack = [page = QPointer<QWidget>(this)](bool error, QString text) {
        if (!page)
            return;
        if (error)
            showErrorSnackBar(page, text);
        else
            showInfoSnackBar(page, text);
    };
    deps.rows.askBundleDownload = [this] { return askOfflineBundleDownload(this); };
    deps.destinations = m_destinations.get();
    if (m_updates)
        deps.checkForUpdates = [updates = m_updates](bool force) { return updates->checkForUpdates(force); };
    if (m_officialContact)
        deps.fetchContact = [contact = m_officialContact.get()] { return fetchContactOnce(contact); };
    if (services.support) {
        SupportNotificationService *support = &services.support();
        HomePageController::Support &hooks = deps.support;
        // Reading reminders follow the support service: they are started and bound from these two
        // hooks, so without support the page does neither, even if a reminders factory was given.
        hooks.start = [support, reminders = m_readingReminders] {
            support->start();
            if (reminders)
                reminders().start();
        };
        hooks.bindUser = [support, reminders = m_readingReminders](const std::optional<UserModel> &user) {
            support->bindUser(user);
            if (reminders)
                reminders().bindUser(user);
        };
        // Returns what listen gives back, so the controller holds the subscription and decides how
        // long it lasts.
        hooks.listenOpenRequests = [support](std::function<void(std::optional<QString>)> onOpen) {
            return support->openRequests().listen(
                [onOpen = std::move(onOpen)](const std::optional<QString> &ownerId) { onOpen(ownerId); });
        };
        hooks.listenReadingOpenRequests = [support](std::function<void(QMap<QString, QString>)> onOpen) {
            return support->readingOpenRequests().listen(
                [onOpen = std::move(onOpen)](const QMap<QString, QString> &request) { onOpen(request); });
        };
        hooks.flushPendingOpens = [support] {
            support->consumePendingReadingOpen();
            support->flushOpen();
        };
    }
    return deps;
}

// Waits for the next paint or for the fallback time, whichever comes first. The signal is shared
// by the waiter list, the timer and this coroutine, so it outlives whichever of them lets go
// first. After a fallback it remains in the list until the next paint or the destructor takes it
// out.
QCoro::Task<> HomePage::nextFrameEnd()
{
    auto signal = std::make_shared<OneShotSignal>();
    m_frameWaiters.push_back(signal);
    // Asks for a paint, since an idle page would not get one by itself; a hidden page still gets
    // none, and there the fallback ends the wait.
    update();
    const ClockTimer fallback = m_clock.singleShot(kFrameFallback, [signal] { signal->complete(); });
    co_await signal->wait();
}

void HomePage::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_frameWaiters.empty())
        return;
    // Released on the next turn: the frame has reached the window and no task runs inside a paint.
    runOnNextTurn([waiters = std::exchange(m_frameWaiters, {})] {
        // The list was emptied into this closure, so a task that resumes here and waits again
        // joins a new list and is held until the next paint, not released in this loop.
        for (const std::shared_ptr<OneShotSignal> &waiter : waiters)
            waiter->complete();
    });
}

// Checks the visited tabs first, because an unvisited tab's index holds an empty placeholder that
// must not be handed out as a screen.
QWidget *HomePage::tabScreen(HomeRootTab tab) const
{
    if (tab == HomeRootTab::Home)
        return m_content;
    if (!m_controller->visitedTabs().contains(tab))
        return nullptr;
    return m_tabs->widget(homeRootTabIndex(tab));
}

// Only reports the choice, together with whether the Zaze script is on; the stack moves when the
// controller answers with tabChanged.
void HomePage::selectTab(HomeRootTab tab)
{
    const DisplaySettings *settings = DisplaySettings::find(this);
    m_controller->selectTab(tab, settings && settings->useZaze());
}

QWidget *HomePage::makeTabScreen(HomeRootTab tab)
{
    switch (tab) {
    case HomeRootTab::Home:
        return m_content;
    case HomeRootTab::Media: {
        if (!m_makeSongsTab)
            return standInTab(u"KazakhSongsPlayerScreen"_s, m_tabs);
        // The songs screen is a child widget and is deleted after the m_controller member, so its
        // callback needs a guarded pointer.
        QPointer<HomePageController> controller = m_controller.get();
        return m_makeSongsTab({.clock = &m_clock,
            .destinations = m_destinations.get(),
            .user = m_controller->currentUser(),
            .onBookSummaries =
                [controller](QList<MediaBookSummary> summaries) {
                    if (controller)
                        controller->updateMediaBookSummaries(std::move(summaries));
                },
            .parent = m_tabs});
    }
    case HomeRootTab::Ai: {
        // The voice notes are made without a parent, so they belong to nobody until the hub adopts
        // them. The active flag given here is a starting value; replaceAiHubIfKeyChanged later
        // keeps the hub's "active" property up to date.
        if (m_makeAiHubTab) {
            QWidget *hub = m_makeAiHubTab({.clock = &m_clock,
                .destinations = m_destinations.get(),
                .makePieces = m_makeAiTabPieces,
                .voiceNotes = m_makeAiVoiceNotes ? m_makeAiVoiceNotes(nullptr) : nullptr,
                .isActive = m_controller->currentTab() == HomeRootTab::Ai && !isUpdateForced(),
                .bottomInset = 110,
                .parent = m_tabs});
            hub->setProperty("stateKey", m_controller->aiHubStateKey());
            return hub;
        }
        QWidget *hub = standInTab(u"AiHubScreen"_s, m_tabs);
        // Above the hub's name and its "not available" line, until the hub itself lands.
        if (auto *column = qobject_cast<QVBoxLayout *>(hub->layout())) {
            // Position 1 is just below the column's first item. With both pieces the tile goes to
            // 1 and the voice notes to 2; without the tile the notes go to 1.
            int at = 1;
            if (m_makeAiTabPieces)
                column->insertWidget(at++, m_makeAiTabPieces(hub));
            if (m_makeAiVoiceNotes)
                column->insertWidget(at, m_makeAiVoiceNotes(hub));
        }
        hub->setProperty("stateKey", m_controller->aiHubStateKey());
        hub->setProperty("bottomInset", 110);
        return hub;
    }
    case HomeRootTab::Profile: {
        if (!m_makeProfileTab || !m_profileSources) {
            m_profile = standInTab(u"ProfileScreen"_s, m_tabs);
            return m_profile;
        }
        ProfileTab tab = m_makeProfileTab({.clock = &m_clock,
            .sources = m_profileSources(),
            .support = m_support,
            .readingReminders = m_readingReminders ? &m_readingReminders() : nullptr,
            .parent = m_tabs});
        m_profile = tab.page;
        // Kept rather than run here: loading should begin once the page is in the stack, which
        // showTab sees to.
        m_startProfile = std::move(tab.start);
        return m_profile;
    }
    }
    return nullptr;
}

// Runs when the controller has changed tab. On a first visit it replaces the placeholder with the
// real screen; on later visits it just switches to the screen already there.
void HomePage::showTab(HomeRootTab tab)
{
    const int index = homeRootTabIndex(tab);
    QWidget *place = m_tabs->widget(index);
    if (!m_made[index]) {
        m_made[index] = true;
        QWidget *screen = makeTabScreen(tab);
        // Inserting first and removing afterwards keeps the other indexes right. For index 2 the
        // stack goes from [0, 1, empty 2, empty 3] to [0, 1, screen, empty 2, empty 3] and then to
        // [0, 1, screen, empty 3].
        m_tabs->insertWidget(index, screen);
        m_tabs->removeWidget(place);
        place->deleteLater();
        // Records the key this hub was made for, so the showState call at the end finds no
        // difference and does not replace the new hub at once.
        if (tab == HomeRootTab::Ai)
            m_aiHubKey = m_controller->aiHubStateKey();
        if (tab == HomeRootTab::Profile && m_startProfile)
            m_startProfile();
    }
    m_tabs->setCurrentIndex(index);
    m_bar->setCurrentTab(tab);
    // A running animation ignores start, so a quick second tab change has to stop the first one to
    // begin again from zero.
    m_tabAnimation.stop();
    if (ReduceMotion::isEnabled()) {
        applyTabAnimation(1.0);
    } else {
        // Puts the new tab at its starting opacity and offset before the first tick, so it does
        // not flash at full strength.
        applyTabAnimation(0.0);
        m_tabAnimation.start();
    }
    showState();
}

// Called from every showState. It swaps the hub when the controller's state key differs from the
// recorded one, and otherwise just refreshes the "active" property, which is false on other tabs
// and while an update is forced.
void HomePage::replaceAiHubIfKeyChanged()
{
    if (!m_controller->visitedTabs().contains(HomeRootTab::Ai))
        return;
    const QString key = m_controller->aiHubStateKey();
    QWidget *hub = m_tabs->widget(homeRootTabIndex(HomeRootTab::Ai));
    if (key != m_aiHubKey) {
        // Another user or role: the hub starts afresh.
        m_aiHubKey = key;
        // Noted before the swap, because removing the current widget makes the stack choose
        // another one. The fresh hub is then made current directly, without a tab transition.
        const bool current = m_tabs->currentWidget() == hub;
        QWidget *fresh = makeTabScreen(HomeRootTab::Ai);
        m_tabs->insertWidget(homeRootTabIndex(HomeRootTab::Ai), fresh);
        m_tabs->removeWidget(hub);
        hub->deleteLater();
        hub = fresh;
        if (current)
            m_tabs->setCurrentWidget(hub);
    }
    hub->setProperty("active", m_controller->currentTab() == HomeRootTab::Ai && !isUpdateForced());
}

bool HomePage::isUpdateForced() const
{
    return m_updates && m_updates->isUpdateForced();
}

// The common last step after a controller, tab or update change. It can be repeated freely, as it
// works everything out from the current state.
void HomePage::showState()
{
    showDiscoveryState();
    const bool forced = isUpdateForced();
    const HomeRootTab tab = m_controller->currentTab();
    m_editorButton->setVisible(m_controller->isStaff() && tab == HomeRootTab::Home && !forced);
    m_scriptToggle->setVisible(!forced && (tab == HomeRootTab::Ai || tab == HomeRootTab::Profile));
    replaceAiHubIfKeyChanged();
    placeOverlays();
}

// Draws one moment of the tab transition, with progress from 0 to 1. On a page 2000 wide with
// direction 1, progress 0 gives opacity 0.55 and offset 24; progress 0.5 gives opacity 0.775 and,
// since the cubic curve has 0.125 left to go, offset 3; progress 1 gives full opacity and offset
// 0.
void HomePage::applyTabAnimation(qreal progress)
{
    m_fade->setOpacity(kTabStartOpacity + (1.0 - kTabStartOpacity) * progress);
    m_fade->setEnabled(progress < 1.0);
    const qreal rest = 1.0 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress);
    m_slideOffset = qRound(m_controller->tabSlideDirection() * kTabSlide * width() * rest);
    // The offset is also kept in the member, so a placeOverlays call in mid-transition puts the
    // stack at the same spot instead of snapping it to rest.
    m_tabs->setGeometry(m_slideOffset, 0, m_stackArea->width(), m_stackArea->height());
}

void HomePage::applyScript()
{
    const DisplaySettings *settings = DisplaySettings::find(this);
    const bool zaze = settings && settings->useZaze();
    setLayoutDirection(zaze ? Qt::RightToLeft : Qt::LeftToRight);
    // Style sheets mirror their padding under right to left, so the icon's room follows it.
    m_editorButton->setStyleSheet(kEditorStyle.arg(u"44px"_s, u"22px"_s));
    // Names the script a press would switch to, not the one in use.
    m_scriptToggle->setToolTip(ZazeTextTransformer::transform(this, zaze ? HomeTexts::toCyrillic : HomeTexts::toZaze));
    // Without display settings the sound counts as enabled.
    m_bar->setSoundEnabled(!settings || settings->navigationSoundEnabled());
    m_bar->refresh();
    // The button's padding and the layout direction have changed, so sizes and sides are worked
    // out again.
    placeOverlays();
}

// Connected only when the update controller exists, so m_updates needs no null check here. A card
// is kept while its release info stays equal; other info discards it and the next step makes a new
// one.
void HomePage::showUpdateState()
{
    const std::optional<UpdateInfo> &info = m_updates->updateInfo();
    const bool shown = m_updates->showUpdateNotification() && info.has_value();
    if (m_card && (!shown || m_card->info() != *info)) {
        // Hidden at once because deleteLater waits for the event loop; clearing the pointer lets
        // the block below build a replacement in the same call.
        m_card->hide();
        m_card->deleteLater();
        m_card = nullptr;
    }
    if (shown && !m_card) {
        m_card = new UpdateNotification(
            *info, [this] { m_updates->dismissUpdateNotification(); }, [this] { m_updates->launchUpdate(); }, this);
        // Its height follows its texts, which change with the script setting.
        m_card->installEventFilter(this);
        m_card->show();
    }
    const bool forced = isUpdateForced();
    m_scrim->setVisible(forced);
    // The scrim stops the mouse; disabled, the page and the bar leave the focus chain too, so no key reaches them.
    m_stackArea->setEnabled(!forced);
    m_bar->setEnabled(!forced);
    // Disabling the page may have taken the focus away, so it goes to the card's update button and
    // the keyboard has somewhere to act.
    if (forced && m_card) {
        if (auto *now = m_card->findChild<QWidget *>(u"update-now"_s))
            now->setFocus();
    }
    // Applies the forced state to the editor button, script toggle and hub, and its placeOverlays
    // call positions a card made above.
    showState();
}

// Lays out everything by hand, since the parts overlap. Each raise puts a part over those before
// it, giving from bottom to top: bar, editor button, script toggle, scrim, card. The scrim must
// follow the first three to cover them, and the card must follow the scrim to stay clickable.
void HomePage::placeOverlays()
{
    const QRect area = rect();
    m_stackArea->setGeometry(area);
    m_tabs->setGeometry(m_slideOffset, 0, area.width(), area.height());

    // Keeps 12 free on both sides, so a page 400 wide allows at most 376; the inner max stops a
    // very narrow page from giving a negative width.
    const int barWidth = std::min(HomeRootNavigationBar::kMaxWidth, std::max(0, area.width() - 2 * kBarInset));
    const int barHeight = m_bar->sizeHint().height();
    const int barTop = area.height() - kBarInset - barHeight;
    m_bar->setGeometry((area.width() - barWidth) / 2, barTop, barWidth, barHeight);
    m_bar->raise();

    // Measured after applyScript has set the padding: 44 on the icon's side leaves room for a
    // 20-pixel icon placed 16 from the edge.
    const QSize editor = m_editorButton->sizeHint();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int editorLeft = rtl ? kCardSideInset : area.width() - kCardSideInset - editor.width();
    m_editorButton->setGeometry(editorLeft, barTop - 12 - editor.height(), editor.width(), editor.height());
    // The icon leads the label: at the left, or at the right under the Zaze script.
    if (auto *icon = m_editorButton->findChild<MaterialIcon *>())
        icon->move(rtl ? editor.width() - 16 - icon->width() : 16, (editor.height() - icon->height()) / 2);
    m_editorButton->raise();

    const QSize toggle = m_scriptToggle->sizeHint();
    m_scriptToggle->setGeometry(area.width() - 12 - toggle.width(), 8, toggle.width(), toggle.height());
    m_scriptToggle->raise();

    m_scrim->setGeometry(area);
    m_scrim->raise();
    if (!m_card)
        return;
    const int width = std::max(0, area.width() - 2 * kCardSideInset);
    // Capped so that the top never leaves the page: on a page 600 high, a card wanting 700 gets
    // 576 and starts at 0. A taller card is cut to that height.
    const int height = std::min(m_card->heightForWidth(width), std::max(0, area.height() - kCardBottomInset));
    m_card->setGeometry(kCardSideInset, area.height() - kCardBottomInset - height, width, height);
    m_card->raise();
}

bool HomePage::eventFilter(QObject *watched, QEvent *event)
{
    // A layout request means the card's contents want another size; as no layout manages the card,
    // its geometry is recomputed here. The event itself is passed on.
    if (watched == m_card && event->type() == QEvent::LayoutRequest)
        placeOverlays();
    return QWidget::eventFilter(watched, event);
}

bool HomePage::event(QEvent *event)
{
    // Lets the follower see the event first; it calls applyScript when the display settings matter
    // to the page, and normal handling goes on either way.
    m_display.onEvent(event);
    return QWidget::event(event);
}

void HomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}
