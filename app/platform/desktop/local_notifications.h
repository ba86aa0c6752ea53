#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

// The desktop's notifications, shown and cancelled by our own integer identifiers: showing an identifier again
// replaces its notification. One client serves the process (support messages and reading reminders); tests use a
// fake.
class LocalNotifications {
public:
    // The platform refused or could not be reached.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Given the tapped notification's payload.
    using TapHandler = std::function<void(std::optional<QString> payload)>;

    virtual ~LocalNotifications() = default;

    // Prepares the client without asking the user anything; taps reach onTap from then on.
    virtual QCoro::Task<> initialize(TapHandler onTap) = 0;
    // The payload of the notification that started the program, if one did.
    virtual QCoro::Task<std::optional<QString>> launchPayload() = 0;
    // Whether notifications can be shown (alerts, sounds and badges); false when the platform gives no answer.
    virtual QCoro::Task<bool> requestPermission() = 0;
    virtual QCoro::Task<> show(int id, QString title, QString body, QString payload) = 0;
    // Shows the notification at the UTC time.
    virtual QCoro::Task<> schedule(int id, QString title, QString body, QDateTime atUtc, QString payload) = 0;
    // Removes the notification, shown or scheduled; an unknown identifier is no error.
    virtual QCoro::Task<> cancel(int id) = 0;
};
