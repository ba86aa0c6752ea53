/*
 * Prepares a session for user u1 in which the back end reports no unread support messages, and
 * builds the notification service on top of it. The static writers produce JSON in the shape of
 * messages and threads, ready to be routed as answers. A screen gets the same clock and
 * notification service through context(), and waitUntil() moves that clock forward while the
 * screen's work proceeds.
 */
#pragma once

#include "app/controllers/support/support_screen_context.h"
#include "app/models/account/user_model.h"
#include "app/platform/desktop/unavailable_push_messaging.h"
#include "app/services/support/support_message_service.h"
#include "app/services/support/support_notification_service.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/fake_local_notifications.h"

#include <QDateTime>
#include <functional>

// A signed-in session over the back-end stand-in with the support follower and a support screen context over
// them, and writers of the support answers the screens read.
class SupportStandIn : public AccountStandIn {
public:
    static inline const QString kMessagesPath = QStringLiteral("/api/support/messages");
    static inline const QString kReadPath = QStringLiteral("/api/support/read");
    static inline const QString kThreadsPath = QStringLiteral("/api/support/admin/threads");

    SupportStandIn()
    {
        storeTokens(token({{"sub", "u1"}}));
        // Routed before the service below is made, so a summary request finds its answer from the
        // start.
        backEnd.route("GET", QStringLiteral("/api/support/summary"), StandInAnswer::json(R"({"unreadCount":0})"));
        notifications = std::make_unique<SupportNotificationService>(
            SupportNotificationService::Dependencies {session.clock, userService(), newMessages(), localNotifications,
                std::make_unique<UnavailablePushMessaging>(), session.preferences});
    }

    // Each call makes a separate service owned by the caller; what they share is the session's
    // preferences and tokens underneath.
    std::unique_ptr<SupportMessageService> newMessages()
    {
        return std::make_unique<SupportMessageService>(
            SupportMessageService::Context {session.userContext().routing, {session.preferences, &session.tokens}},
            userService(), transport());
    }

    SupportScreenContext context()
    {
        return {&session.clock, notifications.get(), [this] { return newMessages(); }};
    }

    static UserModel user(const QString &id, bool admin = false)
    {
        UserModel model;
        model.id = id;
        model.username = QStringLiteral("asel");
        if (admin)
            model.roles = {QStringLiteral("Admin")};
        return model;
    }

    // The request identifier follows from the id, so distinct ids never share one: message(7)
    // carries "c7".
    static ordered_json message(qint64 id, bool adminReply = false, const std::string &text = "Сәлем",
        const std::string &createdAtUtc = "2025-03-03T04:05:00Z")
    {
        return {{"id", id}, {"clientRequestId", "c" + std::to_string(id)}, {"senderName", "Асель"},
            {"isAdminReply", adminReply}, {"text", text}, {"createdAtUtc", createdAtUtc}};
    }
    // count messages with identifiers first, first + 1, ...
    static StandInAnswer messagePage(qint64 first, int count)
    {
        ordered_json page = ordered_json::array();
        for (int at = 0; at < count; ++at)
            page.push_back(message(first + at));
        return StandInAnswer::json(QByteArray::fromStdString(page.dump()));
    }
    // The display name is built from the owner too, which lets a test tell rows apart by their
    // text.
    static ordered_json thread(const std::string &owner, qint64 lastMessageId, qint64 unread = 0)
    {
        return {{"ownerId", owner}, {"displayName", "Пайдаланушы " + owner}, {"unreadCount", unread},
            {"lastMessageId", lastMessageId}, {"lastMessageText", "Сұрақ"},
            {"lastMessageAtUtc", "2025-03-03T04:05:00Z"}};
    }
    // count threads of owners "t<id>" whose last messages are first, first - 1, ...
    static StandInAnswer threadPage(qint64 first, int count)
    {
        // Identifiers fall as the list goes on, newest first: threadPage(5, 2) lists t5 with last
        // message 5, then t4 with last message 4.
        ordered_json page = ordered_json::array();
        for (int at = 0; at < count; ++at)
            page.push_back(thread("t" + std::to_string(first - at), first - at));
        return StandInAnswer::json(QByteArray::fromStdString(page.dump()));
    }

    // Runs the fake clock in small steps until the condition holds.
    bool waitUntil(const std::function<bool()> &done)
    {
        // At most 400 steps of 10 ms, so four seconds on the fake clock. The condition is tested
        // before each step, and one that already holds costs no time.
        for (int step = 0; step < 400 && !done(); ++step)
            run(session.clock.delay(std::chrono::milliseconds(10)));
        // Asked once more so that a condition met by the very last step still counts; it must
        // therefore bear being called again after it held.
        return done();
    }

    // Initialised before the constructor body hands it to the service, and kept here so a test can
    // look at the same object the service uses.
    std::shared_ptr<FakeLocalNotifications> localNotifications = std::make_shared<FakeLocalNotifications>();
    std::unique_ptr<SupportNotificationService> notifications;
};
