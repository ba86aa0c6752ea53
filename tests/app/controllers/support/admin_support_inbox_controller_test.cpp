#include "app/controllers/support/admin_support_inbox_controller.h"
#include "app/services/support/support_texts.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/support_stand_in.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class AdminSupportInboxControllerTest : public testing::Test, public SupportStandIn {
protected:
    std::unique_ptr<AdminSupportInboxController> inbox()
    {
        auto controller = std::make_unique<AdminSupportInboxController>(context());
        // The callback reads onTop when it is asked, so a test can hide the inbox later by
        // assigning the field. It captures the fixture, so the controller must not outlive it.
        controller->setIsCurrent([this] { return onTop; });
        return controller;
    }
    // Keeps the list order, so one comparison checks both which threads are present and how they
    // are sorted.
    static QStringList owners(const AdminSupportInboxController &controller)
    {
        QStringList result;
        for (const SupportThread &thread : controller.state().threads)
            result << thread.ownerId;
        return result;
    }

    bool onTop = true;
};

TEST_F(AdminSupportInboxControllerTest, AFullPageOffersOlderThreadsBeforeTheOldestListed)
{
    // threadPage counts down: 30 threads from 200 end at 200 - 29 = 171, and 30 is a full page.
    backEnd.route("GET", kThreadsPath, threadPage(200, 30));
    auto controller = inbox();
    run(controller->load());
    EXPECT_TRUE(controller->state().hasMore);
    EXPECT_FALSE(controller->state().loading);
    backEnd.clearRequests();
    backEnd.route("GET", kThreadsPath, threadPage(170, 29));
    run(controller->load(true));
    const std::vector<StandInRequest> asked = backEnd.requests("GET", kThreadsPath);
    ASSERT_EQ(asked.size(), 1u);
    // The smallest lastMessageId held, 171, is the cursor. The 29 older threads run from 170 down
    // to 142, one short of a full page, so hasMore falls.
    EXPECT_EQ(asked.front().queryValue(u"beforeId"_s), u"171"_s);
    EXPECT_FALSE(controller->state().hasMore);
    EXPECT_EQ(controller->state().threads.size(), 59);
    EXPECT_EQ(controller->state().threads.back().lastMessageId, 142);
}

TEST_F(AdminSupportInboxControllerTest, ANewerMessageMovesItsThreadToTheTopAndOlderPagesStay)
{
    const auto page = [](std::vector<ordered_json> threads) {
        ordered_json list = ordered_json::array();
        for (const ordered_json &thread : threads)
            list.push_back(thread);
        return StandInAnswer::json(QByteArray::fromStdString(list.dump()));
    };
    // The answers serve the first load, the older page and a reload of the newest page, in that
    // order. Thread c is absent from the reload yet has to stay, while b rises from 20 to 40 and
    // so passes a at 30.
    backEnd.routeSequence("GET", kThreadsPath,
        {page({thread("a", 30), thread("b", 20)}), page({thread("c", 10)}),
            page({thread("b", 40, 2), thread("a", 30)})});
    auto controller = inbox();
    run(controller->load());
    run(controller->load(true));
    run(controller->load());
    EXPECT_EQ(owners(*controller), QStringList({u"b"_s, u"a"_s, u"c"_s}));
    EXPECT_EQ(controller->state().threads.front().unreadCount, 2);
}

TEST_F(AdminSupportInboxControllerTest, AnAccountChangeEmptiesTheListWithANoticeAndDropsTheLateAnswer)
{
    StandInAnswer held = threadPage(100, 3);
    held.gate = std::make_shared<StandInGate>();
    backEnd.route("GET", kThreadsPath, held);
    notifications->bindUser(user(u"admin1"_s, true));
    auto controller = inbox();
    QObject context;
    held.gate->whenReached(&context, [&] {
        // The change reaches the inbox on the next turn, before the held answer can.
        notifications->bindUser(user(u"admin2"_s, true));
        held.gate->open();
    });
    controller->start();
    EXPECT_TRUE(waitUntil([&] { return held.gate->isOpen() && !controller->state().busy; }));
    // The held answer carries three threads, so an empty list shows that it was dropped.
    EXPECT_TRUE(controller->state().threads.isEmpty());
    EXPECT_EQ(controller->state().errorText, u"Аккаунт өзгерді. Бұл бетті қайта ашыңыз.");
    EXPECT_FALSE(controller->state().busy);
    // The next load brings the new account's threads and clears the notice.
    backEnd.route("GET", kThreadsPath, threadPage(50, 1));
    run(controller->load());
    EXPECT_EQ(owners(*controller), QStringList({u"t50"_s}));
    EXPECT_FALSE(controller->state().errorText.has_value());
}

TEST_F(AdminSupportInboxControllerTest, ANonAdministratorReadsTheRefusalAndLoadedThreadsStay)
{
    backEnd.routeSequence("GET", kThreadsPath, {threadPage(100, 2), StandInAnswer::json("{}", 403)});
    auto controller = inbox();
    run(controller->load());
    // This load gets the 403. It sets errorText but leaves the two threads of the first load,
    // unlike an account change, which empties the list.
    run(controller->load());
    EXPECT_EQ(controller->state().errorText, u"Бұл хаттарды көруге рұқсатыңыз жоқ.");
    EXPECT_EQ(controller->state().threads.size(), 2);
}

TEST_F(AdminSupportInboxControllerTest, PollsEveryFifteenSecondsOnlyOnTopAndSkipsALoadInFlight)
{
    backEnd.route("GET", kThreadsPath, threadPage(100, 1));
    auto controller = inbox();
    controller->start();
    EXPECT_TRUE(waitUntil([&] { return !controller->state().loading; }));
    const auto asked = [this] { return backEnd.requests("GET", kThreadsPath).size(); };
    // Forgets the request made by start(), so the counts below cover just the poll and the
    // explicit loads.
    backEnd.clearRequests();
    run(session.clock.delay(15s));
    EXPECT_TRUE(waitUntil([&] { return asked() == 1; }));
    onTop = false;
    run(session.clock.delay(15s));
    run(session.clock.delay(50ms));
    EXPECT_EQ(asked(), 1u);
    // Two loads at once send one request.
    QCoro::Task<> first = controller->load();
    QCoro::Task<> second = controller->load();
    // A QCoro task starts running when it is called, so the first load is already in flight when
    // the second begins. The count therefore goes from 1 to 2, not to 3.
    run(std::move(second));
    run(std::move(first));
    EXPECT_EQ(asked(), 2u);
}

} // namespace
