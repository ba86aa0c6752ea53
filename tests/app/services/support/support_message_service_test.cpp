#include "app/models/support/support_record_fields.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/support/support_message_service.h"
#include "app/services/support/support_request_id.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/qstring_printer.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Passes requests on and keeps each URL exactly as it was sent (the stand-in's log holds decoded paths).
class SentUrls final : public HttpClient {
public:
    SentUrls(std::unique_ptr<HttpClient> wire, QStringList &urls)
        : m_wire(std::move(wire))
        , m_urls(urls)
    {
    }
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        // Taken down before the request is moved into the wire, because its URL cannot be relied
        // on after the move.
        m_urls << request.url.toString(QUrl::FullyEncoded);
        return m_wire->send(std::move(request));
    }
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override
    {
        m_urls << request.url.toString(QUrl::FullyEncoded);
        return m_wire->open(std::move(request));
    }

private:
    std::unique_ptr<HttpClient> m_wire;
    QStringList &m_urls;
};

const QString kSummary = u"/api/support/summary"_s;
const QString kMessages = u"/api/support/messages"_s;

// One complete, valid message record; tests get a bad one by changing or erasing a single key of
// it.
QByteArray messageJson(int id, const char *clientRequestId = "c1")
{
    ordered_json message = {{"id", id}, {"clientRequestId", clientRequestId}, {"senderName", "Асель"},
        {"isAdminReply", false}, {"text", "Сәлем"}, {"createdAtUtc", "2025-01-02T03:04:05Z"}};
    return QByteArray::fromStdString(message.dump());
}

class SupportMessageServiceTest : public testing::Test, public AccountStandIn {
protected:
    SupportMessageServiceTest()
    {
        accessToken = token({{"sub", "7"}});
        storeTokens(accessToken);
        service = std::make_unique<SupportMessageService>(
            SupportMessageService::Context {session.userContext().routing, {session.preferences, &session.tokens}},
            userService(), std::make_unique<SentUrls>(transport(), sentUrls));
    }
    // The base classes are destroyed after this body, so the session the service points into still
    // exists while it is disposed.
    ~SupportMessageServiceTest() override { service->dispose(); }

    // Hands the exception back as a value, so a test can ask whether a call failed at all without
    // naming the error type; nullptr means the call went through.
    template<typename T>
    std::exception_ptr failure(QCoro::Task<T> task)
    {
        try {
            run(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    // Catches UserError alone: another exception passes through and fails the test. A call that
    // succeeds gives a marker text that equals none of the expected sentences, so it shows up as a
    // mismatch too.
    template<typename T>
    QString userErrorText(QCoro::Task<T> task)
    {
        try {
            run(std::move(task));
        } catch (const UserError &error) {
            return error.message();
        }
        return u"(no UserError)"_s;
    }

    QString accessToken;
    // Declared before the service and therefore destroyed after it: the recorder owned by the
    // service holds a reference to this list.
    QStringList sentUrls;
    std::unique_ptr<SupportMessageService> service;
};

TEST_F(SupportMessageServiceTest, SendsTheTrimmedTextAndRefusesAWrongLengthWithoutARequest)
{
    backEnd.route("POST", kMessages, StandInAnswer::json(messageJson(9, "req-1")));
    // The letter takes two bytes in UTF-8, so this is 8000 bytes and passes only if the limit
    // counts characters. With the blanks added below the raw text has 3 + 4000 + 2 = 4005
    // characters, so trimming has to come before the length check.
    const QString longest = QString(4000, u'ә');
    const SupportMessage sent = run(service->send(std::nullopt, u"req-1"_s, u"  \n"_s + longest + u"\t "_s));
    EXPECT_EQ(sent.id, 9);
    ASSERT_EQ(backEnd.requests("POST", kMessages).size(), 1u);
    const StandInRequest request = backEnd.requests("POST", kMessages).front();
    EXPECT_EQ(*json::parse(request.body.toStdString()),
        ordered_json({{"text", longest.toStdString()}, {"clientRequestId", "req-1"}}));
    EXPECT_EQ(request.headers.value("Authorization"), "Bearer " + accessToken.toUtf8());
    EXPECT_EQ(request.headers.value("Content-Type"), "application/json");

    // The accepted POST is still in the log; without this the closing check for an empty log would
    // fail.
    backEnd.clearRequests();
    const struct {
        const char *name;
        QString text;
    } refused[] = {{"over4000", QString(4001, u'a')}, {"blank", u"   "_s}, {"empty", QString()}};
    for (const auto &row : refused) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(userErrorText(service->send(std::nullopt, u"req-2"_s, row.text)), u"Хат 1–4000 таңба болуы тиіс.");
    }
    EXPECT_TRUE(backEnd.requests().empty());
}

TEST_F(SupportMessageServiceTest, BuildsThePathsOfOwnersAndPages)
{
    // Routes are given with decoded paths, where the slash inside the owner id looks like one more
    // folder. The log alone could not tell a correct request from one with a bare slash, which is
    // why the recorded URLs are compared below.
    backEnd.route("GET", u"/api/support/admin/threads/a/b c/messages"_s, StandInAnswer::json("[]"));
    backEnd.route("GET", kMessages, StandInAnswer::json("[]"));
    backEnd.route("GET", u"/api/support/admin/threads"_s, StandInAnswer::json("[]"));
    backEnd.route("POST", u"/api/support/admin/threads/a/b c/read"_s, StandInAnswer::json(""));
    run(service->messages(u"a/b c"_s));
    run(service->messages(std::nullopt, 120));
    run(service->inbox());
    run(service->markRead(57, u"a/b c"_s));
    const QString base = backEnd.url(u"/api/support"_s).toString();
    // The list follows the order of the four calls. In the owner id "a/b c" the slash becomes %2F
    // and the blank %20, so the id stays one path segment.
    EXPECT_EQ(sentUrls,
        QStringList({base + u"/admin/threads/a%2Fb%20c/messages"_s, base + u"/messages?beforeId=120"_s,
            base + u"/admin/threads"_s, base + u"/admin/threads/a%2Fb%20c/read"_s}));
    EXPECT_EQ(*json::parse(backEnd.requests("POST", u"/api/support/admin/threads/a/b c/read"_s)[0].body.toStdString()),
        ordered_json({{"throughMessageId", 57}}));
}

TEST_F(SupportMessageServiceTest, RepeatsOnceAfterARefreshedTokenAndThenAsksToSignInAgain)
{
    // The extra claim makes this token differ from the stored one for the same account, so the
    // Authorization header shows which of the two was sent.
    const QString fresh = token({{"sub", "7"}, {"v", 2}});
    routeRefresh(fresh);
    backEnd.routeSequence(
        "GET", kSummary, {StandInAnswer::json("{}", 401), StandInAnswer::json(R"({"unreadCount":3})")});
    EXPECT_EQ(run(service->summary()).unreadCount, 3);
    const std::vector<StandInRequest> asked = backEnd.requests("GET", kSummary);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].headers.value("Authorization"), "Bearer " + fresh.toUtf8());

    backEnd.clearRequests();
    // From here each attempt is refused, even after the token was refreshed. The call then has to
    // end in AuthRequiredException.
    backEnd.route("GET", kSummary, StandInAnswer::json("{}", 401));
    try {
        run(service->summary());
        ADD_FAILURE() << "no failure";
    } catch (const AuthRequiredException &error) {
        EXPECT_EQ(error.message(), u"Аккаунтқа қайта кіріңіз.");
    }
    // The first attempt and one repeat; a client that went on repeating after each refresh would
    // exceed two.
    EXPECT_EQ(backEnd.requests("GET", kSummary).size(), 2u);
}

TEST_F(SupportMessageServiceTest, WithoutATokenSendsNothing)
{
    // Removes the token from the store the service was given a pointer to. The text expected below
    // differs from the one after a refused repeat, so the two cases cannot be confused.
    run(session.tokens.deleteToken());
    try {
        run(service->summary());
        ADD_FAILURE() << "no failure";
    } catch (const AuthRequiredException &error) {
        EXPECT_EQ(error.message(), u"Хат жазу үшін аккаунтқа кіріңіз.");
    }
    EXPECT_TRUE(backEnd.requests("GET", kSummary).empty());
}

TEST_F(SupportMessageServiceTest, TellsEachFailedAnswerByItsText)
{
    // 403 and 404 have fixed texts. For a 500 the server's own sentence is shown if the body is
    // JSON with a text under "message"; an HTML page or a number there leads to the general
    // connection text.
    const struct {
        const char *name;
        StandInAnswer answer;
        QString text;
    } rows[] = {
        {"forbidden", StandInAnswer::json("{}", 403), u"Бұл хаттарды көруге рұқсатыңыз жоқ."_s},
        {"missing", StandInAnswer::json("{}", 404), u"Хат қызметі әзірге қолжетімсіз. Кейін қайта көріңіз."_s},
        {"serverSentence", StandInAnswer::json(R"({"message":"Күнделікті шек бітті"})", 500),
            u"Күнделікті шек бітті"_s},
        {"htmlPage", StandInAnswer::text("<html><body>Bad gateway</body></html>", 500),
            u"Хат қызметіне қосылу сәтсіз. Қайта көріңіз."_s},
        {"numericMessage", StandInAnswer::json(R"({"message":12})", 500),
            u"Хат қызметіне қосылу сәтсіз. Қайта көріңіз."_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.route("GET", kSummary, row.answer);
        EXPECT_EQ(userErrorText(service->summary()), row.text);
    }
}

TEST_F(SupportMessageServiceTest, ReadsRepliesStrictly)
{
    backEnd.route("POST", u"/api/support/read"_s, StandInAnswer::json(""));
    backEnd.route("PUT", u"/api/support/devices"_s, StandInAnswer::json("  "));
    // Calls without a result accept an empty or blank reply body. The summary below has a record
    // to read, so the same empty body is a failure there.
    run(service->markRead(5));
    run(service->registerDevice(u"tok"_s, u"Linux"_s));
    EXPECT_EQ(*json::parse(backEnd.requests("PUT", u"/api/support/devices"_s)[0].body.toStdString()),
        ordered_json({{"token", "tok"}, {"platform", "Linux"}}));

    backEnd.route("GET", kSummary, StandInAnswer::json(""));
    EXPECT_NE(failure(service->summary()), nullptr);

    // A whole number written as 2.0 is still read as the integer 2, and the two absent keys become
    // empty optionals.
    backEnd.route("GET", kSummary, StandInAnswer::json(R"({"unreadCount":2.0})"));
    EXPECT_EQ(run(service->summary()), (SupportSummary {2, std::nullopt, std::nullopt}));

    ordered_json list = ordered_json::array({*json::parse(messageJson(1).toStdString())});
    list.push_back(*json::parse(messageJson(2).toStdString()));
    // The first record stays valid: one bad record makes the whole list fail instead of being left
    // out of it.
    list[1].erase("clientRequestId");
    backEnd.route("GET", kMessages, StandInAnswer::json(QByteArray::fromStdString(list.dump())));
    EXPECT_THROW(run(service->messages(std::nullopt)), supportFields::RecordError);
}

TEST(SupportRecords, FailOnAMissingOrMistypedKey)
{
    const ordered_json message = *json::parse(messageJson(4).toStdString());
    EXPECT_EQ(
        SupportMessage::fromJson(message).createdAtUtc, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));
    // Each row puts a value of the wrong kind under one key. Nothing is converted: "4" is no id
    // and 1 is no true.
    const struct {
        const char *name;
        const char *key;
        ordered_json value;
    } broken[] = {{"idAsText", "id", "4"}, {"adminAsNumber", "isAdminReply", 1},
        {"timeNotADate", "createdAtUtc", "soon"}, {"nullText", "text", nullptr}};
    for (const auto &row : broken) {
        SCOPED_TRACE(row.name);
        // A new copy for each row, so that the change of an earlier row cannot cause the failure
        // of a later one.
        ordered_json changed = message;
        changed[row.key] = row.value;
        EXPECT_THROW(SupportMessage::fromJson(changed), supportFields::RecordError);
    }
    const ordered_json thread = {{"ownerId", "u1"}, {"displayName", "Асель"}, {"unreadCount", 1}, {"lastMessageId", 8},
        {"lastMessageText", "..."}, {"lastMessageAtUtc", "2025-01-02T03:04:05+05:00"}};
    // The offset is taken off: 03:04:05 on 2 January at +05:00 is five hours earlier in UTC,
    // 22:04:05 on 1 January.
    EXPECT_EQ(SupportThread::fromJson(thread).lastMessageAtUtc.toString(Qt::ISODate), u"2025-01-01T22:04:05Z");
    EXPECT_THROW(SupportSummary::fromJson({{"latestUnreadId", 3}}), supportFields::RecordError);
}

TEST(SupportRequestId, IsAVersion4Uuid)
{
    const QString first = newSupportRequestId();
    const QString second = newSupportRequestId();
    EXPECT_NE(first, second);
    for (const QString &id : {first, second}) {
        ASSERT_EQ(id.size(), 36);
        // The version digit opens the third group, at 8 + 1 + 4 + 1 = 14; the variant digit opens
        // the fourth, at 14 + 4 + 1 = 19.
        EXPECT_EQ(id[14], u'4');
        EXPECT_TRUE(u"89ab"_s.contains(id[19])) << id.toStdString();
        EXPECT_EQ(id, id.toLower());
    }
    // With every bit set, the digits that differ from f are those the function forces: the version
    // digit becomes 4, and the two top variant bits become 10, which turns 1111 into 1011, or b.
    std::array<quint8, 16> ones {};
    ones.fill(0xFF);
    EXPECT_EQ(supportRequestIdFromBytes(ones), u"ffffffff-ffff-4fff-bfff-ffffffffffff");
}

} // namespace
