#pragma once

#include "app/models/downloads/download_progress.h"
#include "app/models/downloads/download_result.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/downloads/download_client.h"
#include "app/services/server_access/routing_http_client.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <vector>

// What the download tests stand on: the back-end stand-in (also as cdn.zelmora.test), the session's services on
// a fake clock, download clients that reach the stand-in through the production chain (routing, account
// security), and an application-support folder of their own. Tests that need a body to arrive in exact pieces
// script the fake transport instead (scripted()).
struct DownloadHarness : SessionStandIn {
    static inline const QString kHost = QStringLiteral("api.zelmora.test");
    static inline const QString kOtherHost = QStringLiteral("cdn.zelmora.test");

    static ApiSettings settings(QStringList regionalHosts = {})
    {
        ApiSettings s;
        s.primaryBaseUrl = QStringLiteral("https://") + kHost;
        if (!regionalHosts.isEmpty()) {
            // The production primary with a regional twin: three read candidates.
            s.productionHost = kHost;
            s.regionalHttpsBaseUrl = QStringLiteral("https://") + regionalHosts.first();
            s.regionalHttpBaseUrl = QStringLiteral("http://") + regionalHosts.first();
        }
        return s;
    }

    explicit DownloadHarness(QStringList regionalHosts = {})
        : SessionStandIn(settings(regionalHosts))
        , standIn(QStringList {kHost, kOtherHost} + regionalHosts)
        , transport(std::make_unique<QtHttpClient>(standIn.clientOptions()))
    {
    }

    // Every request a download client makes, with the fake clock's time it was made at.
    class TimedTransport final : public HttpClient {
    public:
        explicit TimedTransport(DownloadHarness &harness)
            : m_harness(harness)
        {
        }
        QCoro::Task<HttpResponse> send(HttpRequest request) override
        {
            m_harness.requestTimes.push_back(m_harness.clock.nowUtcMs());
            return m_harness.target().send(std::move(request));
        }
        QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override
        {
            m_harness.requestTimes.push_back(m_harness.clock.nowUtcMs());
            return m_harness.target().open(std::move(request));
        }

    private:
        DownloadHarness &m_harness;
    };

    HttpClientFactory clients()
    {
        return [this]() -> std::unique_ptr<HttpClient> {
            return RoutingHttpClient::create(
                {api, region, deviceIds, clock}, std::make_unique<TimedTransport>(*this), {preferences, &tokens});
        };
    }

    // From now on requests go to the scripted transport.
    FakeHttpClient &scripted()
    {
        useScripted = true;
        return fake;
    }
    HttpClient &target() { return useScripted ? static_cast<HttpClient &>(fake) : *transport; }

    // From now on every connection is refused.
    void refuseConnections()
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const int port = closed.serverPort();
        closed.close();
        HttpClientOptions options = standIn.clientOptions();
        options.resolver = [port](const QString &, int) { return HostOverride {QStringLiteral("127.0.0.1"), port}; };
        transport = std::make_unique<QtHttpClient>(options);
    }

    template<typename T>
    T run(QCoro::Task<T> task)
    {
        RunTaskOptions options;
        options.outsideWorkPending = [this] { return transport->activeRequestCount() > 0; };
        return runTask(clock, std::move(task), options);
    }

    QString supportPath() const { return support.path(); }
    QString bookDir(const QString &bookId) const { return support.path() + QStringLiteral("/books/") + bookId; }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }
    // A PNG signature and padding: what the picture test accepts.
    static QByteArray pngBytes(qsizetype size = 120)
    {
        return QByteArray("\x89PNG\r\n\x1a\n").leftJustified(size, '\0');
    }
    static StandInAnswer picture(QByteArray bytes, QByteArray type = "image/png", int status = 200)
    {
        StandInAnswer answer;
        answer.status = status;
        answer.body = std::move(bytes);
        answer.headers.set("Content-Type", type);
        return answer;
    }

    // The names in a folder, hidden ones included.
    static QStringList entriesOf(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    BackendStandIn standIn;
    std::unique_ptr<QtHttpClient> transport;
    FakeHttpClient fake;
    bool useScripted = false;
    std::vector<qint64> requestTimes;
    QTemporaryDir support;
};

inline void PrintTo(const DownloadProgress &progress, std::ostream *out)
{
    *out << progress.toString().toStdString();
}

inline void PrintTo(const DownloadResult &result, std::ostream *out)
{
    *out << "DownloadResult{success: " << result.success
         << ", path: " << result.path.value_or(QStringLiteral("null")).toStdString()
         << ", message: " << result.message.value_or(QStringLiteral("null")).toStdString()
         << ", isPlaceholder: " << result.isPlaceholder << "}";
}
