#pragma once

#include "app/controllers/support/support_chat_controller.h"

#include <QPointer>
#include <QWidget>
#include <map>
#include <optional>
#include <qcoro/qcorotask.h>

class PullToRefresh;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

// One support conversation as a chat on the chat background: the user's own with the managers, or (given an
// owner) one user's thread for an administrator. The app bar holds the title and a bell that enables
// notifications; the body shows a spinner, the sign-in prompt, the load failure or the messages (newest at the
// bottom, pull at the bottom to refresh); an error line and the input row follow.
class SupportChatScreen : public QWidget {
    Q_OBJECT
public:
    SupportChatScreen(SupportScreenContext context, std::optional<QString> ownerId = std::nullopt,
        std::optional<QString> displayName = std::nullopt, QWidget *parent = nullptr);
    ~SupportChatScreen() override;

    SupportChatController &controller() { return *m_controller; }
    QScrollArea *messageList() const { return m_list; }
    // The bubble of a message while it is shown, else null.
    QWidget *bubble(qint64 messageId) const;
    // Loads nothing (the gallery shows fixed states).
    void setStartsOnShow(bool starts) { m_startsOnShow = starts; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildAppBar(const std::optional<QString> &displayName);
    QWidget *buildSignInPrompt();
    QWidget *buildInputRow();
    void showState();
    void showMessages();
    void updateHeader();
    void followLifecycle();
    bool isCurrentPage() const;
    std::optional<double> distanceFromNewest() const;
    QCoro::Task<> signIn();
    QCoro::Task<> enableNotifications();

    Clock *m_clock;
    SupportChatController *m_controller;
    QStackedLayout *m_body;
    QWidget *m_loading;
    QWidget *m_signIn;
    QWidget *m_failurePlace;
    QPointer<QWidget> m_failure;
    PullToRefresh *m_pull;
    QScrollArea *m_list;
    QVBoxLayout *m_listLayout;
    QWidget *m_header;
    QPushButton *m_older;
    QLabel *m_introduction;
    QWidget *m_errorLine;
    QLabel *m_errorText;
    QWidget *m_inputRow;
    QPlainTextEdit *m_input;
    QToolButton *m_send;
    QWidget *m_sendRing;
    struct Shown {
        SupportMessage message;
        QPointer<QWidget> widget;
    };
    std::map<qint64, Shown> m_bubbles;
    bool m_atNewest = true;
    bool m_started = false;
    bool m_startsOnShow = true;
};
