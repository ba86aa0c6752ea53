#pragma once

#include "app/platform/http/qt_http_client.h"
#include "app/services/books/book_local_db.h"
#include "app/services/books/book_repository.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A repository over its own library file, support and asset folders, the HTTPS stand-in and the fake clock.
namespace book_repository_fixture {

inline constexpr const char *kForeignHost = "cdn.elsewhere.test";

// One request as the repository sent it, with the fake clock's time.
struct SentRequest {
    qint64 steadyMicros;
    QUrl url;
    HttpHeaders headers;
    // True for a request made with open(), false for one made with send().
    bool streamed;
};

// Passes requests on to the wire and keeps each with the fake clock's time it was sent at.
class LoggedWire final : public HttpClient {
public:
    // Holds references only, so the wire, the clock and the log must outlive it.
    LoggedWire(HttpClient &wire, Clock &clock, std::vector<SentRequest> &sent)
        : m_wire(wire)
        , m_clock(clock)
        , m_sent(sent)
    {
    }
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        // This is no coroutine, so the entry is made when send is called, not when its task is
        // awaited. It must come before the move, which may leave request empty.
        m_sent.push_back({m_clock.steadyMicros(), request.url, request.headers, false});
        return m_wire.send(std::move(request));
    }
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override
    {
        m_sent.push_back({m_clock.steadyMicros(), request.url, request.headers, true});
        return m_wire.open(std::move(request));
    }

private:
    HttpClient &m_wire;
    Clock &m_clock;
    std::vector<SentRequest> &m_sent;
};

// A base class rather than a member of the fixture, so that standIn and settings() are ready when
// SessionStandIn is constructed from them.
struct StandInHost {
    BackendStandIn standIn {{BackendStandIn::kDefaultHost, QString::fromLatin1(kForeignHost)}};

    ApiSettings settings() const
    {
        ApiSettings settings;
        settings.primaryBaseUrl = standIn.url({}).toString();
        return settings;
    }
};

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT leaves just this helper; the calling test is marked as failed but runs on
    // without the file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline QByteArray pngBytes()
{
    // The PNG signature and 100 filler bytes, 108 in all; there is no picture in it to decode.
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(100, 'p');
}

inline QStringList bookIdsOf(const QList<BookModel> &books)
{
    QStringList ids;
    for (const BookModel &book : books)
        ids.append(book.id);
    return ids;
}

class BookRepositoryFixture : public testing::Test, public StandInHost, public SessionStandIn {
protected:
    BookRepositoryFixture()
        : SessionStandIn(settings())
    {
        // The three transports share one client and one log, so sent keeps the order of requests
        // across them. The support path comes from a lambda, so a test can still set
        // slowSupportPath after construction.
        repository = std::make_unique<BookRepository>(
            BookRepository::Context {{api, region, deviceIds, clock}, &db, preferences, &tokens,
                [this] { return supportPath(); }, assets.path()},
            BookRepository::Transports {std::make_unique<LoggedWire>(wire, clock, sent),
                std::make_unique<LoggedWire>(wire, clock, sent), std::make_unique<LoggedWire>(wire, clock, sent)});
    }
    ~BookRepositoryFixture() override
    {
        // Background work (cover drains, stream emits) settles before the repository goes.
        settle();
        repository.reset();
    }

    template<typename T>
    T run(QCoro::Task<T> task)
    {
        RunTaskOptions options;
        // Database work counts as outside work too, so fake time does not run ahead of a query
        // still in progress.
        options.outsideWorkPending = [this] { return wire.activeRequestCount() > 0 || db.isBusy(); };
        return runTask(clock, std::move(task), options);
    }
    // Lets every pending timer and background step run (a minute of fake time).
    void settle() { run(clock.delay(std::chrono::minutes(1))); }

    QCoro::Task<std::optional<QString>> supportPath()
    {
        // With no delay set, no timer is started at all.
        if (slowSupportPath.count() > 0)
            co_await clock.delay(slowSupportPath);
        co_return support.path();
    }

    QString coverFolder() const { return support.path() + QStringLiteral("/book_covers"); }

    void store(QList<BookModel> books) { run(db.upsertBooks(std::move(books))); }

    std::vector<SentRequest> sentTo(const QString &path) const
    {
        std::vector<SentRequest> matching;
        for (const SentRequest &request : sent) {
            // Compares the path alone; requests to either host match, whatever their query.
            if (request.url.path() == path)
                matching.push_back(request);
        }
        return matching;
    }

    // The folders are declared before db, which builds its path from support, and so they are
    // removed after it is closed.
    QTemporaryDir support;
    QTemporaryDir assets;
    BookLocalDb db {support.path() + QStringLiteral("/databases"), clock};
    QtHttpClient wire {standIn.clientOptions()};
    std::vector<SentRequest> sent;
    std::chrono::milliseconds slowSupportPath {0};
    std::unique_ptr<BookRepository> repository;
};

} // namespace book_repository_fixture
