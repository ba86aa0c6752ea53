/*
 * Shows the list of support threads, with a ring while the controller loads, and opens a thread's
 * chat when its card is pressed. The controller holds the state; each change runs showState(),
 * which either switches to the ring or builds a new column of cards and puts it in the scroll
 * area. The first show starts the controller, once. Pressing a card goes through openThread() to
 * openChat(), which waits for the chat to end and then loads the list again, so the unread badges
 * are renewed.
 */
#include "app/screens/support/admin_support_inbox_screen.h"

#include "app/controllers/navigation/destinations.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/startup/window_lifecycle_watcher.h"
#include "app/services/support/support_texts.h"
#include "app/theme/material_icons.h"
#include "app/theme/theme_role.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/page_standing.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/kit/pull_to_refresh.h"
#include "app/widgets/support/support_avatar.h"
#include "app/widgets/support/support_unread_badge.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb kInboxGreen = 0xFF2F654B;

} // namespace

// The context is needed twice: m_context keeps a copy for opening chats, and the controller takes
// the parameter by move. Members are initialised in the order of their declaration, so m_context
// has to be declared ahead of m_controller, or it would copy a moved-from value.
AdminSupportInboxScreen::AdminSupportInboxScreen(SupportScreenContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_controller(new AdminSupportInboxController(std::move(context), this))
{
    setObjectName(u"admin-support-inbox-screen"_s);
    auto *bar = new QWidget;
    bar->setObjectName(u"support-inbox-app-bar"_s);
    setThemeRole(bar, ThemeRole::AppBar);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 8, 8, 8);
    auto *back = new QToolButton(bar);
    back->setObjectName(u"support-inbox-back"_s);
    back->setAutoRaise(true);
    back->setIcon(AuthIcons::glyphIcon(MaterialIcons::arrowBack, QColor(kInboxGreen), 22));
    connect(back, &QToolButton::clicked, this, [this] { Navigator::closePage(this); });
    barLayout->addWidget(back);
    auto *title = ScriptTexts::label(bar, SupportTexts::inboxTitle, 1.1, true);
    title->setObjectName(u"support-inbox-title"_s);
    barLayout->addWidget(title, 1);
    auto *refresh = new QToolButton(bar);
    refresh->setObjectName(u"support-inbox-refresh"_s);
    refresh->setAutoRaise(true);
    refresh->setToolTip(SupportTexts::inboxRefresh);
    refresh->setIcon(AuthIcons::glyphIcon(MaterialIcons::refresh, QColor(kInboxGreen), 22));
    connect(refresh, &QToolButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(m_controller->load()); });
    barLayout->addWidget(refresh);

    m_loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(m_loading);
    auto *ring = new BusyRing(QColor(kInboxGreen), 3, m_loading);
    ring->setObjectName(u"support-inbox-loading"_s);
    ring->setFixedSize(36, 36);
    loadingLayout->addWidget(ring, 0, Qt::AlignCenter);
    m_list = new QScrollArea;
    m_list->setObjectName(u"support-inbox-list"_s);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    // Returns the load's task to the pull gesture instead of starting it guarded, as the refresh
    // button does. The stack holds this wrapper, so showState() has to switch to m_content and not
    // to m_list.
    m_content = new PullToRefresh(m_list, [this] { return m_controller->load(); });
    auto *pages = new QWidget;
    m_body = new QStackedLayout(pages);
    m_body->addWidget(m_loading);
    m_body->addWidget(m_content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(pages, 1);
    // Gives the controller a way to ask whether this page is on top; the answer is worked out at
    // each call, not stored.
    m_controller->setIsCurrent([this] { return isCurrentPage(); });
    connect(m_controller, &AdminSupportInboxController::changed, this, &AdminSupportInboxScreen::showState);
    showState();
}

AdminSupportInboxScreen::~AdminSupportInboxScreen() = default;

// Builds the column anew from the state on each change instead of updating cards in place. While
// loading it only switches to the ring and leaves the previous column in the scroll area.
void AdminSupportInboxScreen::showState()
{
    const AdminSupportInboxController::State &state = m_controller->state();
    if (state.loading) {
        m_body->setCurrentWidget(m_loading);
        return;
    }
    // Read before the column is replaced and put back afterwards, so a reload does not throw the
    // reader to the top. setValue() clamps to the bar's range, so a shorter list simply ends at
    // its last position.
    const int scrolled = m_list->verticalScrollBar()->value();
    auto *column = new QWidget;
    column->setObjectName(u"support-inbox-column"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(10);
    if (state.errorText) {
        auto *error = ScriptTexts::label(column, *state.errorText, 0.9);
        error->setObjectName(u"support-inbox-error"_s);
        error->setStyleSheet(u"color: #D32F2F;"_s);
        layout->addWidget(error);
    }
    for (const SupportThread &thread : state.threads)
        layout->addWidget(threadCard(thread));
    // The empty notice needs three things: no threads, nothing more to fetch and no error. After a
    // failed first load only the error label is shown, rather than a claim that the inbox is
    // empty.
    if (state.hasMore) {
        auto *older = new QPushButton(column);
        older->setObjectName(u"support-inbox-older"_s);
        setThemeRole(older, ThemeRole::TextButton);
        ScriptTexts::setText(older, SupportTexts::olderMessages);
        connect(
            older, &QPushButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(m_controller->load(true)); });
        layout->addWidget(older, 0, Qt::AlignHCenter);
    } else if (state.threads.isEmpty() && !state.errorText) {
        auto *empty = ScriptTexts::label(column, SupportTexts::inboxEmpty);
        empty->setObjectName(u"support-inbox-empty"_s);
        empty->setAlignment(Qt::AlignCenter);
        layout->addSpacing(40);
        layout->addWidget(empty);
    }
    layout->addStretch();
    // Pointers to the old column's cards and labels are invalid from here on.
    m_list->setWidget(column); // deletes the previous column
    m_column = column;
    ScriptTexts::refresh(column);
    m_list->verticalScrollBar()->setValue(scrolled);
    m_body->setCurrentWidget(m_content);
}

QWidget *AdminSupportInboxScreen::threadCard(const SupportThread &thread)
{
    // The card keeps its own copy of the thread, so a press does not depend on the controller's
    // list, which may have changed since the card was built.
    auto *card = new Pressable([this, thread] { openThread(thread); });
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new SupportAvatar(44, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = ScriptTexts::label(card, thread.displayName, 1.0, true);
    name->setObjectName(u"support-thread-name"_s);
    name->setWordWrap(false);
    // The height limit below follows the label's font: a line spacing of 18 gives 2 * 18 + 2 = 38
    // pixels.
    auto *last = ScriptTexts::label(card, thread.lastMessageText, 0.9);
    last->setObjectName(u"support-thread-last"_s);
    // At most two lines.
    last->setMaximumHeight(2 * last->fontMetrics().lineSpacing() + 2);
    last->setStyleSheet(u"color: #6B7788;"_s);
    // An explicit minimum overrides the label's own size hint, so a long unbroken word cannot
    // force the card wider than the list.
    last->setMinimumWidth(1);
    texts->addWidget(name);
    texts->addWidget(last);
    layout->addLayout(texts, 1);
    // The badge takes the chevron's place, so a card shows one or the other: a count of 0 gives
    // the chevron, 1 or more the badge.
    if (thread.unreadCount >= 1) {
        auto *badge = new SupportUnreadBadge(thread.unreadCount, card);
        badge->setObjectName(u"support-thread-badge"_s);
        layout->addWidget(badge, 0, Qt::AlignVCenter);
    } else {
        auto *chevron = new MaterialIcon(MaterialIcons::chevronRight, 22, QColor(0xFF9AA3B2), card);
        chevron->setObjectName(u"support-thread-chevron"_s);
        layout->addWidget(chevron);
    }
    AppPanel::Options options;
    options.padding = QMargins(14, 12, 14, 12);
    options.radius = 18;
    auto *panel = new AppPanel(card, options);
    panel->setObjectName(u"support-thread-"_s + thread.ownerId);
    return panel;
}

void AdminSupportInboxScreen::openThread(const SupportThread &thread)
{
    GlobalErrorHandler::startGuarded(openChat(thread));
}

// Takes the thread by value, because the caller's reference points into the card, and a list
// rebuild while the chat is open deletes that card.
QCoro::Task<> AdminSupportInboxScreen::openChat(SupportThread thread)
{
    // The page may be closed during the chat, so the reload at the end happens only if the screen
    // still exists. The destinations object lives in the coroutine's frame and so stays alive
    // until the chat has ended.
    QPointer self = this;
    const std::unique_ptr<Destinations> destinations = Destinations::on(this, *m_context.clock, m_context);
    QCoro::Task<> chatting = destinations->openSupportThread(thread.ownerId, thread.displayName);
    co_await std::move(chatting);
    // The badge reflects what was just read.
    if (self)
        GlobalErrorHandler::startGuarded(m_controller->load());
}

// Show events come again whenever the page reappears, so m_started limits the start to the first
// one; with m_startsOnShow off, the controller is not started here. The watcher is looked up now
// rather than in the constructor, when the screen may not yet have its place in a window, and is
// connected before start(). Without a watcher the inbox still starts.
void AdminSupportInboxScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started || !m_startsOnShow)
        return;
    m_started = true;
    if (WindowLifecycleWatcher *watcher = pageStanding::lifecycleWatcherAbove(this))
        connect(watcher, &WindowLifecycleWatcher::stateChanged, m_controller,
            &AdminSupportInboxController::lifecycleChanged);
    m_controller->start();
}

bool AdminSupportInboxScreen::isCurrentPage() const
{
    return pageStanding::isTopPage(this);
}
