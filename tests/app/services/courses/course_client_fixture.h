#pragma once

#include "app/services/account/user_service.h"
#include "app/services/courses/course_api_client.h"
#include "app/utils/async/clock.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/fake_http_client.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace course_client_fixture {

// Passes every request to the fake and notes the fake clock's time of each.
class TimedHttpClient final : public HttpClient {
public:
    // Keeps references only, so the target, the clock and the list have to outlive this client.
    TimedHttpClient(HttpClient &target, Clock &clock, std::vector<qint64> &sentAtMs)
        : m_target(target)
        , m_clock(clock)
        , m_sentAtMs(sentAtMs)
    {
    }
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        m_sentAtMs.push_back(m_clock.nowUtcMs());
        return m_target.send(std::move(request));
    }
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override
    {
        m_sentAtMs.push_back(m_clock.nowUtcMs());
        return m_target.open(std::move(request));
    }

private:
    HttpClient &m_target;
    Clock &m_clock;
    std::vector<qint64> &m_sentAtMs;
};

// A signed-in session whose course clients (and their user services) talk to a scripted fake, or to the
// back-end stand-in.
class CourseClientFixture : public testing::Test, public AccountStandIn {
protected:
    // Members are initialised before this body runs, so firstToken is already set when it is
    // stored.
    CourseClientFixture() { storeTokens(firstToken); }

    CourseApiClient::Context context()
    {
        return {{session.api, session.region, session.deviceIds, session.clock}, session.preferences, &session.tokens};
    }

    template<typename Service>
    std::unique_ptr<Service> overFake()
    {
        // The user service is put directly over the fake, so requests it makes itself leave no
        // entry in sentAtMs.
        return std::make_unique<Service>(
            context(), std::make_unique<TimedHttpClient>(fake, session.clock, sentAtMs), session.userServiceOver(fake));
    }

    template<typename Service>
    std::unique_ptr<Service> overStandIn()
    {
        return std::make_unique<Service>(context(), transport(), userService());
    }

    // The failure's text, or "ok" when the task succeeds.
    template<typename T>
    QString failureOf(QCoro::Task<T> task)
    {
        // Only exceptions derived from std::exception are turned into text; others pass through to
        // the test. The task's value is dropped.
        try {
            run(std::move(task));
            return QStringLiteral("ok");
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
    }

    std::vector<HttpRequest> requestsTo(const QByteArray &method, const QString &path) const
    {
        return fake.requests(method, path);
    }

    const QString firstToken = token({{"sub", "7"}});
    FakeHttpClient fake;
    std::vector<qint64> sentAtMs;
};

} // namespace course_client_fixture
