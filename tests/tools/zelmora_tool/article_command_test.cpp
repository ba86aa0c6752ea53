/*
 * Runs the tool's article command on a reply saved to a file and checks its exit code, its printed
 * records and its error text. Both tests go through runArticle(), which writes the reply and
 * starts the tool on it.
 */
#include "tests/tools/zelmora_tool/tool_run.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

ToolRun runArticle(const QByteArray &reply)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"reply.json"_s);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reply);
    // Closed before the tool starts, so that the buffered bytes are on disk for the other reader.
    file.close();
    return runTool({u"article"_s, path});
}

} // namespace

// The first record covers the looser input: "Id" in capitals, a number that comes out as the text
// "7", and "type" read as articleType. Its tag [!FACT] makes it special while isSpecial stays
// false. In the second, the blank in the category name becomes an underscore in the token.
TEST(ArticleCommand, PrintsEachRecordWithItsFamilyAndTokens)
{
    const ToolRun run = runArticle(R"({"articles":[{"Id":7,"Title":"Ертегі","type":"story","tags":"[!FACT]"},)"
                                   R"({"id":"n","title":"Жаңалық","categoryName":"Ағымдағы істер"}]})");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Compared as a whole, so the order of the JSON keys, the empty token lines and the blank line
    // between records are all fixed.
    EXPECT_EQ(QString::fromUtf8(run.out),
        u"id: 7\nfamily: story\nspecial: yes\ncategory tokens: \ntype tokens: STORY\ntag tokens: FACT\n"
        R"(json: {"id":"7","title":"Ертегі","summary":null,"thumbnailUrl":null,"coverImageUrl":null,"author":null,)"
        R"("contentJson":null,"tags":"[!FACT]","contentTags":null,"categoryId":null,"categoryName":null,)"
        R"("articleType":"story","isFeatured":false,"isSpecial":false,"isActive":true,"viewCount":0,)"
        R"("publishedAt":null,"createdAt":null,"updatedAt":null})"
        u"\n\nid: n\nfamily: current_affairs\nspecial: no\ncategory tokens: АҒЫМДАҒЫ_IСТЕР\ntype tokens: \n"
        u"tag tokens: \n"
        R"(json: {"id":"n","title":"Жаңалық","summary":null,"thumbnailUrl":null,"coverImageUrl":null,"author":null,)"
        R"("contentJson":null,"tags":null,"contentTags":null,"categoryId":null,"categoryName":"Ағымдағы істер",)"
        R"("articleType":null,"isFeatured":false,"isSpecial":false,"isActive":true,"viewCount":0,)"
        R"("publishedAt":null,"createdAt":null,"updatedAt":null})"
        u"\n"_s);
}

TEST(ArticleCommand, ReadsASingleArticleAndReportsRecordsItCannotRead)
{
    const ToolRun single = runArticle(R"({"data":{"id":"a","title":"A"}})");
    EXPECT_EQ(single.exitCode, 0);
    EXPECT_TRUE(single.out.startsWith("id: a\nfamily: general\n")) << single.out.toStdString();

    // The second record differs in having an object as its categories. It is reported by its place
    // counted from 1, the readable one is still printed, and the exit code is 1.
    const ToolRun mixed = runArticle(R"([{"id":"a"},{"id":"b","categories":{"id":1}}])");
    EXPECT_EQ(mixed.exitCode, 1);
    EXPECT_TRUE(mixed.out.startsWith("id: a\n"));
    EXPECT_FALSE(mixed.out.contains("id: b"));
    EXPECT_TRUE(mixed.err.contains("record 2")) << mixed.err.toStdString();

    // Text that is no JSON and JSON without an article end alike: exit code 1 and nothing printed.
    for (const QByteArray &empty : {QByteArray("not json"), QByteArray(R"({"x":1})")}) {
        const ToolRun none = runArticle(empty);
        EXPECT_EQ(none.exitCode, 1);
        EXPECT_TRUE(none.out.isEmpty());
    }
}
