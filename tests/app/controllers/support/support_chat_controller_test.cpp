#include "app/controllers/support/support_chat_controller.h"
#include "app/services/support/support_texts.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/support_stand_in.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class SupportChatControllerTest : public testing::Test, public SupportStandIn {
protected:
    // A chat whose list sits `distance` from its newest end, on top, with `input` in its field.
    std::unique_ptr<SupportChatController> chat(std::optional<QString> ownerId = std::nullopt)
    {
        auto controller = std::make_unique<SupportChatController>(context(), std::move(ownerId));
        // The callbacks read and write the fixture's fields when they are called, so a test can
        // change onTop, distance or input at any point without setting the view again. They
        // capture the fixture, so the controller must not outlive it.
        controller->setView({[this] { return onTop; }, [this] { return std::optional<double>(distance); },
            [this] { return input; }, [this] { input.clear(); }, [this] { distance = 0; }});
        return controller;
    }
    QList<qint64> ids(const SupportChatController &controller) const
    {
        QList<qint64> result;
        for (const SupportMessage &message : controller.state().messages)
            result << message.id;
        return result;
    }
    // Lists the clientRequestId of each posted message in the order of sending, failed attempts
    // included, which lets a test compare one attempt with the next.
    QStringList sentRequestIds() const
    {
        QStringList result;
        for (const StandInRequest &request : backEnd.requests("POST", kMessagesPath))
            result << QString::fromStdString(ordered_json::parse(request.body.toStdString()).at("clientRequestId"));
        return result;
    }
    // Lists the throughMessageId of each read mark the back end received, whether or not it was
    // answered with success. What the controller holds as confirmed is readThroughId().
    std::vector<qint64> readMarks() const
    {
        std::vector<qint64> result;
        for (const StandInRequest &request : backEnd.requests("POST", kReadPath))
            result.push_back(ordered_json::parse(request.body.toStdString()).at("throughMessageId").get<qint64>());
        return result;
    }

    bool onTop = true;
    double distance = 0;
    QString input;
};

// A page of 50 is full and means older messages may exist; 49 means there are none. The second
// refresh returns the opposite size in each row, so hasOlder would flip if a later refresh were
// allowed to decide it.
TEST_F(SupportChatControllerTest, OnlyTheFirstPageDecidesWhetherOlderMessagesExist)
{
    const struct {
        const char *name;
        int firstPage;
        bool hasOlder;
    } rows[] = {{"fullPage", 50, true}, {"shortPage", 49, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.routeSequence(
            "GET", kMessagesPath, {messagePage(100, row.firstPage), messagePage(100, row.firstPage == 50 ? 49 : 50)});
        auto controller = chat();
        run(controller->refresh());
        EXPECT_EQ(controller->state().hasOlder, row.hasOlder);
        EXPECT_FALSE(controller->state().loading);
        run(controller->refresh());
        EXPECT_EQ(controller->state().hasOlder, row.hasOlder);
    }
}

TEST_F(SupportChatControllerTest, OlderPagesAskBeforeTheOldestAndDecideWhetherMoreExist)
{
    // messagePage counts up, so this page holds 100 to 149 and its oldest message, 100, becomes
    // the cursor for older().
    backEnd.route("GET", kMessagesPath, messagePage(100, 50));
    auto controller = chat();
    run(controller->refresh());
    backEnd.clearRequests();
    backEnd.route("GET", kMessagesPath, messagePage(80, 20));
    run(controller->older());
    const std::vector<StandInRequest> asked = backEnd.requests("GET", kMessagesPath);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front().queryValue(u"beforeId"_s), u"100"_s);
    // The older page holds 80 to 99. Its 20 messages are fewer than a full page, so nothing older
    // is expected, and the list grows to 50 + 20 = 70.
    EXPECT_FALSE(controller->state().hasOlder);
    EXPECT_EQ(controller->state().messages.size(), 70);
    EXPECT_EQ(controller->state().messages.front().id, 80);
}

TEST_F(SupportChatControllerTest, MergingKeepsOneMessagePerIdentifierAndTakesTheServersEdit)
{
    const auto make = [](qint64 id, const QString &text) {
        SupportMessage message;
        message.id = id;
        message.text = text;
        return message;
    };
    // Both lists hold identifier 3, and the text from the second argument wins. The first list is
    // given as 3, 1 to show that the result is sorted by identifier and does not rely on sorted
    // input.
    const QList<SupportMessage> merged
        = SupportChatController::merge({make(3, u"c"_s), make(1, u"a"_s)}, {make(2, u"b"_s), make(3, u"edited"_s)});
    ASSERT_EQ(merged.size(), 3);
    EXPECT_EQ(merged[0].id, 1);
    EXPECT_EQ(merged[1].id, 2);
    EXPECT_EQ(merged[2].text, u"edited");
    // Nothing is ever removed by a merge.
    EXPECT_EQ(SupportChatController::merge(merged, {}).size(), 3);
}

TEST_F(SupportChatControllerTest, ARetryOfTheSameTextKeepsItsRequestIdentifierAndAnEditedTextGetsANewOne)
{
    const QByteArray stored = QByteArray::fromStdString(message(7).dump());
    // Two failures come before the success, so the first two attempts can carry the same text and
    // the third an edited one.
    backEnd.routeSequence("POST", kMessagesPath,
        {StandInAnswer::json("{}", 503), StandInAnswer::json("{}", 503), StandInAnswer::json(stored)});
    auto controller = chat();
    input = u"  Сәлем  "_s;
    run(controller->send());
    EXPECT_EQ(controller->state().errorText, SupportTexts::connectFailed);
    // After a failure the input stays exactly as typed, outer blanks included, so the reader can
    // retry without typing again.
    EXPECT_EQ(input, u"  Сәлем  "_s);
    run(controller->send());
    input = u"Сәлем!"_s;
    run(controller->send());
    const QStringList sent = sentRequestIds();
    ASSERT_EQ(sent.size(), 3);
    // The same identifier marks the second attempt as a repeat of the first message, while the
    // edited text counts as a new message.
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_NE(sent[2], sent[1]);
    // The stored message joins the list, the input empties and the pending identifier goes.
    EXPECT_EQ(ids(*controller), QList<qint64>({7}));
    EXPECT_TRUE(input.isEmpty());
    EXPECT_FALSE(controller->state().pendingRequestId.has_value());
    EXPECT_FALSE(controller->state().sending);
}

TEST_F(SupportChatControllerTest, ATextTheServiceRefusesShowsTheLengthRuleAndStays)
{
    auto controller = chat();
    // One character over the limit of 4000. The refusal comes before any request is made, and the
    // text stays so that it can be shortened.
    input = QString(4001, u'ә');
    run(controller->send());
    EXPECT_EQ(controller->state().errorText, u"Хат 1–4000 таңба болуы тиіс.");
    EXPECT_EQ(input.size(), 4001);
    EXPECT_TRUE(backEnd.requests("POST", kMessagesPath).empty());
    // A blank input sends nothing at all.
    input = u"   "_s;
    run(controller->send());
    EXPECT_TRUE(backEnd.requests("POST", kMessagesPath).empty());
    EXPECT_FALSE(controller->state().sending);
}

TEST_F(SupportChatControllerTest, TheNewestMessageIsMarkedReadOnlyNearTheNewestEndOnTopAndInFront)
{
    // The first page holds 10 to 12, so 12 is marked. The second adds 13, which stays unmarked
    // until the list is near its newest end, the chat is on top and the program is in front.
    backEnd.routeSequence("GET", kMessagesPath, {messagePage(10, 3), messagePage(10, 4)});
    backEnd.route("POST", kReadPath, StandInAnswer::json("{}"));
    auto controller = chat();
    run(controller->refresh());
    EXPECT_TRUE(waitUntil([this] { return readMarks().size() == 1; }));
    EXPECT_EQ(readMarks(), std::vector<qint64>({12}));

    // A reply arrives while the reader is 61 px up: nothing is marked until they scroll back.
    distance = 61;
    run(controller->refresh());
    run(session.clock.delay(50ms));
    EXPECT_EQ(readMarks().size(), 1u);
    // From here one condition at a time blocks the mark. A distance of 60 is near enough where 61
    // was not, so first only onTop holds it back, and after that only the paused state.
    onTop = false;
    distance = 60;
    controller->markVisibleRead();
    controller->lifecycleChanged(AppLifecycleState::Paused);
    onTop = true;
    controller->markVisibleRead();
    run(session.clock.delay(50ms));
    EXPECT_EQ(readMarks().size(), 1u);
    controller->lifecycleChanged(AppLifecycleState::Resumed);
    controller->markVisibleRead();
    EXPECT_TRUE(waitUntil([this] { return readMarks().size() == 2; }));
    EXPECT_EQ(readMarks().back(), 13);
    EXPECT_EQ(controller->readThroughId(), 13);
}

TEST_F(SupportChatControllerTest, AFailedReadMarkIsTriedAgainAtTheNextTrigger)
{
    backEnd.route("GET", kMessagesPath, messagePage(10, 1));
    // The first mark is answered with 500 and the second with success, so the same message has to
    // be posted twice.
    backEnd.routeSequence("POST", kReadPath, {StandInAnswer::json("{}", 500), StandInAnswer::json("{}")});
    auto controller = chat();
    run(controller->refresh());
    // After the failure readThroughId() has to be 0. If it kept 10, message 10 would count as read
    // and the next trigger would send nothing.
    EXPECT_TRUE(waitUntil([&] { return readMarks().size() == 1 && controller->readThroughId() == 0; }));
    controller->markVisibleRead();
    EXPECT_TRUE(waitUntil([&] { return readMarks().size() == 2; }));
    // The second request is seen before its answer has been handled, so the answer gets a moment
    // to arrive before readThroughId() is checked.
    run(session.clock.delay(50ms));
    EXPECT_EQ(controller->readThroughId(), 10);
}

TEST_F(SupportChatControllerTest, TheReadersOwnMessagesSitOnTheirSideInEachView)
{
    SupportMessage managerReply;
    managerReply.isAdminReply = true;
    SupportMessage userMessage;
    // Without an owner the chat is the user's own view; with an owner identifier it is the
    // administrator's view of that user's chat. isMine() turns round between the two for the same
    // message.
    const auto userView = chat();
    const auto adminView = chat(u"u7"_s);
    EXPECT_FALSE(userView->isMine(managerReply));
    EXPECT_TRUE(userView->isMine(userMessage));
    EXPECT_TRUE(adminView->isMine(managerReply));
    EXPECT_FALSE(adminView->isMine(userMessage));
}

TEST(SupportChatTimeLabel, ShowsLocalDayAndMonthWithoutZerosAndTheTimeWithTwoDigits)
{
    // Starting from local time and passing UTC makes the expected text the same in whatever time
    // zone the test runs, and it shows that timeLabel converts back to local time.
    const QDateTime local(QDate(2025, 3, 3), QTime(9, 5), Qt::LocalTime);
    EXPECT_EQ(SupportChatController::timeLabel(local.toUTC()), u"3.3 · 09:05");
    const QDateTime december(QDate(2025, 12, 24), QTime(23, 59), Qt::LocalTime);
    EXPECT_EQ(SupportChatController::timeLabel(december.toUTC()), u"24.12 · 23:59");
}

TEST_F(SupportChatControllerTest, AnAccountChangeEmptiesTheListAndLoadsTheNewConversation)
{
    backEnd.routeSequence("GET", kMessagesPath, {messagePage(10, 3), messagePage(500, 2)});
    notifications->bindUser(user(u"u1"_s));
    auto controller = chat();
    controller->start();
    EXPECT_TRUE(waitUntil([&] { return controller->state().messages.size() == 3; }));
    input = u"жарты хат"_s;
    const quint64 generation = controller->generation();

    bool sawSpinner = false;
    // The empty list with its spinner is a passing state, gone by the time the new messages are
    // in. It is therefore noted on each change signal, and once seen it stays noted.
    QObject::connect(controller.get(), &SupportChatController::changed,
        [&] { sawSpinner |= controller->state().loading && controller->state().messages.isEmpty(); });
    notifications->bindUser(user(u"u2"_s));
    EXPECT_TRUE(waitUntil([&] { return ids(*controller) == QList<qint64>({500, 501}); }));
    EXPECT_TRUE(sawSpinner);
    // The generation grows with the account change, so a value taken earlier no longer matches.
    // The half-written text belonged to the former account and goes too.
    EXPECT_GT(controller->generation(), generation);
    EXPECT_TRUE(input.isEmpty());
    EXPECT_EQ(controller->readThroughId(), 0);
}

// An answer the chat cannot read (NaN is no JSON) says so in Kazakh; the program's own note stays in its log.
TEST_F(SupportChatControllerTest, AnUnreadableAnswerIsToldInKazakh)
{
    backEnd.route("GET", kMessagesPath, StandInAnswer::json(R"([{"id":NaN}])"));
    auto controller = chat();
    run(controller->refresh());
    EXPECT_TRUE(controller->state().loadFailed);
    EXPECT_EQ(controller->state().errorText, SupportTexts::unreadableAnswer);
}

TEST_F(SupportChatControllerTest, ARejectedSessionAsksForSignInAndEmptiesTheList)
{
    // The first refresh succeeds. The second meets a 401, and the other 401 is there for the
    // repeat made with the renewed token that routeRefresh provides, so renewal alone cannot
    // rescue the session.
    backEnd.routeSequence(
        "GET", kMessagesPath, {messagePage(10, 2), StandInAnswer::json("{}", 401), StandInAnswer::json("{}", 401)});
    routeRefresh(token({{"sub", "u1"}}));
    auto controller = chat();
    run(controller->refresh());
    run(controller->refresh());
    EXPECT_TRUE(controller->state().signInRequired);
    EXPECT_TRUE(controller->state().messages.isEmpty());
    EXPECT_TRUE(controller->state().errorText.has_value());
    // Nothing is sent while sign-in is required.
    input = u"Сәлем"_s;
    run(controller->send());
    EXPECT_TRUE(backEnd.requests("POST", kMessagesPath).empty());
}

TEST_F(SupportChatControllerTest, ClosingTheChatDuringASendTouchesNothing)
{
    StandInAnswer held = StandInAnswer::json(QByteArray::fromStdString(message(9).dump()));
    held.gate = std::make_shared<StandInGate>();
    backEnd.route("POST", kMessagesPath, held);
    auto controller = chat();
    input = u"Сәлем"_s;
    QObject context;
    // The controller is destroyed while its request is held and before the gate opens, so the
    // answer can only arrive after it is gone. With the order reversed, the answer might still
    // find it alive.
    held.gate->whenReached(&context, [&] {
        controller.reset();
        held.gate->open();
    });
    QCoro::Task<> sending = controller->send();
    run(std::move(sending));
    EXPECT_EQ(controller, nullptr);
    // The input was neither cleared nor jumped away from.
    EXPECT_EQ(input, u"Сәлем");
    EXPECT_EQ(distance, 0);
}

TEST_F(SupportChatControllerTest, ThePollRefreshesEveryEightSecondsOnlyOnTopAndInFront)
{
    backEnd.route("GET", kMessagesPath, messagePage(10, 1));
    auto controller = chat();
    controller->start();
    EXPECT_TRUE(waitUntil([&] { return !controller->state().loading; }));
    const auto asked = [this] { return backEnd.requests("GET", kMessagesPath).size(); };
    // Drops the request of the initial load, so the counts below start from zero.
    backEnd.clearRequests();
    run(session.clock.delay(8s));
    EXPECT_TRUE(waitUntil([&] { return asked() == 1; }));
    onTop = false;
    run(session.clock.delay(8s));
    run(session.clock.delay(50ms));
    EXPECT_EQ(asked(), 1u);
    // Back on top before hiding, so that only the lifecycle state can hold the poll back. The 16
    // seconds cover two poll periods.
    onTop = true;
    controller->lifecycleChanged(AppLifecycleState::Hidden);
    EXPECT_FALSE(controller->isPolling());
    run(session.clock.delay(16s));
    EXPECT_EQ(asked(), 1u);
    // Coming back refreshes at once and polls again.
    controller->lifecycleChanged(AppLifecycleState::Resumed);
    // The clock is not moved on here, so this request comes from the return itself and not from a
    // poll that fell due.
    EXPECT_TRUE(waitUntil([&] { return asked() == 2; }));
    EXPECT_TRUE(controller->isPolling());
}

} // namespace
