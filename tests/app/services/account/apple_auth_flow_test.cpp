/*
 * Exercises the Apple sign-in flow on a fake clock with scripted credential and back-end steps. A
 * run asks for the credential, passes it to the back end and turns whatever happens, including
 * exceptions and timeouts, into a result. The scripted steps record log lines, progress changes
 * and back-end calls, so the tests can check the path taken as well as the outcome. Waiting costs
 * no real time, since the clock jumps from timer to timer.
 */
#include "app/services/account/apple_auth_canceled_exception.h"
#include "app/services/account/apple_auth_failure_exception.h"
#include "app/services/account/apple_auth_flow.h"
#include "app/utils/async/time_limit.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

UserModel appleUser()
{
    return UserModel::fromJson({{"id", "a1"}});
}

// Steps scripted per test; they record what reached them.
struct ScriptedSteps {
    std::function<QCoro::Task<AppleAuthCredentialPayload>()> credential;
    std::function<QCoro::Task<std::optional<UserModel>>(AppleAuthCredentialPayload)> backend;
    int backendCalls = 0;
    QStringList log;
    QList<bool> progress;

    // The lambdas keep a pointer to this object, so it must stay in place and outlive the flow.
    // They look up credential and backend when called, so these only have to be set before run().
    std::unique_ptr<AppleAuthFlow> flow(Clock &clock)
    {
        auto made = std::make_unique<AppleAuthFlow>(clock,
            AppleAuthFlow::Steps {
                .log = [this](const QString &line) { log << line; },
                .loginWithBackend =
                    [this](AppleAuthCredentialPayload payload) {
                        ++backendCalls;
                        return backend(std::move(payload));
                    },
                .requestCredential = [this] { return credential(); },
            });
        made->onInProgressChanged([this](bool value) { progress << value; });
        return made;
    }
};

// Takes the token by value, so the coroutine owns its copy even after the caller's argument is
// gone.
QCoro::Task<AppleAuthCredentialPayload> credentialOf(QString identityToken)
{
    co_return AppleAuthCredentialPayload {identityToken, u"code"_s};
}

QCoro::Task<AppleAuthCredentialPayload> failingCredential(std::exception_ptr failure)
{
    std::rethrow_exception(failure);
    // Never reached, but the co_return makes this function a coroutine: the exception is kept in
    // the task and surfaces when it is awaited, not at the call itself.
    co_return {};
}

// Holds a reference to the clock across the wait, so the clock must outlive a task that is still
// suspended.
QCoro::Task<std::optional<UserModel>> backendAfter(
    Clock &clock, std::chrono::milliseconds wait, std::optional<UserModel> user)
{
    co_await clock.delay(wait);
    co_return user;
}

TEST(AppleAuthFlow, TurnsEveryOutcomeIntoAResult)
{
    const struct {
        const char *name;
        std::exception_ptr credentialFailure;
        QString identityToken;
        std::chrono::milliseconds backendWait;
        bool backendGivesUser;
        AppleAuthStatus status;
        std::optional<QString> message;
        int backendCalls;
        QString lastStageLine;
    } rows[] = {
        {"success", nullptr, u"id"_s, 1s, true, AppleAuthStatus::success, std::nullopt, 1,
            u"Token saved / session established"_s},
        {"blankIdentityToken", nullptr, u"  "_s, 0ms, true, AppleAuthStatus::failure, u"Apple токені алынбады"_s, 0,
            u"Flow failed: Apple токені алынбады"_s},
        {"canceled", std::make_exception_ptr(AppleAuthCanceledException()), {}, 0ms, true, AppleAuthStatus::canceled,
            std::nullopt, 0, u"Flow canceled by user"_s},
        {"credentialFailure", std::make_exception_ptr(AppleAuthFailureException(u"Apple қатесі"_s)), {}, 0ms, true,
            AppleAuthStatus::failure, u"Apple қатесі"_s, 0, u"Flow failed: Apple қатесі"_s},
        {"credentialTimedOut", std::make_exception_ptr(TimeLimitExceeded()), {}, 0ms, true, AppleAuthStatus::failure,
            u"Apple растауын күту уақыты аяқталды. Қайтадан көріңіз."_s, 0, u"Flow timed out at stage=credential"_s},
        {"otherFailure", std::make_exception_ptr(std::runtime_error("  boom ")), {}, 0ms, true,
            AppleAuthStatus::failure, u"boom"_s, 0, u"Flow failed with std::runtime_error"_s},
        {"noUser", nullptr, u"id"_s, 0ms, false, AppleAuthStatus::failure,
            u"Apple арқылы кіру сәтсіз аяқталды. Қайтадан көріңіз."_s, 1,
            u"Flow failed: Apple арқылы кіру сәтсіз аяқталды. Қайтадан көріңіз."_s},
        {"backendSilent", nullptr, u"id"_s, 10min, true, AppleAuthStatus::failure,
            u"Серверге қосылу уақыты аяқталды. Интернетті тексеріп, қайтадан көріңіз."_s, 1,
            u"Flow timed out at stage=backend"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The clock and the steps are declared before the flow, so they are destroyed after it and
        // its references stay valid to the end.
        FakeClock clock;
        ScriptedSteps steps;
        steps.credential = [&] {
            return row.credentialFailure ? failingCredential(row.credentialFailure) : credentialOf(row.identityToken);
        };
        steps.backend = [&](AppleAuthCredentialPayload) {
            return backendAfter(
                clock, row.backendWait, row.backendGivesUser ? std::optional(appleUser()) : std::nullopt);
        };
        const auto flow = steps.flow(clock);
        const qint64 start = clock.nowUtcMs();
        const AppleAuthResult result = runTask(clock, flow->run());
        EXPECT_EQ(result.status(), row.status);
        EXPECT_EQ(result.message(), row.message);
        EXPECT_EQ(result.user().has_value(), row.status == AppleAuthStatus::success);
        EXPECT_EQ(steps.backendCalls, row.backendCalls);
        // Progress goes on once and off once in every row, so a failure must not leave the flow
        // marked as busy.
        EXPECT_EQ(steps.progress, (QList<bool> {true, false}));
        EXPECT_FALSE(flow->inProgress());
        // An assertion, because the index size() - 2 below needs enough entries: the start line,
        // the stage line and the completion line.
        ASSERT_GE(steps.log.size(), 3);
        EXPECT_EQ(steps.log.first(), u"Apple credential request started"_s);
        EXPECT_EQ(steps.log[steps.log.size() - 2], row.lastStageLine);
        EXPECT_EQ(steps.log.last(), u"Flow completed"_s);
        // The 10-minute back end is cut off at exactly 45,000 ms on the fake clock, while the
        // success row's 1 s wait stays well below that limit.
        if (row.backendWait > 45s) {
            EXPECT_EQ(clock.nowUtcMs() - start, 45'000);
        }
        // The silent back end's answer, dropped by the flow, ends here rather than outliving the row.
        for (int step = 0; step < 100 && clock.advanceToNextTimer(); ++step) { }
    }
}

TEST(AppleAuthFlow, ASecondRunWhileBusyIsRefusedAndLeavesTheFirstAlone)
{
    FakeClock clock;
    ScriptedSteps steps;
    steps.credential = [] { return credentialOf(u"id"_s); };
    steps.backend = [&](AppleAuthCredentialPayload) { return backendAfter(clock, 5s, appleUser()); };
    const auto flow = steps.flow(clock);
    // A QCoro task starts running at the call and continues to its first suspension, here the 5 s
    // back-end wait. The flow is therefore already busy on the next line, before anything awaits
    // it.
    QCoro::Task<AppleAuthResult> first = flow->run();
    EXPECT_TRUE(flow->inProgress());

    // The refused run comes back as an ordinary failure result, not as an exception.
    const AppleAuthResult second = runTask(clock, flow->run());
    EXPECT_EQ(second.status(), AppleAuthStatus::failure);
    EXPECT_EQ(second.message(), u"Кіру орындалып жатыр"_s);
    EXPECT_TRUE(steps.log.contains(u"Flow ignored: already in progress"_s));
    EXPECT_EQ(runTask(clock, std::move(first)).status(), AppleAuthStatus::success);
    EXPECT_EQ(steps.backendCalls, 1);
    // One pair only: the refused run neither reports progress nor switches off the first run's
    // busy state.
    EXPECT_EQ(steps.progress, (QList<bool> {true, false}));
}

} // namespace
