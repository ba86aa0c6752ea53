/*
 * Hands three coroutine steps to one SerialChain and checks their order, their results and where a
 * failure lands. The steps write to a shared log, so an overlap would show as interleaved entries,
 * while the fake clock supplies the waiting time.
 */
#include "app/utils/async/serial_chain.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QCoro::Task<int> chainedStep(Clock &clock, std::chrono::milliseconds takes, QStringList *log, QString name, int value)
{
    log->append(name + u" starts"_s);
    co_await clock.delay(takes);
    log->append(name + u" ends"_s);
    // The throw comes after the second log entry, so a failing step still leaves both its lines in
    // the log.
    if (value < 0)
        throw std::runtime_error("step failed");
    co_return value;
}

QCoro::Task<QList<int>> threeSteps(SerialChain *chain, Clock *clock, QStringList *log)
{
    // The steps are all queued before the first co_await. Run in parallel, the 1 ms steps would
    // end before this 30 ms one and change the log order.
    QCoro::Task<int> slow = chain->run<int>([=] { return chainedStep(*clock, 30ms, log, u"slow"_s, 1); });
    QCoro::Task<int> failing = chain->run<int>([=] { return chainedStep(*clock, 1ms, log, u"failing"_s, -1); });
    QCoro::Task<int> last = chain->run<int>([=] { return chainedStep(*clock, 1ms, log, u"last"_s, 3); });
    QList<int> values;
    values.append(co_await std::move(slow));
    try {
        values.append(co_await std::move(failing));
    } catch (const std::runtime_error &) {
        // Stands in for the value of the failed step, which gives {1, 0, 3}.
        values.append(0);
    }
    values.append(co_await std::move(last));
    co_return values;
}

} // namespace

TEST(SerialChain, StepsRunOneAfterTheOtherAndAFailureReachesOnlyItsCaller)
{
    FakeClock clock;
    SerialChain chain;
    QStringList log;
    EXPECT_EQ(runTask(clock, threeSteps(&chain, &clock, &log)), (QList<int> {1, 0, 3}));
    EXPECT_EQ(log,
        (QStringList {u"slow starts"_s, u"slow ends"_s, u"failing starts"_s, u"failing ends"_s, u"last starts"_s,
            u"last ends"_s}));
    EXPECT_TRUE(chain.isIdle());
}
