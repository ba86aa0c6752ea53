#pragma once

#include "app/platform/http/http_client.h"
#include "tests/support/fake_http_answer.h"

#include <QString>
#include <coroutine>
#include <map>
#include <memory>
#include <vector>

class QObject;

// The fake HTTP transport for unit tests: answers from a script, keeps a log of every request, and can hold
// calls so a test can supersede or cancel them while they are pending. Routes are a method and either a path
// ("/api/books": any host) or a URL without its query. Unscripted requests get 404.
class FakeHttpClient final : public HttpClient {
public:
    FakeHttpClient();
    ~FakeHttpClient() override;

    void answer(const QByteArray &method, const QString &route, FakeHttpAnswer answer);
    // Calls get these answers in turn; the last one repeats.
    void answerSequence(const QByteArray &method, const QString &route, std::vector<FakeHttpAnswer> answers);

    const std::vector<HttpRequest> &requests() const { return m_requests; }
    std::vector<HttpRequest> requests(const QByteArray &method, const QString &route) const;
    // Calls waiting on a held answer.
    int heldCount() const { return m_heldCount; }
    // Lets every held call go on with its answer.
    void releaseHeld();

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override;

private:
    struct Script {
        std::vector<FakeHttpAnswer> answers;
        size_t next = 0;
    };

    struct WakeAwaiter {
        FakeHttpClient &fake;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { fake.m_waiters.push_back(waiter); }
        void await_resume() const noexcept { }
    };

    FakeHttpAnswer take(const HttpRequest &request);
    void wakeHeld();
    QCoro::Task<FakeHttpAnswer> answerFor(HttpRequest request);

    std::map<std::pair<QByteArray, QString>, Script> m_scripts;
    std::vector<HttpRequest> m_requests;
    int m_heldCount = 0;
    quint64 m_releases = 0;
    std::vector<std::coroutine_handle<>> m_waiters;
    std::unique_ptr<QObject> m_context;
};
