/*
 * Checks that InterestOwnerBinding makes the signed-in reader the owner of the interest log.
 * refresh reads the reader's id and then sets the owner; a session change starts the same work and
 * hands its task to the callback, which the test keeps in a list to finish when it likes. When
 * reads overlap, the one begun last decides.
 */
#include "app/services/account/user_session.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/interest_owner_binding.h"
#include "app/storage/memory_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

TEST(InterestOwnerBinding, FollowsTheSignedInReaderAndANewerChangeWins)
{
    FakeClock clock;
    HomeInterestService interests(std::make_shared<MemoryStore>(), clock);
    UserSession session;
    std::optional<QString> reader = u"7"_s;
    // Captured by reference, so each read takes the delay in force when it begins.
    std::chrono::milliseconds readTakes = 0ms;
    std::vector<QCoro::Task<>> started;
    InterestOwnerBinding binding(
        interests, session,
        [&]() -> QCoro::Task<std::optional<QString>> {
            const std::optional<QString> id = reader; // read before the wait, as the stores answer at once
            co_await clock.delay(readTakes);
            co_return id;
        },
        [&](QCoro::Task<> task) { started.push_back(std::move(task)); });

    runTask(clock, binding.refresh());
    EXPECT_EQ(interests.owner(), u"7"_s);
    EXPECT_TRUE(interests.isLoaded());

    // A slow read of the old reader ends after the sign-out's read: the sign-out stands.
    readTakes = 10s;
    // The task runs at once up to its wait, so it already holds "7" when the reader is reset
    // below.
    QCoro::Task<> slow = binding.refresh();
    reader.reset();
    readTakes = 1s;
    session.changes.add({});
    runPendingEvents();
    ASSERT_EQ(started.size(), 1u);
    // The one-second read of the sign-out finishes first; the ten-second one then arrives with an
    // outdated id and must not set it.
    runTask(clock, std::move(started.front()));
    runTask(clock, std::move(slow));
    EXPECT_EQ(interests.owner(), u"guest"_s);
}

} // namespace
