#pragma once

#include "app/models/account/user_model.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class SupportNotificationService;

// The profile's entry to support: for a user, a row that opens their chat with the managers; for an
// administrator, a row that opens the inbox of every user's messages, and under it, until notifications are
// enabled, a button that enables them. The row ends in the unread count, or a chevron when nothing is unread.
// It follows the support service and rebuilds whenever the service reports a change.
class SupportContactPanel : public QWidget {
    Q_OBJECT
public:
    struct Status {
        qint64 unreadCount = 0;
        bool notificationsEnabled = false;
    };

    // onOpen: opens the inbox for an administrator, else the user's own chat.
    SupportContactPanel(
        UserModel user, SupportNotificationService &service, std::function<void()> onOpen, QWidget *parent = nullptr);
    // A panel with a fixed status (the gallery's pictures).
    SupportContactPanel(UserModel user, Status status, QWidget *parent = nullptr);

    bool isAdmin() const { return m_user.isAdmin(); }
    void setOpen(std::function<void()> onOpen) { m_onOpen = std::move(onOpen); }
    void open();

private:
    void rebuild();
    QCoro::Task<> enableNotifications();

    UserModel m_user;
    QPointer<SupportNotificationService> m_service;
    std::function<void()> m_onOpen;
    Status m_status;
    QPointer<QWidget> m_content;
};
