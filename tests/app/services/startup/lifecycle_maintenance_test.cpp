/*
 * Checks when a return to the front runs the maintenance steps and when the updater starts and
 * stops. Lifecycle states are fed in at set times, and the hooks write to a journal from which
 * each test picks either the maintenance entries or the updater entries. The maintenance is a
 * delayed sequence, so the clock has to run on after the last state before the journal is read.
 * The tables pin both limits exactly: 15 s away and 300 s between two runs.
 */
#include "app/services/startup/lifecycle_maintenance.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace std::chrono_literals;
using State = AppLifecycleState;

// The wrapper's rules on a fake clock, with every hook writing to one journal stamped in ms since the start.
class Lifecycle {
public:
    // The hooks capture this object's address, so it must stay where it was built.
    Lifecycle()
    {
        LifecycleMaintenance::Hooks hooks;
        hooks.startUpdater = [this]() { note("updater+"); };
        hooks.stopUpdater = [this]() { note("updater-"); };
        hooks.selectFastest = [this]() -> QCoro::Task<> {
            note("select");
            co_return;
        };
        hooks.refreshRegionDefault = [this]() -> QCoro::Task<> {
            note("region");
            co_return;
        };
        hooks.cleanupExpiredArticles = [this]() -> QCoro::Task<> {
            note("articles");
            // Thrown in every test that gets this far, so each expected "images" entry also shows
            // that the failed cleanup didn't stop the image check.
            throw std::runtime_error("articles failed");
            co_return;
        };
        hooks.checkImageCache = [this]() -> QCoro::Task<> {
            note("images");
            co_return;
        };
        // Keeps the handed-over tasks for as long as this object lives.
        hooks.start = [this](QCoro::Task<> task) { m_tasks.push_back(std::move(task)); };
        maintenance = std::make_unique<LifecycleMaintenance>(clock, hooks);
    }

    void note(const std::string &what) { journal.push_back(what + "@" + std::to_string(clock.nowUtcMs() - m_startMs)); }
    // Takes a time counted from the start, not from the last call, and advances by the difference:
    // 414 s after 400 s moves the clock 14 s. Times must therefore not go backwards.
    void at(std::chrono::milliseconds when, State state)
    {
        clock.advance(when - std::chrono::milliseconds(clock.nowUtcMs() - m_startMs));
        maintenance->stateChanged(state);
    }

    FakeClock clock;
    std::vector<std::string> journal;
    std::unique_ptr<LifecycleMaintenance> maintenance;

private:
    // Read from the clock member, which is declared earlier and so already exists.
    qint64 m_startMs = clock.nowUtcMs();
    std::vector<QCoro::Task<>> m_tasks;
};

// The journal one full maintenance leaves after a resume. For 415000 that is the selection at
// 415400, the region at 415700, and articles and images together at 416000.
const std::vector<std::string> kMaintenanceAt(int resumeMs)
{
    return {"select@" + std::to_string(resumeMs + 400), "region@" + std::to_string(resumeMs + 700),
        "articles@" + std::to_string(resumeMs + 1000), "images@" + std::to_string(resumeMs + 1000)};
}

// Works on its own copy, so the caller's journal keeps its updater entries.
std::vector<std::string> without(std::vector<std::string> journal, const std::string &prefix)
{
    std::erase_if(journal, [&](const std::string &entry) { return entry.starts_with(prefix); });
    return journal;
}

} // namespace

TEST(LifecycleMaintenance, RunsAfterALongAbsenceOnlyWhenNoneRanInTheLast300Seconds)
{
    struct Row {
        const char *name;
        std::vector<std::pair<std::chrono::milliseconds, State>> events;
        std::vector<std::string> maintenance;
    };
    // An absence counts from the first hiding: hidden at 400 s, paused at 410 s and resumed at 415
    // s makes 15 s, not 5. With only Inactive before it no absence is measured, and the resume at
    // 500 s runs the maintenance as a first resume does. Resumes at 420 s and 620 s are 200 s
    // apart, so the second does nothing, while 420 s and 720 s are exactly 300 s apart and both
    // run.
    const Row rows[] = {
        {"first resume after creation", {{0ms, State::Resumed}}, kMaintenanceAt(0)},
        {"hidden 14 s", {{400s, State::Hidden}, {414s, State::Resumed}}, {}},
        {"hidden 15 s", {{400s, State::Hidden}, {415s, State::Resumed}}, kMaintenanceAt(415000)},
        {"paused after hidden counts from hiding",
            {{400s, State::Hidden}, {410s, State::Paused}, {415s, State::Resumed}}, kMaintenanceAt(415000)},
        {"inactive alone is no absence", {{400s, State::Inactive}, {500s, State::Resumed}}, kMaintenanceAt(500000)},
        {"two long absences 200 s apart",
            {{400s, State::Hidden}, {420s, State::Resumed}, {600s, State::Hidden}, {620s, State::Resumed}},
            kMaintenanceAt(420000)},
        {"two long absences 300 s apart",
            {{400s, State::Hidden}, {420s, State::Resumed}, {700s, State::Hidden}, {720s, State::Resumed}},
            [] {
                std::vector<std::string> both = kMaintenanceAt(420000);
                for (const std::string &entry : kMaintenanceAt(720000))
                    both.push_back(entry);
                return both;
            }()},
    };
    for (const Row &row : rows) {
        Lifecycle lifecycle;
        for (const auto &[when, state] : row.events)
            lifecycle.at(when, state);
        // Longer than the one second the delayed steps take, so a step that shouldn't run would
        // show up too.
        lifecycle.clock.advance(10s);
        EXPECT_EQ(without(lifecycle.journal, "updater"), row.maintenance) << row.name;
    }
}

TEST(LifecycleMaintenance, TheUpdaterRunsOnlyWhileInFront)
{
    Lifecycle lifecycle;
    lifecycle.maintenance->begin();
    lifecycle.at(400s, State::Inactive);
    lifecycle.at(401s, State::Hidden);
    lifecycle.at(402s, State::Paused);
    lifecycle.at(403s, State::Resumed);
    lifecycle.at(404s, State::Paused);
    lifecycle.at(405s, State::Resumed);
    lifecycle.at(406s, State::Detached);
    std::vector<std::string> updater;
    for (const std::string &entry : lifecycle.journal)
        if (entry.starts_with("updater"))
            updater.push_back(entry);
    // Inactive at 400 s leaves the updater running. Hidden and Paused each call the stop hook,
    // even in a row, so the hook has to bear being called when the updater is already stopped.
    EXPECT_EQ(updater,
        (std::vector<std::string> {"updater+@0", "updater-@401000", "updater-@402000", "updater+@403000",
            "updater-@404000", "updater+@405000", "updater-@406000"}));
}

TEST(LifecycleMaintenance, RemovedDuringTheFirstPauseDoesNothingMore)
{
    Lifecycle lifecycle;
    lifecycle.at(0ms, State::Resumed);
    lifecycle.at(200ms, State::Hidden);
    // Destroyed at 200 ms, halfway through the 400 ms before the selection, which then must not
    // run although the clock goes on.
    lifecycle.maintenance.reset();
    lifecycle.clock.advance(10s);
    EXPECT_EQ(without(lifecycle.journal, "updater"), std::vector<std::string> {});
}
