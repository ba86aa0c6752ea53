#pragma once

#include "app/models/account/user_model.h"

#include <QTime>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QLabel;
class QPushButton;
class ReadingReminderService;

// The profile's card for reading reminders: a switch that turns them on and off, the reminder time (learned or
// chosen) with buttons to choose another or go back to the learned one, and a note. It holds no reminder state:
// it binds its user to the service, shows what the service publishes and sends every change to it, blocking its
// controls while a change runs.
class ReadingReminderPanel : public QWidget {
    Q_OBJECT
public:
    // Offers a time starting at `initial`: the chosen one, or none when dismissed.
    using TimePicker = std::function<QCoro::Task<std::optional<QTime>>(QWidget *context, QTime initial)>;

    ReadingReminderPanel(ReadingReminderService &service, UserModel user, QWidget *parent = nullptr);

    // Another user object: bound to the service after the current turn.
    void setUser(UserModel user);
    const UserModel &user() const { return m_user; }
    void setTimePicker(TimePicker picker) { m_picker = std::move(picker); }
    bool isBusy() const { return m_busy; }
    // Shows the controls as a running change does, for the gallery's picture.
    void setBusyForPicture(bool busy)
    {
        m_busy = busy;
        showState();
    }

    // The picker's label text: "07:30".
    static QString formatMinute(int minute);

protected:
    bool event(QEvent *event) override;

private:
    void scheduleBind();
    void applyColors();
    void showState();
    void switchToggled(bool on);
    QCoro::Task<> change(std::function<QCoro::Task<>()> action);
    QCoro::Task<> enableReminders();
    QCoro::Task<> pickTime();

    ReadingReminderService &m_service;
    UserModel m_user;
    TimePicker m_picker;
    bool m_busy = false;
    QAbstractButton *m_switch;
    QLabel *m_subtitle;
    QLabel *m_time;
    QPushButton *m_changeTime;
    QPushButton *m_automatic;
    QLabel *m_note;
};
