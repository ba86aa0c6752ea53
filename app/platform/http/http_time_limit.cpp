/*
 * Puts a deadline on HttpClient calls by swapping the request's token for a fresh one that both
 * the caller's token and a clock timer can cancel. startLimit() sets this up, and its state must
 * live as long as the call. The client reports OperationCancelled for either cause, so
 * sendWithin() and openWithin() look at the expired flag and the caller's token to decide whether
 * to pass it on or throw a timeout.
 */
#include "app/platform/http/http_time_limit.h"

#include "app/utils/async/clock.h"

namespace {

// The call runs on a token of its own, cancelled by the caller's token or by the timer.
struct Limit {
    CancellationToken callerToken;
    CancellationToken callToken;
    Subscription link;
    ClockTimer timer;
    bool expired = false;
};

std::shared_ptr<Limit> startLimit(Clock &clock, std::chrono::milliseconds limit, HttpRequest &request)
{
    auto state = std::make_shared<Limit>();
    // Saved before the request's token is replaced below; the catch blocks need it to see whether
    // the caller cancelled.
    state->callerToken = request.cancellation;
    CancellationToken call = state->callToken;
    state->link = request.cancellation.onCancel([call]() mutable { call.cancel(); });
    Limit *raw = state.get(); // the timer dies with the state, so its callback never outlives it
    state->timer = clock.singleShot(limit, [raw, call]() mutable {
        // Set before cancelling, since the cancel may resume the call at once and its catch block
        // reads this flag.
        raw->expired = true;
        call.cancel();
    });
    request.cancellation = call;
    return state;
}

HttpError timedOut(const std::chrono::milliseconds limit)
{
    return HttpError(HttpError::Kind::Timeout, QStringLiteral("no answer within %1 ms").arg(limit.count()));
}

// Keeps the caller's cancellation linked to the call while the body is read.
class LinkedHttpStream final : public HttpStream {
public:
    // The base class is initialised first, so status, headers and URL are read from inner before
    // it is moved away.
    LinkedHttpStream(std::unique_ptr<HttpStream> inner, std::shared_ptr<Limit> limit)
        : HttpStream(inner->status(), inner->headers(), inner->url())
        , m_inner(std::move(inner))
        , m_limit(std::move(limit))
    {
    }

    QCoro::Task<QByteArray> read() override { return m_inner->read(); }

private:
    std::unique_ptr<HttpStream> m_inner;
    std::shared_ptr<Limit> m_limit;
};

} // namespace

QCoro::Task<HttpResponse> sendWithin(
    HttpClient &client, Clock &clock, std::chrono::milliseconds limit, HttpRequest request)
{
    const std::shared_ptr<Limit> state = startLimit(clock, limit, request);
    try {
        QCoro::Task<HttpResponse> call = client.send(std::move(request));
        HttpResponse response = co_await std::move(call);
        co_return response;
    } catch (const OperationCancelled &) {
        // The caller's cancellation wins even if the timer has fired as well; only a pure timer
        // expiry goes on to the timeout error.
        if (!state->expired || state->callerToken.isCancelled())
            throw;
    }
    throw timedOut(limit);
}

QCoro::Task<std::unique_ptr<HttpStream>> openWithin(
    HttpClient &client, Clock &clock, std::chrono::milliseconds limit, HttpRequest request)
{
    const std::shared_ptr<Limit> state = startLimit(clock, limit, request);
    try {
        QCoro::Task<std::unique_ptr<HttpStream>> call = client.open(std::move(request));
        std::unique_ptr<HttpStream> stream = co_await std::move(call);
        // The headers are in, so the timer stops here; otherwise it would cut off a long body
        // later.
        state->timer.cancel();
        // The stream takes over the state, which keeps the link from the caller's token working
        // while the body is read.
        co_return std::make_unique<LinkedHttpStream>(std::move(stream), state);
    } catch (const OperationCancelled &) {
        if (!state->expired || state->callerToken.isCancelled())
            throw;
    }
    throw timedOut(limit);
}
