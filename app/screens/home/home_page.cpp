#include "app/screens/home/home_page.h"

#include "app/controllers/profile/profile_sources.h"
#include "app/screens/home/home_search_opener.h"
#include "app/screens/profile/profile_screen.h"
#include "app/screens/support/support_entry.h"
#include "app/services/account/profile_texts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/home_search_texts.h"
#include "app/services/support/official_contact_service.h"
#include "app/services/support/support_notification_service.h"
#include "app/widgets/kit/glass_tab_bar.h"
#include "app/widgets/shell/first_frame_watcher.h"
#include "app/widgets/update/update_notification.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Where the update card lies over the page.
constexpr int kCardSideInset = 16;
constexpr int kCardBottomInset = 24;

} // namespace

HomePage::HomePage(Clock &clock, Services services, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_profileSources(services.profile ? std::move(services.profile) : &processProfileSources)
    , m_readingReminders(std::move(services.readingReminders))
    , m_tabs(new QStackedWidget(this))
    , m_tabBar(new GlassTabBar({ProfileTexts::homeTab, ProfileTexts::tabTitle}, this))
    , m_content(new QWidget(this))
    , m_scrim(new QWidget(this))
{
    setObjectName(QStringLiteral("homePage"));
    m_content->setObjectName(QStringLiteral("home-content"));
    auto *contentLayout = new QVBoxLayout(m_content);
    auto *title = new QLabel(QStringLiteral("Zelmora"), m_content);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSize(28);
    font.setBold(true);
    title->setFont(font);
    contentLayout->addWidget(title);
    // The unified search's opener, until the discovery view's search bar takes its place.
    auto *search = new QPushButton(HomeSearchTexts::openSearch, m_content);
    search->setObjectName(QStringLiteral("home-search"));
    connect(search, &QPushButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(openHomeSearch(this, m_clock)); });
    contentLayout->addWidget(search, 0, Qt::AlignHCenter);
    m_tabs->setObjectName(QStringLiteral("home-tabs"));
    m_tabs->addWidget(m_content);
    // The profile's place: the tab is built when first opened.
    m_tabs->addWidget(new QWidget(m_tabs));
    m_tabBar->setObjectName(QStringLiteral("home-tab-bar"));
    connect(m_tabBar, &GlassTabBar::currentChanged, this, &HomePage::showTab);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_tabBar);

    // Over the content while an update is forced: it darkens the page and takes every click meant for it.
    m_scrim->setObjectName(QStringLiteral("update-scrim"));
    m_scrim->setAttribute(Qt::WA_StyledBackground);
    m_scrim->setStyleSheet(QStringLiteral("#update-scrim { background: rgba(0, 0, 0, 115); }"));
    m_scrim->hide();

    if (services.support) {
        SupportNotificationService &support = services.support();
        GlobalErrorHandler::startGuarded(support.followCurrentAccount());
        // A tapped support notification opens its thread; requests held until now are delivered after the first
        // frame, when the page can push screens.
        m_support = SupportScreenContext::process(clock, support);
        m_supportOpens = support.openRequests().listen(
            [this](const std::optional<QString> &ownerId) { supportEntry::openRequested(this, *m_support, ownerId); });
        new FirstFrameWatcher(this, clock, [&support] {
            support.flushOpen();
            support.consumePendingReadingOpen();
        });
    }
    if (services.officialContact) {
        m_officialContact = services.officialContact();
        new FirstFrameWatcher(this, clock, [this] { GlobalErrorHandler::startGuarded(fetchOfficialContact()); });
    }

    if (!services.updates)
        return;
    if (services.desktopUpdate && !services.updates->launch) {
        services.updates->launch = [this, &clock, steps = *services.desktopUpdate](const UpdateInfo &info) {
            GlobalErrorHandler::startGuarded(DesktopUpdateLaunch::run(this, clock, info, steps));
        };
    }
    m_updates = new HomeUpdateController(std::move(*services.updates), this);
    connect(m_updates, &HomeUpdateController::changed, this, &HomePage::showUpdateState);
    new FirstFrameWatcher(this, clock, [this] { GlobalErrorHandler::startGuarded(m_updates->checkForUpdates()); });
}

HomePage::~HomePage()
{
    if (m_officialContact)
        m_officialContact->dispose();
}

QCoro::Task<> HomePage::fetchOfficialContact()
{
    // Fills and refreshes the stored copy; nothing on this page shows it yet.
    QCoro::Task<std::optional<OfficialContact>> fetching = m_officialContact->fetchContact();
    co_await std::move(fetching);
}

void HomePage::showTab(int index)
{
    if (index == 1 && !m_profile) {
        m_profile = new ProfileScreen(m_clock, m_profileSources(), m_tabs);
        QWidget *place = m_tabs->widget(1);
        m_tabs->insertWidget(1, m_profile);
        m_tabs->removeWidget(place);
        place->deleteLater();
        if (m_support)
            m_profile->setSupport(*m_support);
        if (m_readingReminders)
            m_profile->setReadingReminders(&m_readingReminders());
        m_profile->start();
    }
    m_tabs->setCurrentIndex(index);
    if (m_tabBar->currentIndex() != index)
        m_tabBar->setCurrentIndex(index);
}

void HomePage::showUpdateState()
{
    const std::optional<UpdateInfo> &info = m_updates->updateInfo();
    const bool shown = m_updates->showUpdateNotification() && info.has_value();
    if (m_card && (!shown || m_card->info() != *info)) {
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
    m_scrim->setVisible(m_updates->isUpdateForced());
    placeOverlays();
}

void HomePage::placeOverlays()
{
    m_scrim->setGeometry(rect());
    m_scrim->raise();
    if (!m_card)
        return;
    const int width = std::max(0, this->width() - 2 * kCardSideInset);
    const int height = std::min(m_card->heightForWidth(width), std::max(0, this->height() - kCardBottomInset));
    m_card->setGeometry(kCardSideInset, this->height() - kCardBottomInset - height, width, height);
    m_card->raise();
}

bool HomePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_card && event->type() == QEvent::LayoutRequest)
        placeOverlays();
    return QWidget::eventFilter(watched, event);
}

void HomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}
