/*
 * Drives the support chat screen through loading, polling, editing, refusal, retry and read
 * marking. Each test scripts the answers for the message path, creates the screen, waits for the
 * controller or a bubble to reach the expected state, and then inspects named widgets. Later loads
 * are triggered by calling the controller's refresh directly, so the order of the scripted answers
 * decides what each refresh sees.
 */
#include "app/screens/support/support_chat_screen.h"
#include "app/widgets/kit/ai_chat_bubble.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/support_stand_in.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class SupportChatScreenTest : public testing::Test, public SupportStandIn {
protected:
    // Without an owner id the screen shows the user's own chat; with one it shows that user's
    // thread as an administrator sees it.
    std::unique_ptr<SupportChatScreen> shownChat(std::optional<QString> ownerId = std::nullopt)
    {
        auto screen = std::make_unique<SupportChatScreen>(context(), std::move(ownerId));
        screen->setAttribute(Qt::WA_DontShowOnScreen);
        screen->resize(420, 720);
        screen->show();
        return screen;
    }
    // Returns a visible placeholder for an absent label, so a comparison fails with readable text
    // instead of dereferencing null.
    static QString labelText(const QWidget &root, const QString &name)
    {
        const auto *label = root.findChild<QLabel *>(name);
        return label ? label->text() : u"(missing)"_s;
    }
    // A widget that exists but is hidden counts as not shown, and so does one that was never
    // created. isVisibleTo judges visibility relative to the root and takes a non-const pointer,
    // hence the cast.
    static bool shown(const QWidget &root, const QString &name)
    {
        const auto *widget = root.findChild<QWidget *>(name);
        return widget && widget->isVisibleTo(const_cast<QWidget *>(&root));
    }
};

TEST_F(SupportChatScreenTest, TheHeaderOffersOlderMessagesOnlyAfterAFullFirstPage)
{
    // A first page of 50 is full, so older messages may exist; 49 means the start of the chat is
    // reached and the introduction takes the button's place.
    const struct {
        const char *name;
        int firstPage;
        bool older;
    } rows[] = {{"fullPage", 50, true}, {"shortPage", 49, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The answer for the refresh is a full page in both rows. In the short row the button must
        // still stay hidden, which shows that the first page alone decides and a later poll does
        // not.
        backEnd.routeSequence("GET", kMessagesPath, {messagePage(100, row.firstPage), messagePage(100, 50)});
        auto screen = shownChat();
        EXPECT_TRUE(waitUntil([&] { return !screen->controller().state().loading; }));
        const auto *older = screen->findChild<QPushButton *>(u"support-older"_s);
        EXPECT_EQ(shown(*screen, u"support-older"_s), row.older);
        EXPECT_EQ(shown(*screen, u"support-chat-introduction"_s), !row.older);
        if (row.older)
            EXPECT_EQ(older->text(), u"Бұрынғы хаттар");
        else
            EXPECT_EQ(labelText(*screen, u"support-chat-introduction"_s),
                u"Сұрағыңызды немесе ұсынысыңызды жазыңыз. Жауап осы чатқа келеді.");
        run(screen->controller().refresh());
        EXPECT_EQ(shown(*screen, u"support-older"_s), row.older);
    }
}

TEST_F(SupportChatScreenTest, APollWithTheSameMessagesKeepsTheBubblesAndAnEditReplacesOne)
{
    ordered_json edited = ordered_json::array({message(1), message(2, true, "Түзетілген жауап")});
    // The first two answers are identical, so the first refresh brings nothing new; the third
    // changes only the text of message 2.
    backEnd.routeSequence("GET", kMessagesPath,
        {messagePage(1, 2), messagePage(1, 2), StandInAnswer::json(QByteArray::fromStdString(edited.dump()))});
    auto screen = shownChat();
    EXPECT_TRUE(waitUntil([&] { return screen->bubble(2) != nullptr; }));
    // A QPointer turns null when its widget is destroyed. That makes isNull() below a real proof
    // that the old bubble is gone, which a raw pointer could not give.
    const QPointer<QWidget> first = screen->bubble(1);
    const QPointer<QWidget> second = screen->bubble(2);
    run(screen->controller().refresh());
    EXPECT_EQ(screen->bubble(1), first.data());
    EXPECT_EQ(screen->bubble(2), second.data());
    run(screen->controller().refresh());
    // Only the edited message gets a new bubble; the widget of message 1 survives both refreshes.
    EXPECT_EQ(screen->bubble(1), first.data());
    EXPECT_TRUE(second.isNull());
    ASSERT_NE(screen->bubble(2), nullptr);
    EXPECT_EQ(labelText(*screen->bubble(2), u"support-message-text"_s), u"Түзетілген жауап");
    EXPECT_EQ(labelText(*screen->bubble(2), u"support-message-sender"_s), u"Басқарушы");
}

TEST_F(SupportChatScreenTest, AManagersReplySitsOnTheReadersSideOnlyInTheAdministratorView)
{
    ordered_json page = ordered_json::array({message(1), message(2, true)});
    // The same two messages are shown in both views, and only the owner id changes which of them
    // counts as the reader's own.
    const struct {
        const char *name;
        std::optional<QString> owner;
        bool managerOnReadersSide;
    } rows[] = {{"userView", std::nullopt, false}, {"adminView", u"u7"_s, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The administrator's view reads from a path that contains the owner's id, so the route
        // has to match the row.
        backEnd.route("GET", row.owner ? u"/api/support/admin/threads/u7/messages"_s : kMessagesPath,
            StandInAnswer::json(QByteArray::fromStdString(page.dump())));
        auto screen = shownChat(row.owner);
        EXPECT_TRUE(waitUntil([&] { return screen->bubble(2) != nullptr; }));
        const auto *manager = static_cast<AiChatBubble *>(screen->bubble(2));
        const auto *user = static_cast<AiChatBubble *>(screen->bubble(1));
        EXPECT_EQ(manager->isMine(), row.managerOnReadersSide);
        EXPECT_EQ(user->isMine(), !row.managerOnReadersSide);
        // The reader's side is the trailing one.
        EXPECT_EQ(manager->box()->geometry().left() > 0, row.managerOnReadersSide);
        // The expected text comes from the controller's own formatter, so the check depends on the
        // instant, 04:05 UTC, and not on how it is written.
        EXPECT_EQ(labelText(*screen->bubble(2), u"support-message-time"_s),
            SupportChatController::timeLabel(QDateTime(QDate(2025, 3, 3), QTime(4, 5), Qt::UTC)));
    }
}

TEST_F(SupportChatScreenTest, ARejectedSessionHidesTheInputAndAsksToSignIn)
{
    backEnd.route("GET", kMessagesPath, StandInAnswer::json("{}", 401));
    // The token refresh is answered too, but the message path keeps replying 401, so a renewed
    // token does not help and the screen has to ask for sign-in.
    routeRefresh(token({{"sub", "u1"}}));
    auto screen = shownChat();
    EXPECT_TRUE(waitUntil([&] { return screen->controller().state().signInRequired; }));
    EXPECT_FALSE(shown(*screen, u"support-input-row"_s));
    EXPECT_TRUE(shown(*screen, u"support-sign-in"_s));
    EXPECT_EQ(labelText(*screen, u"support-sign-in-text"_s), u"Басқарушыға хат жазу үшін аккаунтқа кіріңіз.");
    EXPECT_EQ(screen->findChild<QPushButton *>(u"support-sign-in-button"_s)->text(), u"Кіру");
}

TEST_F(SupportChatScreenTest, AFirstLoadThatFailsShowsTheFailureViewAndARetryLoadsAgain)
{
    backEnd.routeSequence("GET", kMessagesPath, {StandInAnswer::json("{}", 503), messagePage(1, 1)});
    auto screen = shownChat();
    EXPECT_TRUE(waitUntil([&] { return shown(*screen, u"support-load-failure"_s); }));
    EXPECT_EQ(labelText(*screen, u"support-load-error"_s), u"Хат қызметіне қосылу сәтсіз. Қайта көріңіз.");
    // With no messages loaded the failure takes the whole view, and the small error line must not
    // repeat it.
    EXPECT_FALSE(shown(*screen, u"support-error-line"_s));
    screen->findChild<QPushButton *>(u"support-retry"_s)->click();
    EXPECT_TRUE(waitUntil([&] { return screen->bubble(1) != nullptr; }));
    EXPECT_TRUE(shown(*screen, u"support-messages"_s));
}

TEST_F(SupportChatScreenTest, AReplyFarFromTheNewestEndIsMarkedReadOnlyWhenTheReaderScrollsBack)
{
    // Thirty long messages make the list taller than the 720-pixel screen, so there is something
    // to scroll.
    ordered_json many = ordered_json::array();
    for (int id = 1; id <= 30; ++id)
        many.push_back(message(id, false, "Ұзын хат, ол бірнеше жолға созылады, сондықтан тізім айналдырылады."));
    ordered_json more = many;
    more.push_back(message(31, true));
    backEnd.routeSequence("GET", kMessagesPath,
        {StandInAnswer::json(QByteArray::fromStdString(many.dump())),
            StandInAnswer::json(QByteArray::fromStdString(more.dump()))});
    backEnd.route("POST", kReadPath, StandInAnswer::json("{}"));
    auto screen = shownChat();
    // The first load leaves the list at its newest end, which sends the first read request; later
    // counts build on this 1.
    EXPECT_TRUE(waitUntil([&] { return backEnd.requests("POST", kReadPath).size() == 1; }));
    QScrollBar *bar = screen->messageList()->verticalScrollBar();
    // Guards the step below: the bar needs enough range for a position 61 pixels short of the end
    // to be a real scroll position.
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(bar->maximum() - 61);
    run(screen->controller().refresh());
    // Gives an unwanted read request time to go out; without the wait the count could still be 1
    // merely because nothing had been sent yet.
    run(session.clock.delay(50ms));
    EXPECT_EQ(backEnd.requests("POST", kReadPath).size(), 1u);
    // Reaching the end sends the second request without another load, and the read mark moves to
    // the new reply, 31.
    bar->setValue(bar->maximum());
    EXPECT_TRUE(waitUntil([&] { return backEnd.requests("POST", kReadPath).size() == 2; }));
    EXPECT_EQ(screen->controller().readThroughId(), 31);
}

} // namespace
