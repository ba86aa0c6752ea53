/*
 * Both send() and open() pass through answerFor(), which logs the request, picks the scripted
 * answer and, if that is held, parks the coroutine until a release or a cancellation. send() then
 * joins the pieces into one body, while open() wraps them in a stream that hands them out one by
 * one. Parked calls resume from the event loop, so a test must let it run after releaseHeld().
 */
#include "tests/support/fake_http_client.h"

#include <QObject>

namespace {

QString describe(const HttpRequest &request)
{
    return QString::fromLatin1(request.method) + u' ' + request.url.toString(QUrl::RemoveQuery);
}

bool matches(const QString &route, const QUrl &url)
{
    if (route.startsWith(u'/'))
        return url.path() == route;
    return url.toString(QUrl::RemoveQuery) == route;
}

class FakeHttpStream final : public HttpStream {
public:
    // The base class is initialised first, so it copies status and headers before the answer is
    // moved into the member.
    FakeHttpStream(FakeHttpAnswer answer, QUrl url, QString description)
        : HttpStream(answer.response.status, answer.response.headers, std::move(url))
        , m_answer(std::move(answer))
        , m_description(std::move(description))
    {
        if (m_answer.pieces.isEmpty() && !m_answer.response.body.isEmpty())
            m_answer.pieces.append(m_answer.response.body);
    }

    QCoro::Task<QByteArray> read() override
    {
        // Once the pieces are used up, each further read throws the scripted failure or gives an
        // empty array, which marks the end.
        if (m_next < m_answer.pieces.size())
            co_return m_answer.pieces[m_next++];
        if (m_answer.failureAfterPieces)
            throw HttpError(*m_answer.failureAfterPieces, m_description + QStringLiteral(": scripted failure"));
        co_return QByteArray();
    }

private:
    FakeHttpAnswer m_answer;
    QString m_description;
    qsizetype m_next = 0;
};

} // namespace

FakeHttpClient::FakeHttpClient()
    : m_context(std::make_unique<QObject>())
{
}

FakeHttpClient::~FakeHttpClient() = default;

void FakeHttpClient::answer(const QByteArray &method, const QString &route, FakeHttpAnswer answer)
{
    answerSequence(method, route, {std::move(answer)});
}

void FakeHttpClient::answerSequence(const QByteArray &method, const QString &route, std::vector<FakeHttpAnswer> answers)
{
    // Scripting a route again replaces its answers and starts from the first.
    m_scripts[{method.toUpper(), route}] = Script {std::move(answers), 0};
}

std::vector<HttpRequest> FakeHttpClient::requests(const QByteArray &method, const QString &route) const
{
    std::vector<HttpRequest> found;
    for (const HttpRequest &request : m_requests) {
        if (request.method == method.toUpper() && matches(route, request.url))
            found.push_back(request);
    }
    return found;
}

void FakeHttpClient::releaseHeld()
{
    // A count, not a flag: a call held at count 0 goes on at 1, while one held after that
    // remembers 1 and waits for the next release.
    ++m_releases;
    wakeHeld();
}

// The queued call is tied to m_context, so Qt drops it if the fake is destroyed first.
void FakeHttpClient::wakeHeld()
{
    // Held calls resume on the next turn of the event loop and look again at why they wait.
    QMetaObject::invokeMethod(
        m_context.get(),
        [this] {
            // The list is emptied before resuming, because a call that must keep waiting adds
            // itself again.
            for (const std::coroutine_handle<> waiter : std::exchange(m_waiters, {}))
                waiter.resume();
        },
        Qt::QueuedConnection);
}

FakeHttpAnswer FakeHttpClient::take(const HttpRequest &request)
{
    // The map's order decides when a path and a full address both match: '/' sorts before 'h', so
    // the path's script answers.
    for (auto &[key, script] : m_scripts) {
        if (key.first != request.method.toUpper() || !matches(key.second, request.url) || script.answers.empty())
            continue;
        // With two answers the calls get indices 0, 1, 1 and so on.
        FakeHttpAnswer answer = script.answers[std::min(script.next, script.answers.size() - 1)];
        ++script.next;
        return answer;
    }
    return FakeHttpAnswer::status(404);
}

QCoro::Task<FakeHttpAnswer> FakeHttpClient::answerFor(HttpRequest request)
{
    // Logged before the cancellation check, so a request cancelled beforehand still shows up in
    // requests().
    m_requests.push_back(request);
    const QString description = describe(request);
    request.cancellation.throwIfCancelled();
    FakeHttpAnswer answer = take(request);
    if (answer.held) {
        const quint64 releases = m_releases;
        Subscription wakeOnCancel = request.cancellation.onCancel([this] { wakeHeld(); });
        ++m_heldCount;
        // Cancelling one held call wakes them all, so each checks its own reason and the others
        // wait again.
        while (m_releases == releases && !request.cancellation.isCancelled())
            co_await WakeAwaiter {*this};
        --m_heldCount;
        wakeOnCancel.cancel();
        // If a call was both released and cancelled, the cancellation wins.
        request.cancellation.throwIfCancelled();
    }
    // Comes after the wait, so a held answer can also end in a failure.
    if (answer.failure)
        throw HttpError(*answer.failure, description + QStringLiteral(": scripted failure"));
    answer.response.url = request.url;
    co_return answer;
}

QCoro::Task<HttpResponse> FakeHttpClient::send(HttpRequest request)
{
    FakeHttpAnswer answer = co_await answerFor(std::move(request));
    // Pieces replace the scripted body: "ab" and "cd" arrive as "abcd".
    if (!answer.pieces.isEmpty())
        answer.response.body = answer.pieces.join();
    // Without a stream there is no partial result, so a break after the pieces fails the whole
    // call.
    if (answer.failureAfterPieces)
        throw HttpError(*answer.failureAfterPieces, QStringLiteral("scripted failure"));
    co_return std::move(answer.response);
}

QCoro::Task<std::unique_ptr<HttpStream>> FakeHttpClient::open(HttpRequest request)
{
    // Taken before the request is moved away below.
    const QUrl url = request.url;
    const QString description = describe(request);
    FakeHttpAnswer answer = co_await answerFor(std::move(request));
    co_return std::make_unique<FakeHttpStream>(std::move(answer), url, description);
}
