/*
 * Checks the order, timing and error handling of program start on a fake clock. Recording steps
 * are handed to the startup code, which runs the body at once and the deferred steps from timers,
 * and the journal then shows what ran and when. Errors take two ways out: those of the body come
 * back to the caller as exceptions, while those caught by the StartupZone arrive as text at its
 * handler. Nothing deferred happens until the test advances the clock.
 */
#include "app/services/startup/app_startup.h"
#include "app/services/startup/startup_permission_service.h"
#include "app/services/startup/startup_zone.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Records each step with the fake time (ms since the start) at which it ran.
struct Journal {
    // Must stay the first member: startMs is initialised from it, and members are initialised in
    // the order of their declaration.
    FakeClock &clock;
    qint64 startMs = clock.nowUtcMs();
    std::vector<std::string> steps {};

    void note(const std::string &step) { steps.push_back(step + "@" + std::to_string(clock.nowUtcMs() - startMs)); }
};

// Builds the eight steps, four plain functions followed by four coroutines, with the named one
// throwing. The steps hold the journal by reference, so it must outlive the body, while the
// failing name is copied into each of them.
AppStartup::Body recordingBody(Journal &journal, const std::string &failing)
{
    auto sync = [&journal, failing](std::string name) {
        return [&journal, failing, name]() {
            // Noted before the throw, so a failing step still appears as the last entry of a body
            // that stops there.
            journal.note(name);
            if (name == failing)
                throw std::runtime_error(name + " failed");
        };
    };
    auto async = [&journal, failing](std::string name) {
        return [&journal, failing, name]() -> QCoro::Task<> {
            journal.note(name);
            if (name == failing)
                throw std::runtime_error(name + " failed");
            // Makes the lambda a coroutine, so the exception is kept in the task and comes out
            // when the task is awaited, not when the step is called.
            co_return;
        };
    };
    return {sync("filter"), sync("http"), sync("baseUrl"), sync("errors"), async("store"), async("box"), async("db"),
        async("mount")};
}

} // namespace

TEST(AppStartupBody, RunsInOrderAndStopsAtTheFirstFailureExceptTheBoxStore)
{
    struct Row {
        const char *failing;
        std::vector<std::string> steps {};
        bool fails;
    };
    // A failing "box" leaves all eight steps in the journal and no exception, whereas a failing
    // "store" ends the list after five entries. "mount" is last, so its failure shows only in the
    // flag.
    const Row rows[] = {
        {"", {"filter@0", "http@0", "baseUrl@0", "errors@0", "store@0", "box@0", "db@0", "mount@0"}, false},
        {"box", {"filter@0", "http@0", "baseUrl@0", "errors@0", "store@0", "box@0", "db@0", "mount@0"}, false},
        {"baseUrl", {"filter@0", "http@0", "baseUrl@0"}, true},
        {"store", {"filter@0", "http@0", "baseUrl@0", "errors@0", "store@0"}, true},
        {"mount", {"filter@0", "http@0", "baseUrl@0", "errors@0", "store@0", "box@0", "db@0", "mount@0"}, true},
    };
    for (const Row &row : rows) {
        FakeClock clock;
        Journal journal {clock};
        bool failed = false;
        try {
            // The task's exception is thrown again here, which is how a failed body is told from a
            // completed one.
            runTask(clock, AppStartup::runBody(recordingBody(journal, row.failing)));
        } catch (const std::runtime_error &) {
            failed = true;
        }
        EXPECT_EQ(journal.steps, row.steps) << row.failing;
        EXPECT_EQ(failed, row.fails) << row.failing;
    }
}

TEST(AppStartupAfterFirstFrame, ChainsWithPausesAndASlowSelectionDoesNotHoldUpThePermissionStep)
{
    FakeClock clock;
    Journal journal {clock};
    std::vector<QString> errors;
    StartupZone zone([&](const QString &error, const QString &) { errors.push_back(error); });
    AppStartup::Deferred steps;
    steps.selectFastest = [&]() -> QCoro::Task<> {
        journal.note("select");
        // Holds the selection from 2000 to 12000, well past the permission step at 5000.
        co_await clock.delay(10s);
    };
    steps.bootstrapBookData = [&]() -> QCoro::Task<> {
        journal.note("bootstrap");
        co_return;
    };
    steps.initializeImageCache = [&]() -> QCoro::Task<> {
        journal.note("images");
        throw std::runtime_error("no cache folder");
        // Never reached, but without it the lambda would be a plain function that throws at the
        // call instead of returning a failed task.
        co_return;
    };
    steps.cleanupExpiredArticles = [&]() -> QCoro::Task<> {
        journal.note("articles");
        throw std::runtime_error("no articles");
        co_return;
    };
    steps.startBackgroundSync = [&]() { journal.note("sync"); };
    steps.requestStoragePermissions = [&]() -> QCoro::Task<> {
        journal.note("permission");
        co_return;
    };
    AppStartup::AfterFirstFrame timers = AppStartup::scheduleAfterFirstFrame(clock, zone, steps);
    clock.advance(20s);
    // The selection ends at 12000 and a pause of 250 ms precedes each later step of the chain:
    // 12250, 12500, 12750 and 13000. The permission step has its own timer and doesn't wait. The
    // failing image and article steps don't break the chain.
    EXPECT_EQ(journal.steps,
        (std::vector<std::string> {
            "select@2000", "permission@5000", "bootstrap@12250", "images@12500", "articles@12750", "sync@13000"}));
    EXPECT_TRUE(errors.empty()); // swallowed by the chain
}

TEST(AppStartupAfterFirstFrame, AFailingChainStepReachesTheGuard)
{
    FakeClock clock;
    std::vector<QString> errors;
    StartupZone zone([&](const QString &error, const QString &) { errors.push_back(error); });
    AppStartup::Deferred steps;
    steps.selectFastest = []() -> QCoro::Task<> {
        throw std::runtime_error("selection broke");
        co_return;
    };
    steps.requestStoragePermissions = []() -> QCoro::Task<> { co_return; };
    AppStartup::AfterFirstFrame timers = AppStartup::scheduleAfterFirstFrame(clock, zone, steps);
    // Six seconds cover both the selection at 2000 and the permission step at 5000. A failed
    // selection, unlike the failed image and article steps above, is reported.
    clock.advance(6s);
    EXPECT_EQ(errors, std::vector<QString> {QStringLiteral("selection broke")});
}

TEST(StartupZone, EveryKindOfFailureReachesTheHandlerAndTheProcessGoesOn)
{
    FakeClock clock;
    std::vector<QString> errors;
    StartupZone zone([&](const QString &error, const QString &) { errors.push_back(error); });
    zone.run([]() { throw std::runtime_error("in the body"); });
    // The clock is a parameter and not a capture because the closure is a temporary: it is gone
    // after this statement, while the coroutine sleeps for another second and keeps its parameters
    // in its own frame.
    zone.start([](Clock &clock) -> QCoro::Task<> {
        co_await clock.delay(1s);
        throw std::logic_error("in a task");
    }(clock));
    // An int carries no message, so the handler gets the fixed text "unknown error".
    ClockTimer timer = clock.singleShot(2s, zone.guard([]() { throw 42; }));
    clock.advance(3s);
    EXPECT_EQ(errors,
        (std::vector<QString> {
            QStringLiteral("in the body"), QStringLiteral("in a task"), QStringLiteral("unknown error")}));
}

TEST(StartupPermissionService, RecordsTheStepOnce)
{
    FakeClock clock;
    runTask(clock, StartupPermissionService::requestStoragePermissionsIfNeeded());
    EXPECT_TRUE(StartupPermissionService::hasRequested());
    // A repeated request must also run to its end and leave the flag set.
    runTask(clock, StartupPermissionService::requestStoragePermissionsIfNeeded());
    EXPECT_TRUE(StartupPermissionService::hasRequested());
}
