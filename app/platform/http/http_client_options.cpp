/*
 * Holds the process-wide starting values for HTTP client options. The setters write to shared
 * state and processDefaults() copies it into a fresh options object, so a later change does not
 * reach options already handed out. The two time limits are atomics, while the certificates and
 * resolver sit behind a mutex.
 */
#include "app/platform/http/http_client_options.h"

#include <atomic>
#include <mutex>

namespace {

using std::chrono::milliseconds;

// Milliseconds, or -1 for none. Until configureHttpOverrides runs: no connection limit and a 15 s idle limit.
std::atomic<qint64> g_connectTimeoutMs {-1};
std::atomic<qint64> g_idleTimeoutMs {15'000};

struct TestBackEnd {
    std::mutex mutex;
    QList<QByteArray> caPem;
    HostResolver resolver;
};

// A function-local static is built on first use, and C++ makes that first construction
// thread-safe.
TestBackEnd &testBackEnd()
{
    static TestBackEnd backEnd;
    return backEnd;
}

// Turns the stored number back into an optional: -1 becomes none, while 0 stays a real limit of 0
// ms.
std::optional<milliseconds> load(const std::atomic<qint64> &value)
{
    const qint64 ms = value.load();
    if (ms < 0)
        return std::nullopt;
    return milliseconds(ms);
}

} // namespace

HttpClientOptions HttpClientOptions::processDefaults()
{
    HttpClientOptions options;
    options.connectTimeout = load(g_connectTimeoutMs);
    options.idleTimeout = load(g_idleTimeoutMs);
    TestBackEnd &backEnd = testBackEnd();
    // Held over both copies, so the certificates and the resolver come from the same setter call.
    const std::lock_guard lock(backEnd.mutex);
    options.extraCaCertificatesPem = backEnd.caPem;
    options.resolver = backEnd.resolver;
    return options;
}

void HttpClientOptions::setProcessTestBackEnd(QList<QByteArray> extraCaCertificatesPem, HostResolver resolver)
{
    TestBackEnd &backEnd = testBackEnd();
    const std::lock_guard lock(backEnd.mutex);
    backEnd.caPem = std::move(extraCaCertificatesPem);
    backEnd.resolver = std::move(resolver);
}

void HttpClientOptions::setProcessTimeouts(
    std::optional<milliseconds> connectTimeout, std::optional<milliseconds> idleTimeout)
{
    g_connectTimeoutMs = connectTimeout ? connectTimeout->count() : -1;
    g_idleTimeoutMs = idleTimeout ? idleTimeout->count() : -1;
}
