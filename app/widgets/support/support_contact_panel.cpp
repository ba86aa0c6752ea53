/*
 * Shows a pressable support row and, for administrators without notifications, a button to turn
 * them on. The service's changed signal leads to rebuild(), which copies the unread count and
 * notification flag into m_status, throws the old widgets away and builds new ones from it.
 * Pressing the row runs the caller's callback; the button runs a coroutine that reports its
 * outcome in a snack bar. Since children are replaced on each change, no pointer to one may be
 * kept across a rebuild.
 */
#include "app/widgets/support/support_contact_panel.h"

#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/support/support_notification_service.h"
#include "app/services/support/support_texts.h"
#include "app/theme/material_icons.h"
#include "app/theme/theme_role.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/support/support_avatar.h"
#include "app/widgets/support/support_unread_badge.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Connects before the first rebuild() and lets that call read the current status, so the caller
// need not pass one.
SupportContactPanel::SupportContactPanel(
    UserModel user, SupportNotificationService &service, std::function<void()> onOpen, QWidget *parent)
    : QWidget(parent)
    , m_user(std::move(user))
    , m_service(&service)
    , m_onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("support-contact-panel"));
    connect(&service, &SupportNotificationService::changed, this, &SupportContactPanel::rebuild);
    rebuild();
}

// Leaves m_service null, so rebuild() keeps the given status and the enable button, if drawn, does
// nothing.
SupportContactPanel::SupportContactPanel(UserModel user, Status status, QWidget *parent)
    : QWidget(parent)
    , m_user(std::move(user))
    , m_status(status)
{
    setObjectName(QStringLiteral("support-contact-panel"));
    rebuild();
}

void SupportContactPanel::open()
{
    if (m_onOpen)
        m_onOpen();
}

// Tears down and recreates the whole content. The wording and object names depend on the role in
// m_user, which was taken at construction.
void SupportContactPanel::rebuild()
{
    if (m_service)
        m_status = {m_service->summary().unreadCount, m_service->notificationsEnabled()};
    const bool admin = isAdmin();
    // A widget can hold only one layout, so the old one must go before a new one is installed
    // below. Deleting a layout does not delete the widgets in it, hence the separate delete of the
    // content. On the first run both pointers are null, which delete accepts.
    delete layout();
    delete m_content;

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Goes through open(), which reads m_onOpen at the press, so a callback given later by
    // setOpen() works without a rebuild.
    auto *row = new Pressable([this] { open(); }, content);
    row->setObjectName(admin ? QStringLiteral("admin-support-inbox") : QStringLiteral("profile-support-contact"));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(12, 10, 12, 10);
    rowLayout->setSpacing(14);
    rowLayout->addWidget(new SupportAvatar(48, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(row);
    title->setObjectName(QStringLiteral("support-contact-title"));
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    ScriptTexts::setText(title, admin ? SupportTexts::inboxTitle : SupportTexts::contactTitle);
    auto *subtitle = new QLabel(row);
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("color: #8A94A6;"));
    ScriptTexts::setText(subtitle, admin ? SupportTexts::inboxSubtitle : SupportTexts::contactSubtitle);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    rowLayout->addLayout(texts, 1);
    // Zero and negative counts give the chevron. A count of 1 gives a badge with "1", and 120
    // gives one with "99+".
    if (m_status.unreadCount < 1) {
        auto *chevron = new MaterialIcon(MaterialIcons::chevronRight, 22, QColor(0xFF9AA3B2), row);
        chevron->setObjectName(QStringLiteral("support-contact-chevron"));
        rowLayout->addWidget(chevron);
    } else {
        auto *badge = new SupportUnreadBadge(m_status.unreadCount, row);
        badge->setObjectName(QStringLiteral("support-contact-badge"));
        rowLayout->addWidget(badge, 0, Qt::AlignVCenter);
    }
    column->addWidget(row);
    if (admin && !m_status.notificationsEnabled) {
        auto *enable = new QPushButton(content);
        enable->setObjectName(QStringLiteral("support-enable-notifications"));
        setThemeRole(enable, ThemeRole::TextButton);
        enable->setIcon(AuthIcons::glyphIcon(MaterialIcons::notificationsActive, QColor(0xFF2F654B)));
        ScriptTexts::setText(enable, SupportTexts::enableNotificationsAction);
        connect(
            enable, &QPushButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(enableNotifications()); });
        column->addWidget(enable, 0, Qt::AlignLeading);
    }
    AppPanel::Options options;
    options.padding = QMargins(4, 6, 4, 6);
    options.border = qMakePair(QColor(0xFFD5E3DA), 1.0);
    auto *panel = new AppPanel(content, options);
    // Remembered so that the next rebuild() can delete it; the QPointer turns null if the panel is
    // destroyed some other way.
    m_content = panel;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    ScriptTexts::refresh(panel);
}

// Waits for the service's answer and shows the sentence it returns. The coroutine does not keep
// this panel alive, though its own locals survive the wait.
QCoro::Task<> SupportContactPanel::enableNotifications()
{
    if (!m_service)
        co_return;
    // The panel may be destroyed during the wait, so this guard is tested afterwards, before
    // anything of the panel is used.
    QPointer self = this;
    QCoro::Task<QString> enabling = m_service->enableNotifications();
    const QString sentence = co_await std::move(enabling);
    if (self)
        showInfoSnackBar(this, sentence);
}
