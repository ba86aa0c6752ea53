#pragma once

#include "app/controllers/home/home_discovery_sources.h"
#include "app/controllers/home/home_page_controller.h"
#include "app/controllers/home_update_controller.h"
#include "app/controllers/profile/profile_controller.h"
#include "app/controllers/support/support_screen_context.h"
#include "app/screens/home/desktop_update_launch.h"
#include "app/widgets/kit/display_settings_follower.h"
#include "app/widgets/update/update_notification.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class Clock;
class Destinations;
class HomeDiscoveryActions;
class HomeDiscoveryView;
class HomeNetworkIssueReport;
class HomeScreenshotExport;
class HomeRootNavigationBar;
class NavigationSoundService;
class OfficialContactService;
class OneShotSignal;
class QGraphicsOpacityEffect;
class QStackedWidget;
class ReadingReminderService;
class SupportMessageService;
class SupportNotificationService;

// The root screen: the four root tabs (home, media, AI, profile) in a stack over the floating root navigation bar,
// the update card over everything once the update check has found a release, the editor button for staff and the
// script toggle on the AI and profile tabs. A tab's screen is made on its first visit and kept. The state and its
// rules live in HomePageController; the page draws it.
class HomePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabAnimationMs = 220;
    static constexpr double kTabStartOpacity = 0.55;
    static constexpr double kTabSlide = 0.012;
    // How long after the last wheel or key step the home list counts as scrolling.
    static constexpr std::chrono::milliseconds kScrollSettle {150};

    // The profile tab as the page hosts it: its page, and what starts its loading once the page is in place.
    struct ProfileTab {
        QWidget *page = nullptr;
        std::function<void()> start;
    };
    struct ProfileTabInputs {
        Clock *clock = nullptr;
        ProfileController::Sources sources;
        // None: the tab has no support panel.
        std::optional<SupportScreenContext> support;
        // Null: no reading reminders.
        ReadingReminderService *readingReminders = nullptr;
        QWidget *parent = nullptr;
    };

    // What the media tab's songs screen is made with.
    struct SongsTabInputs {
        Clock *clock = nullptr;
        // Where its banner opens the media hub.
        Destinations *destinations = nullptr;
        std::optional<UserModel> user;
        // The page's book-summaries callback, handed on to the media hub.
        std::function<void(QList<MediaBookSummary>)> onBookSummaries;
        QWidget *parent = nullptr;
    };

    // What the AI tab's hub is made with.
    struct AiHubTabInputs {
        Clock *clock = nullptr;
        // Where the hub opens the sign-in page.
        Destinations *destinations = nullptr;
        // The tab's pieces and voice notes, which the hub shows; null: none.
        QWidget *pieces = nullptr;
        // Makes the tab's pieces again, for the hub's tools sheet; null: none.
        std::function<QWidget *(QWidget *)> makePieces;
        QWidget *voiceNotes = nullptr;
        bool isActive = true;
        int bottomInset = 110;
        QWidget *parent = nullptr;
    };

    struct Services {
        // None: no update check (a page built without the process's services).
        std::optional<HomeUpdateController::Actions> updates;
        // What "Қазір жаңарту" runs when the actions bring no launch of their own.
        std::optional<DesktopUpdateLaunch::Steps> desktopUpdate;
        // Gives the process's support service, which the page starts and binds to the applied user; null: the
        // page follows no support account.
        std::function<SupportNotificationService &()> support;
        // Makes the messaging client each support screen opened from the page owns; given with support.
        std::function<std::unique_ptr<SupportMessageService>()> supportMessages;
        // Makes the page's official-contact service, fetched by the start-up's "contacts" task; null: none.
        std::function<std::unique_ptr<OfficialContactService>()> officialContact;
        // Makes the profile tab's sources when the tab is first opened; null: a stand-in tab.
        std::function<ProfileController::Sources()> profile;
        // The controller's account, progress and row sources; null: none (nothing is loaded).
        std::function<HomePageController::Dependencies()> home;
        // The root bar's navigation sound; null: none.
        std::function<std::unique_ptr<NavigationSoundService>()> navigationSound;
        // Where opens go; null: the window's navigator.
        std::function<std::unique_ptr<Destinations>(QWidget *page)> destinations;
        // Gives the process's reading reminders, started and bound with support and shown on the profile tab;
        // null: none.
        std::function<ReadingReminderService &()> readingReminders;
        // The discovery view's store, interest log, day's reasons, openers' steps, report and Downloads saver;
        // null: a view that keeps nothing, without report or screenshot.
        std::function<HomeDiscoverySources()> discovery;
        // Makes the profile tab's page (the application's shell gives the profile screen); null: a stand-in tab.
        std::function<ProfileTab(ProfileTabInputs inputs)> profileTab;
        // Makes the real pieces the AI tab's stand-in shows above its line (the dubbing tile); null: none.
        std::function<QWidget *(QWidget *parent)> aiTabPieces;
        // Makes and starts the media tab's songs screen (the application's shell gives it); null: a stand-in tab.
        std::function<QWidget *(SongsTabInputs inputs)> songsTab;
        // Makes the voice notes shown on the AI tab above its stand-in line; null: the bare stand-in.
        std::function<QWidget *(QWidget *parent)> aiVoiceNotes;
        // Makes and starts the AI tab's hub around the pieces and voice notes (the application's shell gives it);
        // null: the stand-in tab with them.
        std::function<QWidget *(AiHubTabInputs inputs)> aiHubTab;
    };

    explicit HomePage(Clock &clock, Services services = {}, QWidget *parent = nullptr);
    ~HomePage() override;

    // Null when the page has no update services.
    HomeUpdateController *updates() const { return m_updates; }
    // The card while it is shown, else null.
    UpdateNotification *updateCard() const { return m_card; }
    HomeRootNavigationBar *navigationBar() const { return m_bar; }
    HomePageController &controller() const { return *m_controller; }
    // Null until the profile tab has been opened.
    QWidget *profileTab() const { return m_profile; }
    // The tab's screen; null until its first visit.
    QWidget *tabScreen(HomeRootTab tab) const;
    const QVariantAnimation &tabAnimation() const { return m_tabAnimation; }
    HomeDiscoveryView *discoveryView() const { return m_discovery; }
    HomeDiscoveryActions &discoveryActions() const { return *m_discoveryActions; }
    HomeNetworkIssueReport &networkReport() const { return *m_networkReport; }
    // Null without a Downloads saver.
    HomeScreenshotExport *screenshotExport() const { return m_screenshot; }
    // Saves the whole home content as one picture and says how it went.
    QCoro::Task<> saveHomeScreenshot();
    // Sends the slow-network card's report and says whether it went out.
    QCoro::Task<> reportChinaIssue();
    // The tab stack's horizontal offset from its resting place now.
    int tabSlideOffset() const { return m_slideOffset; }

    // The tab-change handler the bar calls.
    void selectTab(HomeRootTab tab);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    HomePageController::Dependencies controllerDependencies(Services &services);
    void showTab(HomeRootTab tab);
    QWidget *makeTabScreen(HomeRootTab tab);
    void replaceAiHubIfKeyChanged();
    void showState();
    void showUpdateState();
    void placeOverlays();
    void applyTabAnimation(qreal progress);
    void applyScript();
    bool isUpdateForced() const;
    QCoro::Task<> nextFrameEnd();
    void buildDiscovery(HomeDiscoverySources sources, HomePageController::Work continueLoad);
    HomeNetworkIssueReport::Facts networkFacts() const;
    void showDiscoveryState();
    void showHomeExportSnackBar(const QString &message, bool isError);
    void noteUserScroll();

    DisplaySettingsFollower m_display {this, [this] { applyScript(); }};
    Clock &m_clock;
    std::function<ProfileController::Sources()> m_profileSources;
    std::function<ReadingReminderService &()> m_readingReminders;
    std::optional<SupportScreenContext> m_support;
    std::unique_ptr<Destinations> m_destinations;
    std::unique_ptr<OfficialContactService> m_officialContact;
    std::unique_ptr<HomePageController> m_controller;
    QWidget *m_stackArea;
    QStackedWidget *m_tabs;
    QGraphicsOpacityEffect *m_fade;
    HomeRootNavigationBar *m_bar;
    QWidget *m_editorButton;
    QWidget *m_scriptToggle;
    std::function<ProfileTab(ProfileTabInputs inputs)> m_makeProfileTab;
    std::function<QWidget *(QWidget *parent)> m_makeAiTabPieces;
    std::function<QWidget *(SongsTabInputs inputs)> m_makeSongsTab;
    std::function<QWidget *(QWidget *parent)> m_makeAiVoiceNotes;
    std::function<QWidget *(AiHubTabInputs inputs)> m_makeAiHubTab;
    QWidget *m_profile = nullptr;
    std::function<void()> m_startProfile;
    QWidget *m_content;
    QWidget *m_scrim;
    HomeUpdateController *m_updates = nullptr;
    QPointer<UpdateNotification> m_card;
    // Which tabs have their screen; the others hold an empty place.
    std::array<bool, 4> m_made {true, false, false, false};
    QString m_aiHubKey;
    QVariantAnimation m_tabAnimation;
    int m_slideOffset = 0;
    std::vector<std::shared_ptr<OneShotSignal>> m_frameWaiters;
    std::unique_ptr<HomeDiscoveryActions> m_discoveryActions;
    HomeNetworkIssueReport *m_networkReport = nullptr;
    HomeScreenshotExport *m_screenshot = nullptr;
    HomeDiscoveryView *m_discovery = nullptr;
    ClockTimer m_scrollSettle;
};
