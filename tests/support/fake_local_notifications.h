#pragma once

#include "app/platform/desktop/local_notifications.h"

#include <QList>
#include <map>

// Local notifications in memory: what is shown, scheduled and cancelled, a permission answer the test sets, and
// taps the test makes.
class FakeLocalNotifications final : public LocalNotifications {
public:
    struct Shown {
        int id = 0;
        QString title;
        QString body;
        QString payload;
        std::optional<QDateTime> atUtc;
    };

    QCoro::Task<> initialize(TapHandler onTap) override;
    QCoro::Task<std::optional<QString>> launchPayload() override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<> show(int id, QString title, QString body, QString payload) override;
    QCoro::Task<> schedule(int id, QString title, QString body, QDateTime atUtc, QString payload) override;
    QCoro::Task<> cancel(int id) override;

    // Hands the payload to the tap handler, as a click on a notification would.
    void tap(std::optional<QString> payload);
    bool isShowing(int id) const { return current.contains(id); }

    bool permission = true;
    std::optional<QString> launch;
    int initializeCount = 0;
    // Every show and schedule in order, and what is on screen or scheduled now.
    QList<Shown> shown;
    std::map<int, Shown> current;
    QList<int> cancelled;

private:
    TapHandler m_onTap;
};
