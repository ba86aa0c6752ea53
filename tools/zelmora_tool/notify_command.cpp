// zelmora-tool notify: shows a desktop notification through the program's own notification layer.
#include "app/platform/desktop/dbus_local_notifications.h"
#include "app/platform/system/system_clock.h"
#include "tool_command.h"

#include <QDBusConnection>
#include <QEventLoop>
#include <cstdio>

namespace {

// The identifier of the tool's notification: apart from the program's support (714062) and reminder ones.
constexpr int kToolNotificationId = 1;

QCoro::Task<> showAndStop(
    DbusLocalNotifications &notifications, QString title, QString body, int &status, QEventLoop &loop)
{
    try {
        QCoro::Task<bool> asking = notifications.requestPermission();
        if (!co_await std::move(asking)) {
            std::fputs("notify: no notification service is on the session bus\n", stderr);
            status = 1;
        } else {
            QCoro::Task<> showing = notifications.show(kToolNotificationId, title, body, QString());
            co_await std::move(showing);
            std::puts("notify: shown");
            status = 0;
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "notify: %s\n", error.what());
        status = 1;
    }
    loop.quit();
}

int runNotify(const std::vector<std::string> &args)
{
    if (args.size() != 2) {
        std::fputs("notify: give TITLE and BODY\n", stderr);
        return 2;
    }
    SystemClock clock;
    DbusLocalNotifications notifications(QDBusConnection::sessionBus(), clock);
    int status = -1; // set when the task ends
    QEventLoop loop;
    QCoro::Task<> showing
        = showAndStop(notifications, QString::fromStdString(args[0]), QString::fromStdString(args[1]), status, loop);
    if (status < 0)
        loop.exec(); // the bus answers through the event loop
    return status;
}

const ToolCommand notifyCommand("notify", "notify TITLE BODY",
    "Shows a desktop notification through the program's notification layer, or says that no notification service "
    "is on the session bus.",
    {}, runNotify);

} // namespace
