#pragma once

#include "app/platform/files/url_opener.h"

#include <QList>
#include <QUrlQuery>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// A browser for sign-in tests: it keeps the address it was asked to open and, on a thread of its own, follows
// the redirects a script builds from that address to the loopback redirect address it names, one connection
// each, reading every answer to the end (blocking sockets, so runTask waits for it rather than moving the clock).
class FollowingBrowser final : public UrlOpener {
public:
    // The redirect targets ("/path?query") to request, built from the authorization address's query.
    using Script = std::function<QList<QByteArray>(const QUrlQuery &authorization)>;

    explicit FollowingBrowser(Script script = nullptr);
    ~FollowingBrowser() override;

    bool open(const QUrl &address) override;

    bool busy() const { return m_busy; }
    QList<QUrl> opened() const;
    // The status code of each answer, 0 where the connection failed.
    QList<int> statuses() const;
    // Waits for the thread (it ends by itself once its requests are answered).
    void join();

    // True when something accepts connections on the loopback port.
    static bool isListening(int port);

private:
    Script m_script;
    std::thread m_thread;
    std::atomic<bool> m_busy {false};
    mutable std::mutex m_mutex;
    QList<QUrl> m_opened;
    QList<int> m_statuses;
};
