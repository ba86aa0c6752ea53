/*
 * Shows the reader's profile as a column of cards and runs what their buttons start. The
 * controller holds the data and announces changes; rebuild then makes a full set of cards from its
 * state and lets the column decide which of them to put in place. Actions are coroutines that open
 * a page, sheet or dialog, wait, and often ask the controller to sync afterwards. The page can be
 * destroyed during such a wait, so code that runs later checks a guarded pointer before touching
 * it. Nothing is loaded until start is called.
 */
#include "app/screens/profile/profile_screen.h"

#include "app/controllers/navigation/destinations.h"
#include "app/controllers/profile/profile_ai_texts.h"
#include "app/services/account/profile_texts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/theme/display_settings.h"
#include "app/theme/material_icons.h"
#include "app/theme/theme_role.h"
#include "app/utils/async/clock.h"
#include "app/utils/errors/user_error.h"
#include "app/widgets/books/book_thumbnail.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/confirm_dialog.h"
#include "app/widgets/kit/discovery_backdrop.h"
#include "app/widgets/kit/draggable_bottom_sheet.h"
#include "app/widgets/kit/gradient_button.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/kit/pull_to_refresh.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/profile/profile_activity_card.h"
#include "app/widgets/profile/profile_ai_generation_card.h"
#include "app/widgets/profile/profile_ai_quota_card.h"
#include "app/widgets/profile/profile_card_parts.h"
#include "app/widgets/profile/profile_collection_sheet.h"
#include "app/widgets/profile/profile_column.h"
#include "app/widgets/profile/profile_header_card.h"
#include "app/widgets/profile/profile_media_card.h"
#include "app/widgets/profile/profile_menu_row.h"
#include "app/widgets/profile/profile_percentile_gauge.h"
#include "app/widgets/progress/reading_reminder_panel.h"
#include "app/widgets/support/support_contact_panel.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb kGreen = 0xFF2F654B;
constexpr QRgb kRed = 0xFFD32F2F;
// The column's end clears the floating tab bar.
constexpr int kBottomInset = 120;

enum class AccountPage { SignIn, Registration };

// The sign-in or registration page, opened through the destinations of the page that asks.
ProfileScreen::AccountPageOpener accountPageOpener(Clock &clock, AccountPage page)
{
    // The captures are read before the first wait, while the callable is sure to exist. The
    // destinations object is a local of the coroutine, so it stays alive until the opened page has
    // given its answer.
    return [&clock, page](QWidget *context) -> QCoro::Task<std::optional<bool>> {
        const std::unique_ptr<Destinations> destinations = Destinations::on(context, clock);
        QCoro::Task<std::optional<bool>> opening
            = page == AccountPage::SignIn ? destinations->openSignIn() : destinations->openRegistration();
        co_return co_await std::move(opening);
    };
}

} // namespace

// Builds the fixed frame once: a backdrop around a stack that holds the loading ring and the
// pull-to-refresh area with the card column. Later changes replace cards inside the column and
// switch the stack, but leave this frame alone.
ProfileScreen::ProfileScreen(Clock &clock, ProfileController::Sources sources, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_accountPages {accountPageOpener(clock, AccountPage::SignIn),
          accountPageOpener(clock, AccountPage::Registration)}
    , m_controller(new ProfileController(clock, std::move(sources), this))
{
    setObjectName(u"profile-screen"_s);
    auto *page = new QWidget;
    m_stack = new QStackedLayout(page);
    m_loading = new QWidget(page);
    auto *loadingLayout = new QVBoxLayout(m_loading);
    auto *ring = new BusyRing(QColor(kGreen), 3, m_loading);
    ring->setObjectName(u"profile-loading"_s);
    ring->setFixedSize(36, 36);
    loadingLayout->addWidget(ring, 0, Qt::AlignCenter);
    m_scroll = new QScrollArea(page);
    m_scroll->setObjectName(u"profile-scroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    m_column = new ProfileColumn(QMargins(16, 16, 16, kBottomInset), 16);
    m_column->setObjectName(u"profile-column"_s);
    m_scroll->setWidget(m_column);
    m_pull = new PullToRefresh(
        m_scroll, [this] { return pullToRefresh(); }, PullToRefresh::Edge::Top, page);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_pull);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppBackdrop(page, this));
    // With this connection any change in the controller leads to a full rebuild, so the methods
    // that change data have no need to update cards themselves.
    connect(m_controller, &ProfileController::changed, this, &ProfileScreen::rebuild);
    connect(&m_controller->ai(), &ProfileAiGeneration::noticeRaised, this, &ProfileScreen::showAiNotice);
    // The application object outlives this page. Giving the page as context makes Qt drop the
    // connection when the page is destroyed.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_controller->resumed();
    });
    // Gives the stack its first state from the controller as it is now, before start has been
    // called.
    rebuild();
}

ProfileScreen::~ProfileScreen() = default;

void ProfileScreen::showEvent(QShowEvent *event)
{
    // The cards stay from one sync to the next, so they follow the reader's script on their own.
    ScriptTexts::refresh(m_column);
    // The settings are looked up on show because they are found from the widget's surroundings. If
    // none are found the connection stays unset and the next show tries again; once it is made,
    // later shows do not add a second one.
    if (!m_scriptFollowed) {
        if (DisplaySettings *settings = DisplaySettings::find(this))
            m_scriptFollowed
                = connect(settings, &DisplaySettings::changed, this, [this] { ScriptTexts::refresh(m_column); });
    }
    QWidget::showEvent(event);
}

void ProfileScreen::start()
{
    m_controller->start();
}

// May be called after the first build: the rebuild puts the support panel where the hidden place
// stood, provided that the reader is signed in.
void ProfileScreen::setSupport(SupportScreenContext support)
{
    m_support = std::move(support);
    rebuild();
}

void ProfileScreen::rebuild()
{
    // Refreshes come every few seconds: while a picker or dialog is open the column stays as it is, so a choice in
    // progress, its result and the keyboard focus are not lost; the column is built again once it has closed.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        // One hook is enough however many changes arrive: three changes during one open dialog
        // still lead to a single rebuild when it is gone.
        if (!m_rebuildWaiting) {
            m_rebuildWaiting = true;
            connect(modal, &QObject::destroyed, this, [this] {
                // The flag is cleared before the call, because another modal widget may be active
                // by then. The new call must be able to hook on to that one, or the waiting
                // rebuild would be lost.
                m_rebuildWaiting = false;
                rebuild();
            });
        }
        return;
    }
    // The column is not touched while loading; it is just hidden behind the ring.
    if (m_controller->isLoading()) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    // The sync comes every 12 s: each card is made afresh and takes its place only when it shows something new, so
    // the column, its scroll place and the keyboard focus stay.
    QList<ProfileColumn::Card> cards {{u"header"_s, buildHeader()}};
    // The string in each card is its key in the column, so it has to stay the same from one
    // rebuild to the next and be unique within the list. A signed-in reader gets the same ten keys
    // each time, with hidden places for sections that have nothing to show; a signed-out one gets
    // header, login and version.
    if (m_controller->isSignedIn()) {
        cards << ProfileColumn::Card {
            u"support"_s, m_support ? buildSupportPanel() : sectionPlace("profile-support-place")};
        cards << ProfileColumn::Card {u"reminders"_s, buildReminderPlace()};
        cards << ProfileColumn::Card {u"stats"_s, buildStatsSection()};
        cards << ProfileColumn::Card {u"media"_s, buildMediaSection()};
        cards << ProfileColumn::Card {u"activity"_s, buildReaderActivitySection()};
        cards << ProfileColumn::Card {u"quota"_s, buildAiQuotaSection()};
        cards << ProfileColumn::Card {u"ai"_s, buildAiArticlesSection()};
        cards << ProfileColumn::Card {u"menu"_s, buildMenuSection()};
    } else {
        cards << ProfileColumn::Card {u"login"_s, buildLoginPrompt()};
    }
    cards << ProfileColumn::Card {u"version"_s, buildAppVersionCard()};
    for (QWidget *made : m_column->place(cards))
        ScriptTexts::refresh(made);
    // The switch comes after the cards are placed, so leaving the ring reveals a finished column.
    m_stack->setCurrentWidget(m_pull);
}

// Null is accepted and takes the reminder panel away, since buildReminderPlace then returns a
// hidden place.
void ProfileScreen::setReadingReminders(ReadingReminderService *service)
{
    m_reminders = service;
    rebuild();
}

// Unlike the other builders, this one may return a widget that is already in the column. The panel
// can have work in progress, so it is reused for as long as the reader's id stays the same.
QWidget *ProfileScreen::buildReminderPlace()
{
    const std::optional<UserModel> &user = m_controller->user();
    if (!m_reminders || !user || !user->id || user->id->isEmpty()) {
        // The column takes the previous reader's panel away, out of every lookup.
        m_reminderPanel.clear();
        return sectionPlace("profile-reminder-place");
    }
    // The same reader's panel moves into the new column, with a time picker or a change it may have running.
    if (m_reminderPanel && m_reminderPanel->user().id == user->id) {
        // The id is equal but other details of the user may have changed, so the kept panel is
        // given the current ones.
        m_reminderPanel->setUser(*user);
        return m_reminderPanel;
    }
    // Reached on the first build and when another reader has signed in. The member now follows the
    // new panel, so the next rebuild compares ids with this one.
    m_reminderPanel = new ReadingReminderPanel(*m_reminders, *user);
    return m_reminderPanel;
}

// Stands in for a section that cannot be shown at the moment, which keeps its key and its position
// in the column. The name is read as Latin-1, so it must stay within that set.
QWidget *ProfileScreen::sectionPlace(const char *name)
{
    auto *place = new QWidget;
    place->setObjectName(QString::fromLatin1(name));
    // Hidden, so it takes no gap, until its section fills it.
    place->hide();
    return place;
}

QWidget *ProfileScreen::buildHeader()
{
    // An unknown version goes in as an empty string. Of the update the header learns just whether
    // there is one; the version card shows which.
    return new ProfileHeaderCard(m_controller->user(),
        m_controller->isVersionKnown() ? m_controller->versionLabel() : QString(),
        m_controller->updateInfo().has_value());
}

// Builds the three counters from one table, so name, icon, count, loading state and press action
// of a counter stay together. Adding a row adds a counter, and its divider follows by itself.
QWidget *ProfileScreen::buildStatsSection()
{
    using namespace ProfileCardParts;
    auto *content = new QWidget;
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QPointer self = this;
    // The table lives only until this method returns. Each Pressable is therefore given a
    // std::function of its own, not a reference into the table.
    const struct {
        const char *name;
        char16_t icon;
        qint64 count;
        bool loading;
        QString label;
        std::function<void()> action;
    } cells[] = {
        {"profile-stat-reading", MaterialIcons::menuBook, m_controller->localStats().downloadedBooks.size(),
            m_controller->isReadingStatLoading(), ProfileTexts::readingNow,
            [self] {
                if (self)
                    GlobalErrorHandler::startGuarded(self->openReadingBookshelf());
            }},
        {"profile-stat-likes", MaterialIcons::favoriteBorder, m_controller->effectiveLikedCount(),
            m_controller->isLikedStatLoading(), ProfileTexts::likes,
            [self] {
                // The flag picks the collection: false opens the liked articles, true the saved
                // books and articles.
                if (self)
                    GlobalErrorHandler::startGuarded(self->openCollection(false));
            }},
        {"profile-stat-saved", MaterialIcons::bookmarkBorder, m_controller->effectiveSavedCount(),
            m_controller->isSavedStatLoading(), ProfileTexts::saved,
            [self] {
                if (self)
                    GlobalErrorHandler::startGuarded(self->openCollection(true));
            }},
    };
    bool first = true;
    for (const auto &cell : cells) {
        // Dividers go before each cell but the first, so three cells get two of them.
        if (!first) {
            auto *divider = new QWidget(content);
            divider->setFixedSize(1, 40);
            divider->setAttribute(Qt::WA_StyledBackground);
            divider->setStyleSheet(u"background: #E5E7EB;"_s);
            layout->addWidget(divider, 0, Qt::AlignVCenter);
        }
        first = false;
        // A "--" counter takes no presses.
        auto *column = new Pressable(cell.loading ? std::function<void()>() : cell.action, content);
        column->setObjectName(QString::fromLatin1(cell.name));
        auto *box = new QVBoxLayout(column);
        box->setContentsMargins(4, 4, 4, 4);
        box->setSpacing(4);
        // The constant is written with its namespace because this file has a kGreen too. With the
        // using directive above, the bare name would be ambiguous.
        box->addWidget(
            new MaterialIcon(cell.icon, 28, QColor::fromRgba(ProfileCardParts::kGreen)), 0, Qt::AlignHCenter);
        auto *value = text(cell.loading ? ProfileTexts::statLoading : QString::number(cell.count), 15, true);
        value->setObjectName(QString::fromLatin1(cell.name) + u"-value"_s);
        value->setAlignment(Qt::AlignCenter);
        box->addWidget(value);
        auto *label = text(cell.label, 9, false, kGrey);
        label->setAlignment(Qt::AlignCenter);
        box->addWidget(label);
        // Equal stretch gives the counters equal widths, whatever the length of their numbers or
        // labels.
        layout->addWidget(column, 1);
    }
    return whiteCard(content, u"profile-stats"_s);
}

QWidget *ProfileScreen::buildMediaSection()
{
    QPointer self = this;
    const ProfileLocalStats &local = m_controller->localStats();
    // The entry is taken by value and moved into the task. Opening it involves waits, and a sync
    // may replace the controller's list meanwhile, so a reference into that list could not be
    // relied on.
    return new ProfileMediaCard(local.continueEntries, local.mediaSummary, [self](MediaProgressEntry entry) {
        if (self)
            GlobalErrorHandler::startGuarded(self->openContinueMediaEntry(std::move(entry)));
    });
}

// Gathers the figures into one plain structure, so the card works from a snapshot of the
// controller and a single reading of the clock.
QWidget *ProfileScreen::buildReaderActivitySection()
{
    ProfileActivityCard::Figures figures;
    figures.percentile = m_controller->readerPercentile();
    figures.leaderboard = m_controller->leaderboard();
    figures.likedCount = m_controller->effectiveLikedCount();
    figures.savedCount = m_controller->effectiveSavedCount();
    figures.readCount = m_controller->activityReadCount();
    figures.snapshot = m_controller->localStats().snapshot;
    figures.nowUtcMicros = m_clock.nowUtcMicros();
    QPointer self = this;
    auto *card = new ProfileActivityCard(m_clock, figures, m_gaugeShown, [self](QString articleId) {
        // A blank article id is ignored here, before any page is opened. The true asks for a
        // remote sync after reading, as the remote side also has a part in the figures shown.
        if (self && !articleId.trimmed().isEmpty())
            GlobalErrorHandler::startGuarded(self->openArticleReader(articleId, true));
    });
    // Each rebuild makes a new card, so the gauge's target is remembered here and handed to the
    // next one. If this card aims at 0.6, the next is created with 0.6 as the fraction already
    // shown.
    m_gaugeShown = card->gauge()->targetFraction();
    return card;
}

QWidget *ProfileScreen::buildAiQuotaSection()
{
    const std::optional<ProfileOverview> &overview = m_controller->overview();
    // One of the two figures is enough for the card. The hidden place is used when there is no
    // overview yet or when neither figure is set.
    if (!overview || (!overview->deepSeekLimit && !overview->deepSeekRemaining))
        return sectionPlace("profile-quota-place");
    return new ProfileAiQuotaCard(overview->deepSeekLimit, overview->deepSeekRemaining);
}

QWidget *ProfileScreen::buildAiArticlesSection()
{
    if (!m_controller->canUseAiArticleGeneration())
        return sectionPlace("profile-ai-place");
    // The card gets the controller's own generation object, the same one whose notices the
    // constructor connects to showAiNotice.
    return new ProfileAiGenerationCard(m_controller->ai());
}

QWidget *ProfileScreen::buildLoginPrompt()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new MaterialIcon(MaterialIcons::login, 56, QColor(kGreen), content), 0, Qt::AlignHCenter);
    auto *title = ScriptTexts::label(content, ProfileTexts::loginPromptTitle, 1.2, true);
    title->setAlignment(Qt::AlignCenter);
    auto *text = ScriptTexts::label(content, ProfileTexts::loginPromptText);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addWidget(text);
    // The label is made without a parent because it is handed to the button on the next lines as
    // its content.
    auto *loginText = ScriptTexts::label(nullptr, ProfileTexts::login, 1.0, true);
    loginText->setAlignment(Qt::AlignCenter);
    auto *login
        = new GradientButton([this] { GlobalErrorHandler::startGuarded(navigateToLogin()); }, loginText, 50, content);
    login->setObjectName(u"profile-login"_s);
    layout->addWidget(login);
    auto *registration = new QPushButton(content);
    registration->setObjectName(u"profile-register"_s);
    registration->setMinimumHeight(48);
    setThemeRole(registration, ThemeRole::OutlinedButton);
    ScriptTexts::setText(registration, ProfileTexts::registration);
    connect(registration, &QPushButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(navigateToRegistration()); });
    layout->addWidget(registration);
    auto *panel = new AppPanel(content);
    panel->setObjectName(u"profile-login-prompt"_s);
    return panel;
}

// Builds the menu from a table whose order is the order on screen. The two red rows, deleting the
// account and logging out, come last and both ask for confirmation in their handlers.
QWidget *ProfileScreen::buildMenuSection()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Five of the actions start a coroutine and so wrap it in the guard here. The settings row
    // calls a plain method that does its own guarding.
    const struct {
        const char *name;
        char16_t icon;
        QString title;
        QString subtitle;
        QRgb color;
        std::function<void()> action;
    } rows[] = {
        {"profile-menu-purchased", MaterialIcons::shoppingBag, ProfileTexts::purchasedTitle,
            ProfileTexts::purchasedSubtitle, kGreen,
            [this] { GlobalErrorHandler::startGuarded(openPurchasedCourses()); }},
        {"profile-menu-saved", MaterialIcons::bookmark, ProfileTexts::savedTitle, ProfileTexts::savedSubtitle, kGreen,
            [this] { GlobalErrorHandler::startGuarded(openCollection(true)); }},
        {"profile-menu-liked", MaterialIcons::favorite, ProfileTexts::likedTitle, ProfileTexts::likedSubtitle, kGreen,
            [this] { GlobalErrorHandler::startGuarded(openCollection(false)); }},
        {"profile-menu-settings", MaterialIcons::settings, ProfileTexts::settingsTitle, ProfileTexts::settingsSubtitle,
            kGreen, [this] { openSettingsDialog(); }},
        {"profile-menu-delete", MaterialIcons::deleteForever, ProfileTexts::deleteTitle, ProfileTexts::deleteSubtitle,
            kRed, [this] { GlobalErrorHandler::startGuarded(handleDeleteAccount()); }},
        {"profile-menu-logout", MaterialIcons::logout, ProfileTexts::logoutTitle, ProfileTexts::logoutSubtitle, kRed,
            [this] { GlobalErrorHandler::startGuarded(handleLogout()); }},
    };
    bool first = true;
    for (const auto &row : rows) {
        // Six rows get five dividers, since the first has none above it.
        if (!first) {
            auto *divider = new QWidget(content);
            divider->setFixedHeight(1);
            divider->setAttribute(Qt::WA_StyledBackground);
            divider->setStyleSheet(u"background: rgba(150, 160, 175, 60); margin-left: 70px;"_s);
            layout->addWidget(divider);
        }
        first = false;
        auto *item = new ProfileMenuRow(row.icon, row.title, row.subtitle, QColor(row.color), row.action, content);
        item->setObjectName(QString::fromLatin1(row.name));
        layout->addWidget(item);
    }
    AppPanel::Options options;
    options.padding = QMargins(4, 8, 4, 8);
    auto *panel = new AppPanel(content, options);
    panel->setObjectName(u"profile-menu"_s);
    return panel;
}

QWidget *ProfileScreen::buildAppVersionCard()
{
    const std::optional<UpdateInfo> &update = m_controller->updateInfo();
    auto *content = new QWidget;
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(update ? new MaterialIcon(MaterialIcons::systemUpdate, 30, QColor(kGreen), content)
                             : new MaterialIcon(MaterialIcons::verified, 30, QColor(0xFF388E3C), content));
    auto *texts = new QVBoxLayout;
    auto *title = ScriptTexts::label(content, ProfileTexts::appVersionPrefix + m_controller->versionLabel(), 1.0, true);
    title->setObjectName(u"profile-version-title"_s);
    // A running check wins over a known update. With update 2.4.0 known and a new check under way,
    // the subtitle says that it is checking while the chip below still reads "v2.4.0".
    const QString subtitleText = m_controller->isCheckingUpdate() ? ProfileTexts::versionChecking
        : update ? ProfileTexts::versionAvailablePrefix + update->version
                 : ProfileTexts::versionCurrent;
    auto *subtitle = ScriptTexts::label(content, subtitleText, 0.9);
    subtitle->setObjectName(u"profile-version-subtitle"_s);
    subtitle->setStyleSheet(u"color: #8A94A6;"_s);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    auto *chip
        = ScriptTexts::label(content, update ? u"v"_s + update->version : ProfileTexts::versionCurrentChip, 0.85, true);
    chip->setObjectName(u"profile-version-chip"_s);
    // The chip keeps to one line, so a narrow window wraps the title and subtitle beside it
    // instead.
    chip->setWordWrap(false);
    chip->setStyleSheet(
        u"color: #2F654B; background: rgba(47, 101, 75, 30); border-radius: 10px; padding: 4px 10px;"_s);
    layout->addWidget(chip);
    auto *panel = new AppPanel(content);
    panel->setObjectName(u"profile-version-card"_s);
    return panel;
}

QWidget *ProfileScreen::buildSupportPanel()
{
    QPointer self = this;
    // Both the user and the support context are dereferenced here without a check. That rests on
    // rebuild, which calls this method for a signed-in reader and only once setSupport has
    // supplied a context.
    return new SupportContactPanel(*m_controller->user(), *m_support->notifications, [self] {
        if (self)
            GlobalErrorHandler::startGuarded(self->openSupport());
    });
}

QCoro::Task<> ProfileScreen::openSupport()
{
    // This is the one opening on the page that passes the support context along; the others make
    // do with the widget and the clock.
    const std::unique_ptr<Destinations> destinations = Destinations::on(this, m_clock, m_support);
    QCoro::Task<> opening = destinations->openSupport(std::nullopt);
    co_await std::move(opening);
}

QCoro::Task<> ProfileScreen::navigateToLogin()
{
    return afterAccountPage(m_accountPages.signIn);
}

QCoro::Task<> ProfileScreen::navigateToRegistration()
{
    return afterAccountPage(m_accountPages.registration);
}

// Shared by sign-in and registration. The opener is taken by value, so the coroutine owns the
// callable for the whole wait and does not depend on the member it was copied from.
QCoro::Task<> ProfileScreen::afterAccountPage(AccountPageOpener opener)
{
    QPointer self = this;
    QCoro::Task<std::optional<bool>> opening = opener(this);
    const std::optional<bool> signedIn = co_await std::move(opening);
    // The answer has three forms: true, false and none, the last when the page gave no result.
    // None counts as false, so the user data is loaded again just after a true answer.
    if (self && signedIn.value_or(false)) {
        QCoro::Task<> loading = m_controller->loadUserData();
        co_await std::move(loading);
    }
}

QCoro::Task<> ProfileScreen::openPurchasedCourses()
{
    QPointer self = this;
    const std::unique_ptr<Destinations> destinations = Destinations::on(this, m_clock);
    QCoro::Task<> opening = destinations->openMyCourses();
    co_await std::move(opening);
    // The reader may have signed out while the courses were open, so the state is asked again. The
    // sync is started without being waited for, as nothing in this method depends on its result.
    if (self && m_controller->isSignedIn())
        GlobalErrorHandler::startGuarded(m_controller->syncUserStats(true));
}

// Refreshes the local data, then shows either a sheet with the collection or a short message when
// there is nothing in it. The sheet's buttons lead back to this page's methods, and removals
// report their outcome through a done callback.
QCoro::Task<> ProfileScreen::openCollection(bool saved)
{
    QPointer self = this;
    // During the first sync the collections are still being read: the sheet waits for them, never says "empty".
    QCoro::Task<> syncing = m_controller->refreshLocalStats();
    co_await std::move(syncing);
    if (!self)
        co_return;
    // Taken after the wait on purpose: the refresh has just updated these lists, and a reference
    // held across it might show the earlier state.
    const ProfileLocalStats &local = m_controller->localStats();
    // The saved sheet holds books and articles together, so it counts as empty when both lists
    // are. No books and one saved article still opens it. The liked sheet looks at articles alone.
    const bool empty
        = saved ? local.downloadedBooks.isEmpty() && local.savedArticles.isEmpty() : local.likedArticles.isEmpty();
    if (empty) {
        showInfoSnackBar(this, saved ? ProfileTexts::savedEmpty : ProfileTexts::likedEmpty);
        co_return;
    }
    ProfileCollectionSheet::Actions actions;
    actions.removeLiked = [self](LikedArticleEntry entry, std::function<void(bool)> done) {
        if (self)
            GlobalErrorHandler::startGuarded(self->removeArticle(std::move(entry), std::move(done)));
    };
    actions.removeSaved = [self](SavedArticleEntry entry, std::function<void(bool)> done) {
        if (self)
            GlobalErrorHandler::startGuarded(self->removeArticle(std::move(entry), std::move(done)));
    };
    // A cover needs nothing but the clock, so this action captures the clock and not the page. The
    // clock has to outlive the sheet.
    actions.makeCover = [&clock = m_clock](const BookModel &book) -> QWidget * {
        return new BookThumbnail(book, QSize(68, 96), clock);
    };
    actions.removeBook = [self](BookModel book, std::function<void(bool)> done) {
        if (self)
            GlobalErrorHandler::startGuarded(self->confirmRemoveDownloadedBook(std::move(book), std::move(done)));
    };
    // The sheet closes before the reader opens.
    auto shown = std::make_shared<QPointer<DraggableBottomSheet>>();
    // The actions are made before the sheet, which takes them in its content. They share a slot
    // that is filled once the sheet exists, and the slot turns null when the sheet is destroyed.
    actions.openArticle = [self, shown](QString articleId) {
        // Checked before the dismissal, so a press on an entry with a blank id leaves the sheet
        // open.
        if (articleId.trimmed().isEmpty())
            return;
        if (*shown)
            (*shown)->dismiss();
        if (self)
            GlobalErrorHandler::startGuarded(self->openArticleReader(articleId));
    };
    actions.openBook = [self, shown](BookModel book) {
        if (*shown)
            (*shown)->dismiss();
        if (self)
            GlobalErrorHandler::startGuarded(self->openDownloadedReadingBook(std::move(book)));
    };
    auto *content = saved ? new ProfileCollectionSheet(
                        ProfileSavedSheetModel(local.downloadedBooks, local.savedArticles), std::move(actions))
                          : new ProfileCollectionSheet(local.likedArticles, std::move(actions));
    // The sheet is given the top-level window and not this page, so it can still be there when the
    // page is gone. This is why its actions check the guarded pointer first.
    auto *sheet = new DraggableBottomSheet(window(), content);
    *shown = sheet;
    // The sheet lies outside the column, so the script refreshes done for the column do not reach
    // it.
    ScriptTexts::refresh(sheet);
    // Sent only when a sheet has been made; an empty collection has returned earlier without the
    // signal.
    emit collectionRequested(saved);
}

QCoro::Task<> ProfileScreen::openArticleReader(QString articleId, bool withRemote)
{
    QPointer self = this;
    const std::unique_ptr<Destinations> destinations = Destinations::on(this, m_clock);
    // Spaces around the id are cut here, so callers may pass it as they received it.
    QCoro::Task<> reading = destinations->openArticleById(articleId.trimmed());
    co_await std::move(reading);
    if (!self)
        co_return;
    // Reading can change the counters, so they are synced once the opening task has finished. The
    // activity card and the AI notice ask for the remote part as well.
    QCoro::Task<> syncing = m_controller->syncUserStats(withRemote);
    co_await std::move(syncing);
}

QCoro::Task<> ProfileScreen::openReadingBookshelf()
{
    QPointer self = this;
    QCoro::Task<> syncing = m_controller->syncUserStats(false);
    co_await std::move(syncing);
    if (!self)
        co_return;
    // A copy and not a reference, so the list stays as it is while the sheet is being put
    // together.
    const QList<BookModel> books = m_controller->localStats().downloadedBooks;
    // The counter that was pressed may be older than the sync above, so a shelf that showed one
    // book can turn out to be empty here.
    if (books.isEmpty()) {
        showInfoSnackBar(this, ProfileTexts::noReadingBooks, std::nullopt, std::chrono::seconds(4));
        co_return;
    }
    auto shown = std::make_shared<QPointer<DraggableBottomSheet>>();
    ProfileCollectionSheet::Actions actions;
    // Only the book actions are filled in, because this sheet is given no articles.
    actions.removeBook = [self](BookModel book, std::function<void(bool)> done) {
        if (self)
            GlobalErrorHandler::startGuarded(self->confirmRemoveDownloadedBook(std::move(book), std::move(done)));
    };
    actions.openBook = [self, shown](BookModel book) {
        if (*shown)
            (*shown)->dismiss();
        if (self)
            GlobalErrorHandler::startGuarded(self->openDownloadedReadingBook(std::move(book)));
    };
    auto *sheet = new DraggableBottomSheet(window(), new ProfileCollectionSheet(books, std::move(actions)));
    *shown = sheet;
    ScriptTexts::refresh(sheet);
    emit readingBookshelfOpened();
}

// Takes the reader back to a started lesson. The controller works out where the entry leads; this
// method opens the lesson player or else the course page, and syncs the local stats afterwards.
QCoro::Task<> ProfileScreen::openContinueMediaEntry(MediaProgressEntry entry)
{
    QPointer self = this;
    try {
        QCoro::Task<std::optional<ProfileMediaDestination>> resolving = m_controller->resolveContinueEntry(entry);
        const std::optional<ProfileMediaDestination> destination = co_await std::move(resolving);
        // An entry that leads nowhere ends here without a message.
        if (!self || !destination)
            co_return;
        const std::unique_ptr<Destinations> destinations = Destinations::on(this, m_clock);
        const Course &course = destination->course;
        // The player needs something to play, so a destination that names the player but has an
        // empty list falls through to the course page. The first() below relies on this check.
        if (destination->screen == ProfileMediaDestination::Screen::LessonPlayer && !destination->playable.isEmpty()) {
            LessonPlayerOpening lesson;
            const qsizetype index = destination->position.value_or(0);
            // A position outside the list falls back to the first item. With three items, position
            // 1 gives the second, while position 7 or no position at all gives the first.
            lesson.content = destination->playable.value(index, destination->playable.first());
            lesson.courseTitle = course.title;
            lesson.courseId = course.courseId;
            lesson.contents = destination->playable;
            lesson.initialIndex = destination->position;
            // The course's cover is used when it has no thumbnail.
            lesson.thumbnailUrl = course.thumbnailUrl ? course.thumbnailUrl : course.coverUrl;
            lesson.course = course;
            QCoro::Task<> playing = destinations->openLessonPlayer(std::move(lesson));
            co_await std::move(playing);
        } else {
            QCoro::Task<> showing = destinations->openCourseDetail(course.courseId, course);
            co_await std::move(showing);
        }
        if (!self)
            co_return;
        QCoro::Task<> syncing = m_controller->syncUserStats(false);
        co_await std::move(syncing);
    } catch (const UserError &error) {
        // A UserError carries a message meant for the reader, so it is shown here. Other
        // exceptions leave this coroutine for whoever started it.
        if (self)
            showErrorSnackBar(this, error.message());
    }
}

QCoro::Task<> ProfileScreen::pullToRefresh()
{
    // Both start before either is waited for.
    QCoro::Task<> user = m_controller->loadUserData();
    QCoro::Task<> version = m_controller->loadAppVersionInfo(true);
    // QCoro tasks begin running when they are called, so waiting for them in turn costs no more
    // than the slower one: loads of 2 s and 3 s take about 3 s, not 5. The pull ends when both are
    // done.
    co_await std::move(user);
    co_await std::move(version);
}

// Turns a notice from the article generation into a snack bar: the tone picks icon and colour, the
// action adds a button. Without a host around this page there is nowhere to show it and the notice
// is dropped.
void ProfileScreen::showAiNotice(const ProfileAiNotice &notice)
{
    SnackBarHost *host = SnackBarHost::of(this);
    if (!host)
        return;
    SnackBarContent content;
    content.message = notice.text;
    switch (notice.tone) {
    case ProfileAiNotice::Tone::Success:
        content.icon = SnackBarContent::Icon::CheckCircle;
        content.background = QColor(0xFF388E3C);
        break;
    case ProfileAiNotice::Tone::Failure:
        content.icon = SnackBarContent::Icon::ErrorOutline;
        content.background = QColor(0xFFD32F2F);
        break;
    case ProfileAiNotice::Tone::Warning:
        content.icon = SnackBarContent::Icon::InfoOutline;
        content.background = QColor(0xFFEF6C00);
        break;
    }
    QPointer self = this;
    // Copied because the notice is a reference that need not outlive this call, while the button
    // may be pressed much later. The action decides what the text is: an article id or a link.
    const QString target = notice.target;
    if (notice.action == ProfileAiNotice::Action::OpenArticle) {
        content.action
            = SnackBarAction {ProfileAiTexts::open, [self, target] {
                                  if (self)
                                      GlobalErrorHandler::startGuarded(self->openArticleReader(target, true));
                              }};
    } else if (notice.action == ProfileAiNotice::Action::CopyLink) {
        content.action = SnackBarAction {
            ProfileAiTexts::link, [self, target] {
                // Copying does not need the page, so it works even when the page is gone. Just the
                // confirmation is skipped then.
                QGuiApplication::clipboard()->setText(target);
                if (self)
                    showInfoSnackBar(self, ProfileAiTexts::linkCopied, std::nullopt, std::chrono::seconds(4));
            }};
    }
    // A notice with an action waits for it; the others close after the usual time.
    if (!content.action)
        content.duration = std::chrono::seconds(4);
    host->enqueue(std::move(content));
}

QCoro::Task<> ProfileScreen::openDownloadedReadingBook(BookModel book)
{
    QPointer self = this;
    // Through the download page, which opens the reader at once for content already on disk.
    const std::unique_ptr<Destinations> destinations = Destinations::on(this, m_clock);
    // The book is moved into the opening, so it must not be read after this line.
    QCoro::Task<> reading = destinations->openBookDownload(std::move(book));
    co_await std::move(reading);
    if (!self)
        co_return;
    QCoro::Task<> syncing = m_controller->syncUserStats(false);
    co_await std::move(syncing);
}

// One body serves liked and saved articles, which differ in entry type, controller call and
// message. The caller's done gets the outcome on success and after a UserError alike, so the sheet
// can settle the row.
template<typename Entry>
QCoro::Task<> ProfileScreen::removeArticle(Entry entry, std::function<void(bool)> done)
{
    QPointer self = this;
    constexpr bool liked = std::is_same_v<Entry, LikedArticleEntry>;
    // Kept for the message, since the entry itself is moved into the controller call below.
    const QString title = entry.articleTitle;
    try {
        QCoro::Task<bool> removing;
        // The choice has to be made at compile time: each controller method takes its own entry
        // type, and an ordinary if would have to compile both calls for both types.
        if constexpr (liked)
            removing = m_controller->removeLikedArticle(std::move(entry));
        else
            removing = m_controller->removeSavedArticle(std::move(entry));
        const bool removed = co_await std::move(removing);
        if (removed && self)
            showInfoSnackBar(this, u"«"_s + title + (liked ? ProfileTexts::likedRemoved : ProfileTexts::savedRemoved));
        // Outside the page check on purpose. The sheet belongs to the window and waits for this
        // answer even if the page has been destroyed.
        done(removed);
    } catch (const UserError &error) {
        if (self)
            showErrorSnackBar(this, error.message());
        done(false);
    }
}

// Asks first, deletes after a yes and reports through done whether the book is gone. A refusal, a
// vanished page and a UserError all report false, so the sheet keeps the book.
QCoro::Task<> ProfileScreen::confirmRemoveDownloadedBook(BookModel book, std::function<void(bool)> done)
{
    QPointer self = this;
    QCoro::Task<bool> asking = showConfirmDialog(this,
        {ProfileTexts::bookDeleteTitle, u"«"_s + book.title + ProfileTexts::bookDeleteQuestion, ProfileTexts::cancel,
            ProfileTexts::bookDeleteButton});
    // The answer is waited for before the page is checked, because the page may disappear while
    // the dialog is open. Swapping the two tests would check too early.
    if (!co_await std::move(asking) || !self) {
        done(false);
        co_return;
    }
    const QString title = book.title;
    try {
        QCoro::Task<bool> deleting = m_controller->deleteDownloadedBook(std::move(book));
        const bool deleted = co_await std::move(deleting);
        if (deleted && self)
            showInfoSnackBar(this, u"«"_s + title + ProfileTexts::bookRemoved);
        done(deleted);
    } catch (const UserError &error) {
        if (self)
            showErrorSnackBar(this, error.message());
        done(false);
    }
}

void ProfileScreen::openSettingsDialog()
{
    // No sync follows the settings, so nothing here touches the page once the task has been
    // started.
    GlobalErrorHandler::startGuarded(
        Destinations::openFrom(this, m_clock, [](Destinations &destinations) { return destinations.openSettings(); }));
}

QCoro::Task<> ProfileScreen::handleLogout()
{
    QPointer self = this;
    QCoro::Task<bool> asking = showConfirmDialog(this,
        {ProfileTexts::logoutTitle, ProfileTexts::logoutConfirm, ProfileTexts::cancel, ProfileTexts::logoutTitle});
    // Either a refusal or a page destroyed during the question stops here, before the controller
    // is reached through the page.
    if (!co_await std::move(asking) || !self)
        co_return;
    QCoro::Task<> leaving = m_controller->logout();
    co_await std::move(leaving);
    // Logging out involves waiting too, so the page is checked once more before the message is
    // shown on it.
    if (self)
        showInfoSnackBar(this, ProfileTexts::loggedOut);
}

// Asks for confirmation, announces that the deletion is running, then replaces the wait with a
// message of success or failure. Nothing is sent to the controller before a yes.
QCoro::Task<> ProfileScreen::handleDeleteAccount()
{
    QPointer self = this;
    QCoro::Task<bool> asking = showConfirmDialog(this,
        {ProfileTexts::deleteTitle, ProfileTexts::deleteConfirm, ProfileTexts::cancel,
            ProfileTexts::deleteConfirmButton});
    if (!co_await std::move(asking) || !self)
        co_return;
    // Snack bars wait in a queue, so the current one is dismissed to let the progress message
    // appear without delay.
    if (SnackBarHost *host = SnackBarHost::of(this))
        host->dismissCurrent();
    showInfoSnackBar(this, ProfileTexts::deleting);
    try {
        QCoro::Task<> deleting = m_controller->deleteAccount();
        co_await std::move(deleting);
        if (self)
            showInfoSnackBar(this, ProfileTexts::deleted);
    } catch (const std::exception &error) {
        // The catch is wider here than in the other actions: any standard exception is turned into
        // a text by the controller, so a failed deletion does not pass without a message while the
        // page exists.
        if (self)
            showErrorSnackBar(this, ProfileController::deletionFailureText(error));
    }
}
