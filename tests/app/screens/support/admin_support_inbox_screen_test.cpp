#include "app/screens/support/admin_support_inbox_screen.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/support_stand_in.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class AdminSupportInboxScreenTest : public testing::Test, public SupportStandIn {
protected:
    std::unique_ptr<AdminSupportInboxScreen> shownInbox()
    {
        auto screen = std::make_unique<AdminSupportInboxScreen>(context());
        // Lets show() run the usual show and layout events without putting a window on the
        // display.
        screen->setAttribute(Qt::WA_DontShowOnScreen);
        screen->resize(420, 720);
        screen->show();
        return screen;
    }
    static QPushButton *olderButton(const QWidget &screen)
    {
        return screen.findChild<QPushButton *>(u"support-inbox-older"_s);
    }
};

TEST_F(AdminSupportInboxScreenTest, CardsShowABadgeOrAChevronAndAFullPageOffersOlderThreads)
{
    ordered_json first = ordered_json::array();
    first.push_back(thread("a", 300, 4));
    // Makes a full page of 30: "a" with id 300 and "t1" to "t29" with 299 down to 271. The lowest
    // id, 271, is the beforeId expected later.
    for (int at = 1; at < 30; ++at)
        first.push_back(thread("t" + std::to_string(at), 300 - at));
    // The second page holds 29 threads, one short of full, so the total becomes 30 + 29 = 59 and
    // the button for older threads goes away.
    backEnd.routeSequence(
        "GET", kThreadsPath, {StandInAnswer::json(QByteArray::fromStdString(first.dump())), threadPage(200, 29)});
    auto screen = shownInbox();
    EXPECT_TRUE(waitUntil([&] { return olderButton(*screen) != nullptr; }));
    EXPECT_EQ(olderButton(*screen)->text(), u"Бұрынғы хаттар");
    const QWidget *withBadge = screen->findChild<QWidget *>(u"support-thread-a"_s);
    ASSERT_NE(withBadge, nullptr);
    EXPECT_EQ(withBadge->findChild<QLabel *>(u"support-thread-badge"_s)->text(), u"4");
    const QWidget *read = screen->findChild<QWidget *>(u"support-thread-t1"_s);
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read->findChild<QWidget *>(u"support-thread-chevron"_s), nullptr);
    EXPECT_EQ(read->findChild<QWidget *>(u"support-thread-badge"_s), nullptr);

    olderButton(*screen)->click();
    EXPECT_TRUE(waitUntil([&] { return screen->controller().state().threads.size() == 59; }));
    EXPECT_EQ(backEnd.requests("GET", kThreadsPath).back().queryValue(u"beforeId"_s), u"271"_s);
    EXPECT_EQ(olderButton(*screen), nullptr);
}

TEST_F(AdminSupportInboxScreenTest, SaysWhenNothingCameAndWhatARefusalOrAnAccountChangeMeans)
{
    // The first load gets an empty list and the explicit second load a 403, so one screen passes
    // through both messages.
    backEnd.routeSequence("GET", kThreadsPath, {StandInAnswer::json("[]"), StandInAnswer::json("{}", 403)});
    notifications->bindUser(user(u"admin1"_s, true));
    auto screen = shownInbox();
    EXPECT_TRUE(waitUntil([&] { return screen->findChild<QLabel *>(u"support-inbox-empty"_s) != nullptr; }));
    EXPECT_EQ(screen->findChild<QLabel *>(u"support-inbox-empty"_s)->text(), u"Әзірге хат келген жоқ.");
    run(screen->controller().load());
    EXPECT_EQ(screen->findChild<QLabel *>(u"support-inbox-error"_s)->text(), u"Бұл хаттарды көруге рұқсатыңыз жоқ.");
    notifications->bindUser(user(u"admin2"_s, true));
    EXPECT_TRUE(waitUntil([&] {
        const auto *error = screen->findChild<QLabel *>(u"support-inbox-error"_s);
        return error && error->text() == u"Аккаунт өзгерді. Бұл бетті қайта ашыңыз.";
    }));
    // The empty-list label must give way to the error; otherwise both would show at once.
    EXPECT_EQ(screen->findChild<QLabel *>(u"support-inbox-empty"_s), nullptr);
}

} // namespace
