#pragma once

#include "app/controllers/support/admin_support_inbox_controller.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The administrators' inbox: every user's support thread as a card, newest activity first, with its unread count
// or a chevron; a tap opens that thread in the support chat and the first page loads again when it closes.
class AdminSupportInboxScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdminSupportInboxScreen(SupportScreenContext context, QWidget *parent = nullptr);
    ~AdminSupportInboxScreen() override;

    AdminSupportInboxController &controller() { return *m_controller; }
    // Loads nothing (the gallery shows fixed states).
    void setStartsOnShow(bool starts) { m_startsOnShow = starts; }
    // Opens the thread of the card, as a tap does.
    void openThread(const SupportThread &thread);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showState();
    QWidget *threadCard(const SupportThread &thread);
    bool isCurrentPage() const;
    QCoro::Task<> openChat(SupportThread thread);

    SupportScreenContext m_context;
    AdminSupportInboxController *m_controller;
    QStackedLayout *m_body;
    QWidget *m_loading;
    QWidget *m_content;
    QScrollArea *m_list;
    QPointer<QWidget> m_column;
    bool m_started = false;
    bool m_startsOnShow = true;
};
