/*
 * Checks account deletion, which tries a list of endpoints in turn until one accepts, and the
 * parser that turns a server's error reply into a sentence. The fixture stores a session and user,
 * gives each endpoint an answer by position and counts the requests that arrive. A success must
 * clear the session, token and stored user; a failure must leave all three. The parser test at the
 * end works on plain text and status alone.
 */
#include "app/services/account/server_error_text.h"
#include "app/services/account/user_service.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct DeletionRoute {
    QByteArray method;
    QString path;
};

// The order matters: it is the order in which the service tries the endpoints, and routeDeletion
// pairs answers with it by index.
const DeletionRoute kDeletionRoutes[] = {
    {"DELETE", u"/api/User/profile"_s},
    {"DELETE", u"/api/User/account"_s},
    {"POST", u"/api/User/delete-account"_s},
    {"DELETE", u"/api/User/delete-account"_s},
    {"POST", u"/api/account/delete"_s},
    {"DELETE", u"/api/account"_s},
};

StandInAnswer emptyAnswer(int status)
{
    StandInAnswer answer;
    answer.status = status;
    return answer;
}

class UserServiceDeletionTest : public testing::Test, public AccountStandIn {
protected:
    // Also called by hand for each table row, so it must restore everything a successful deletion
    // removes, starting with the signed-out flag.
    void SetUp() override
    {
        session.session.signedOut = false;
        storeTokens(token({{"sub", "7"}}));
        storeUser({{"id", "7"}});
    }

    // The routes answer these in turn; the routes after them answer 404.
    void routeDeletion(const std::vector<StandInAnswer> &answers)
    {
        // Sets every route each time, so no answer from an earlier row stays behind.
        for (size_t i = 0; i < std::size(kDeletionRoutes); ++i)
            backEnd.route(
                kDeletionRoutes[i].method, kDeletionRoutes[i].path, i < answers.size() ? answers[i] : emptyAnswer(404));
    }

    // The deletion's failure text, or none when it completed.
    std::optional<QString> deleteAccount(UserService &service)
    {
        try {
            run(service.deleteAccount());
            return std::nullopt;
        } catch (const UserError &error) {
            return error.message();
        }
    }

    // Counts the deletion endpoints alone, so a token refresh does not raise the number.
    size_t deletionRequests() const
    {
        size_t count = 0;
        for (const DeletionRoute &route : kDeletionRoutes)
            count += backEnd.requests(route.method, route.path).size();
        return count;
    }
};

TEST_F(UserServiceDeletionTest, WithoutASessionNothingIsSent)
{
    // SetUp has stored a session, so it is ended first. The empty request list below covers this
    // logout as well.
    run(userService()->logout());
    EXPECT_EQ(deleteAccount(*userService()), u"Аккаунтты жою үшін алдымен жүйеге кіріңіз"_s);
    EXPECT_TRUE(backEnd.requests().empty());
}

TEST_F(UserServiceDeletionTest, TriesTheEndpointsInTurnUntilOneDeletes)
{
    StandInAnswer html;
    html.body = "<!doctype html><html><body>Welcome</body></html>";
    html.headers.set("Content-Type", "text/html");
    // A 404 or 405 moves on to the next endpoint. Other failures shown here also move on, but
    // their sentence is kept and reported once all six have been tried; a later one replaces it,
    // as the 409 does after the 500. An empty 400 keeps nothing, so the result is the "not found"
    // sentence. An HTML page is not taken as success, and the 405s after it do not replace its
    // sentence.
    const struct {
        const char *name;
        std::vector<StandInAnswer> answers;
        std::optional<QString> failure;
        size_t requests;
    } rows[] = {
        {"missingThenDeleted", {emptyAnswer(404), emptyAnswer(204)}, std::nullopt, 2},
        {"acceptedWithJson", {emptyAnswer(405), StandInAnswer::json(R"({"ok":true})", 202)}, std::nullopt, 2},
        {"noneFound", {}, u"Аккаунтты жою сервисі табылмады"_s, 6},
        {"htmlPageThenNotAllowed",
            {html, emptyAnswer(405), emptyAnswer(405), emptyAnswer(405), emptyAnswer(405), emptyAnswer(405)},
            u"Аккаунтты жою сервисі HTML бетімен жауап берді"_s, 6},
        {"emptyBadRequestIsNotKept", {emptyAnswer(400)}, u"Аккаунтты жою сервисі табылмады"_s, 6},
        {"badRequestMessageIsKept", {StandInAnswer::json(R"({"message":"Алдымен жазылымды тоқтатыңыз"})", 400)},
            u"Алдымен жазылымды тоқтатыңыз"_s, 6},
        {"serverMessageIsKept", {StandInAnswer::json(R"({"message":"Database is down"})", 500)}, u"Database is down"_s,
            6},
        {"laterFailureReplacesAnEarlierOne", {StandInAnswer::json(R"({"message":"бірінші"})", 500), emptyAnswer(409)},
            u"Деректер қайшылығы анықталды"_s, 6},
        {"statusWithoutText", {emptyAnswer(418)}, u"Аккаунтты жою сәтсіз аяқталды (418)"_s, 6},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // GoogleTest runs SetUp once per test, but the rows that succeed delete the session the
        // next row needs.
        SetUp();
        backEnd.clearRequests();
        routeDeletion(row.answers);
        const auto service = userService();

        EXPECT_EQ(deleteAccount(*service), row.failure);

        EXPECT_EQ(deletionRequests(), row.requests);
        // Ties all three checks to the outcome, so a half-finished sign-out fails in either
        // direction.
        const bool deleted = !row.failure;
        EXPECT_EQ(service->isSignedOut(), deleted);
        EXPECT_EQ(runTask(session.clock, session.tokens.readToken()).has_value(), !deleted);
        EXPECT_EQ(storedUserText().has_value(), !deleted);
    }
    // The POST routes confirm; every request carries the session.
    const StandInRequest post = backEnd.requests("POST", u"/api/User/delete-account"_s).front();
    EXPECT_EQ(post.body, R"({"confirm":true})");
    EXPECT_TRUE(post.headers.value("Authorization").value_or(QByteArray()).startsWith("Bearer "));
    EXPECT_TRUE(backEnd.requests("DELETE", u"/api/User/account"_s).front().body.isEmpty());
}

TEST_F(UserServiceDeletionTest, ARejectionThatOutlivesTheRefreshEndsTheDeletion)
{
    // Both 401 and 403 are answered by one token refresh and one repeat of the same request. If
    // that is rejected too, the deletion stops with the server's text or the status sentence, and
    // the user stays signed in.
    const struct {
        const char *name;
        StandInAnswer answer;
        QString failure;
    } rows[] = {
        {"noText", emptyAnswer(401), u"Кіру деректері қате немесе сессия аяқталды"_s},
        {"ownText", StandInAnswer::json(R"({"message":"Құпиясөзді растаңыз"})", 403), u"Құпиясөзді растаңыз"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        backEnd.clearRequests();
        routeDeletion({row.answer});
        // The extra claim makes the new token differ from the stored one. The refresh itself
        // works, so the second rejection is about the request.
        routeRefresh(token({{"sub", "7"}, {"fresh", true}}));
        const auto service = userService();

        EXPECT_EQ(deleteAccount(*service), row.failure);

        EXPECT_EQ(backEnd.requests("DELETE", u"/api/User/profile"_s).size(), 2u); // before and after the refresh
        EXPECT_EQ(backEnd.requests("POST", u"/api/Auth/refresh-token"_s).size(), 1u);
        // Equal to the count for the first endpoint, so no further endpoint was tried.
        EXPECT_EQ(deletionRequests(), 2u);
        EXPECT_FALSE(service->isSignedOut());
    }
}

TEST(UserServiceErrorText, ReadsTheServersMessageElseTheStatus)
{
    // Longer than the limit of 220, and each letter is a single UTF-16 unit, so left(220) cuts
    // between whole letters.
    const QString longText(300, u'ә');
    // Texts are searched in a fixed order: the first non-blank validation error, then "message"
    // before "error". A null message gives way to "detail", and a stock title such as "Bad
    // Request" gives the raw body. Plain text from a 500 is replaced by a friendly sentence, so a
    // trace does not reach the user.
    const struct {
        const char *name;
        QString body;
        int status;
        // None means that neither body nor status gave a sentence, as for an empty 402 or 405, and
        // the caller has to supply its own.
        std::optional<QString> text;
    } rows[] = {
        {"validationProblem",
            uR"({"title":"ONE OR MORE VALIDATION ERRORS OCCURRED.","errors":{"Email":["Пошта бос","екінші"],"Name":["x"]}})"_s,
            400, u"Пошта бос"_s},
        {"emptyFieldsPassedOver", uR"({"errors":{"A":[],"B":["  ","x"],"C":" Үшінші "},"message":"m"})"_s, 400,
            u"Үшінші"_s},
        {"messageBeforeError", uR"({"error":"e","message":"  Хабар  "})"_s, 409, u"Хабар"_s},
        {"nullMessageSkipped", uR"({"message":null,"detail":"Толығырақ"})"_s, 400, u"Толығырақ"_s},
        {"uninformativeTitleGivesTheBody", uR"({"title":"Bad Request"})"_s, 400, uR"({"title":"Bad Request"})"_s},
        {"informativeTitle", uR"({"title":"Аккаунт бұғатталған"})"_s, 423, u"Аккаунт бұғатталған"_s},
        {"list", uR"([" бірінші ", "екінші"])"_s, 400, u"бірінші"_s},
        {"plainTextCut", longText, 422, longText.left(220)},
        {"plainServerErrorFriendly", u"Traceback: at Db.Connect()"_s, 500, u"Сервер ішінде қате пайда болды"_s},
        {"jsonWithoutTextServerError", u"{}"_s, 503, u"Сервис уақытша қолжетімсіз (503)"_s},
        {"htmlBadGateway", u"<html><body>502</body></html>"_s, 502, u"Сервер уақытша қолжетімсіз (502 Bad Gateway)"_s},
        {"emptyNotAllowed", u"  "_s, 405, std::nullopt},
        {"emptyTooMany", {}, 429, u"Сұраныс тым жиі жіберілді, кейінірек қайталап көріңіз"_s},
        {"emptyNotImplemented", {}, 501, u"Сервер уақытша қолжетімсіз (501)"_s},
        {"emptyGatewayTimeout", {}, 504, u"Серверден жауап кешікті (504 Gateway Timeout)"_s},
        {"emptyInsufficientStorage", {}, 507, u"Сервер уақытша қолжетімсіз (507)"_s},
        {"emptyPaymentRequired", {}, 402, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ServerErrorText::parseErrorMessage(row.body, row.status), row.text);
    }
}

} // namespace
