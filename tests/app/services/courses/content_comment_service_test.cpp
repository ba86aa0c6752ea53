/*
 * Checks listing, adding, liking and unliking comments on course content against scripted replies.
 * One case follows a list and an addition through to the decoded values and the exact request; the
 * other runs a table of replies and compares the text of each failure. The services come from the
 * shared fixture, which signs them in and sends their requests to the fake.
 */
#include "app/services/courses/content_comment_service.h"
#include "tests/app/services/courses/course_client_fixture.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using course_client_fixture::CourseClientFixture;

namespace content_comment_service_test {
namespace {

const QString kCommentsPath = u"/api/CourseContent/l1/comments"_s;

using ContentCommentServiceTest = CourseClientFixture;

TEST_F(ContentCommentServiceTest, CommentsAreListedAndAddedAsUtf8WhateverTheDeclaredCharset)
{
    // The second comment is an empty object, so its checks show the defaults: a fixed user name
    // and the current time. The time comes from the session's fake clock, which makes an exact
    // comparison possible.
    const QByteArray reply = R"([{"commentId":1,"content":"Сәлем","createdAt":"2025-03-01T08:00:00Z"},{}])";
    fake.answer("GET", kCommentsPath,
        FakeHttpAnswer::status(200, reply, {{"Content-Type", "application/json; charset=iso-8859-1"}}));
    const auto service = overFake<ContentCommentService>();
    const QList<ContentComment> comments = run(service->getContentComments(u"l1"_s));
    ASSERT_EQ(comments.size(), 2);
    EXPECT_EQ(comments[0].content, u"Сәлем"_s);
    EXPECT_EQ(comments[1].userName, u"未知用户"_s);
    EXPECT_EQ(comments[1].createdAt, session.clock.nowLocal());

    // The id is a string here and was a number in the list; both are accepted.
    fake.answer("POST", kCommentsPath, FakeHttpAnswer::json(R"({"commentId":"9","content":"Рахмет"})", 201));
    EXPECT_EQ(run(service->addContentComment(u"Рахмет"_s, u"l1"_s)).commentId, u"9"_s);
    const HttpRequest &sent = fake.requests().back();
    EXPECT_EQ(sent.body, QByteArray(R"({"content":"Рахмет","isQuestion":false})"));
    EXPECT_EQ(sent.headers.value("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(sent.headers.value("Authorization"), "Bearer " + firstToken.toUtf8());
}

TEST_F(ContentCommentServiceTest, EveryFailureCarriesTheOperationsPrefix)
{
    const auto service = overFake<ContentCommentService>();
    // A status failure shows its prefix twice, because the inner failure's text has it already and
    // the operation adds it again. For liking, 204 succeeds but 201 does not. The network row only
    // counts the prefix, which leaves the rest of that text open.
    const struct {
        const char *name;
        QByteArray method;
        QString path;
        FakeHttpAnswer answer;
        std::function<QString()> operation;
        QString outcome;
    } rows[] = {
        {"likeNoContent", "POST", u"/api/Comments/7/like"_s, FakeHttpAnswer::status(204),
            [&] { return failureOf(service->likeComment(u"7"_s)); }, u"ok"_s},
        {"likeCreated", "POST", u"/api/Comments/7/like"_s, FakeHttpAnswer::status(201),
            [&] { return failureOf(service->likeComment(u"7"_s)); }, u"点赞失败: 点赞失败: 201"_s},
        {"unlike", "DELETE", u"/api/Comments/7/unlike"_s, FakeHttpAnswer::status(200),
            [&] { return failureOf(service->unlikeComment(u"7"_s)); }, u"ok"_s},
        {"unlikeSignedOut", "DELETE", u"/api/Comments/7/unlike"_s, FakeHttpAnswer::status(401),
            [&] { return failureOf(service->unlikeComment(u"7"_s)); }, u"取消点赞失败: 取消点赞失败: 401"_s},
        {"listObject", "GET", kCommentsPath, FakeHttpAnswer::json(R"({"items":[]})"),
            [&] { return failureOf(service->getContentComments(u"l1"_s)); },
            u"获取评论失败: the reply is not a list"_s},
        {"listNetwork", "GET", kCommentsPath, FakeHttpAnswer::error(HttpError::Kind::Network),
            [&] { return QString::number(failureOf(service->getContentComments(u"l1"_s)).count(u"获取评论失败"_s)); },
            u"1"_s},
        {"addStatus", "POST", kCommentsPath, FakeHttpAnswer::json("{}", 500),
            [&] { return failureOf(service->addContentComment(u"x"_s, u"l1"_s)); },
            u"发表评论失败: 发表评论失败: 500"_s},
        {"addArray", "POST", kCommentsPath, FakeHttpAnswer::json("[]"),
            [&] { return failureOf(service->addContentComment(u"x"_s, u"l1"_s)); },
            u"发表评论失败: the reply is not an object"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Several rows share a path, so the answer has to be set just before the operation; the
        // lambdas start their request only when called.
        fake.answer(row.method, row.path, row.answer);
        EXPECT_EQ(row.operation(), row.outcome);
    }

    // An identifier no segment can hold is answered as a 404 without a request.
    const size_t sent = fake.requests().size();
    EXPECT_EQ(failureOf(service->likeComment(u".."_s)), u"点赞失败: 点赞失败: 404"_s);
    EXPECT_EQ(fake.requests().size(), sent);
}

} // namespace
} // namespace content_comment_service_test
