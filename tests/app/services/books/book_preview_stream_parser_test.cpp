/*
 * Feeds catalogue JSON to the streaming parser and looks at which books it keeps and in what
 * order. Bytes go in through add(), whole or in pieces, books() gives what is kept, and
 * isFinished() tells that the list has closed. Most checks compare ids, since the choice and order
 * of the books are what matter.
 */
#include "app/services/books/book_preview_stream_parser.h"
#include "tests/support/captured_messages.h"
#include "tests/support/qstring_printer.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace book_preview_stream_parser_test {
namespace {

// A catalogue object created on the given day of 2024 (1..366), updated at the given milliseconds.
QByteArray book(const QString &id, int day, qint64 updatedAt = 1'714'557'600'000, const QString &title = u"Абай"_s)
{
    // Day 1 is 1 January, hence the minus one. The title goes into the JSON as it is, so a caller
    // who wants a quote in it has to write the escape too.
    const QDate date = QDate(2024, 1, 1).addDays(day - 1);
    return QStringLiteral(R"({"id":"%1","title":"%2","createdAt":"%3T08:00:00Z","updatedAt":%4})")
        .arg(id, title, date.toString(Qt::ISODate))
        .arg(updatedAt)
        .toUtf8();
}

QByteArray list(const QList<QByteArray> &objects)
{
    // The newline and blanks put whitespace between objects, which the parser has to step over.
    return "[" + objects.join(",\n  ") + "]";
}

QStringList idsOf(const QList<BookModel> &books)
{
    QStringList ids;
    for (const BookModel &kept : books)
        ids.append(kept.id);
    return ids;
}

QStringList idsRead(const QByteArray &body)
{
    BookPreviewStreamParser parser;
    parser.add(body);
    return idsOf(parser.books());
}

TEST(BookPreviewStreamParser, KeepsTheSixtyNewestNewestFirst)
{
    // Days in a scrambled order: 37 is coprime with 100, so i * 37 % 100 visits every day once.
    QList<QByteArray> objects;
    for (int i = 0; i < 100; ++i) {
        const int day = 1 + i * 37 % 100;
        objects.append(book(u"d%1"_s.arg(day, 3, 10, QChar(u'0')), day));
    }
    QStringList newest;
    // Days 100 down to 41, which makes 60.
    for (int day = 100; day > 40; --day)
        newest.append(u"d%1"_s.arg(day, 3, 10, QChar(u'0')));

    BookPreviewStreamParser parser;
    parser.add(list(objects));

    EXPECT_TRUE(parser.isFinished());
    EXPECT_EQ(idsOf(parser.books()), newest);
}

TEST(BookPreviewStreamParser, OrdersTiesByLargerUpdateThenSmallerId)
{
    // new leads by date. The other three share day 5, where late comes first with 900, and a and b
    // tie at 100 and fall back to the id.
    EXPECT_EQ(idsRead(list({book(u"b"_s, 5, 100), book(u"late"_s, 5, 900), book(u"a"_s, 5, 100), book(u"new"_s, 6)})),
        (QStringList {u"new"_s, u"late"_s, u"a"_s, u"b"_s}));
}

TEST(BookPreviewStreamParser, KeepsTheFirstOfARepeatedIdAndDropsEmptyIds)
{
    BookPreviewStreamParser parser;
    // Ids are trimmed before they are compared, so the second object repeats x and is dropped
    // although day 9 is newer than day 1.
    parser.add(list({book(u"x"_s, 1, 1, u"first"_s), book(u"  x "_s, 9, 1, u"second"_s), book(u"  "_s, 9)}));
    ASSERT_EQ(parser.books().size(), 1);
    EXPECT_EQ(parser.books().front().title, u"first"_s);
}

TEST(BookPreviewStreamParser, ABookPushedOutMayEnterAgain)
{
    QList<QByteArray> objects {book(u"old"_s, 1)};
    // Days 100 to 159 are all newer than day 1, so the last of these makes 61 books and pushes old
    // out.
    for (int i = 0; i < 60; ++i)
        objects.append(book(u"n%1"_s.arg(i), 100 + i));
    objects.append(book(u"old"_s, 300, 1, u"again"_s)); // the first copy was pushed out: its id is free
    objects.append(book(u"tooOld"_s, 2)); // older than all 60: never kept

    BookPreviewStreamParser parser;
    parser.add(list(objects));

    const QList<BookModel> books = parser.books();
    ASSERT_EQ(books.size(), 60);
    EXPECT_EQ(books.front().id, u"old"_s);
    EXPECT_EQ(books.front().title, u"again"_s);
    EXPECT_FALSE(idsOf(books).contains(u"tooOld"_s));
}

TEST(BookPreviewStreamParser, BracesBracketsAndEscapedQuotesInsideStringsAreText)
{
    // The title ends in an escaped backslash right before its closing quote; taking that quote as
    // escaped would run the string on into the next field.
    const QByteArray tricky
        = R"({"id":"t","title":"a } ] \" { \\","description":"[{\"x\":1}]","createdAt":"2024-02-01"})";
    BookPreviewStreamParser parser;
    parser.add(list({tricky, book(u"after"_s, 1)}));

    const QList<BookModel> books = parser.books();
    ASSERT_EQ(idsOf(books), (QStringList {u"t"_s, u"after"_s}));
    EXPECT_EQ(books.front().title, uR"(a } ] " { \)"_s);
    EXPECT_EQ(books.front().description, uR"([{"x":1}])"_s);
}

TEST(BookPreviewStreamParser, ReadsTheSameWhereverThePiecesAreCut)
{
    // The Kazakh letters take two bytes each in UTF-8 and the quote has a backslash before it, so
    // some cuts fall inside a character or an escape.
    const QByteArray body = R"({"total":2,"items":)" + list({book(u"a"_s, 3, 1, uR"(Қа\"{)"_s), book(u"b"_s, 4)}) + "}";
    const QStringList whole = idsRead(body);
    ASSERT_EQ(whole, (QStringList {u"b"_s, u"a"_s}));
    // Cuts at 0 and at the full size leave one of the pieces empty.
    for (qsizetype cut = 0; cut <= body.size(); ++cut) {
        BookPreviewStreamParser parser;
        parser.add(QByteArrayView(body).first(cut));
        parser.add(QByteArrayView(body).sliced(cut));
        EXPECT_EQ(idsOf(parser.books()), whole) << "cut at " << cut;
    }
    BookPreviewStreamParser byteByByte;
    for (const char c : body)
        byteByByte.add(QByteArrayView(&c, 1));
    EXPECT_EQ(idsOf(byteByByte.books()), whole);
}

TEST(BookPreviewStreamParser, StopsAtTheListsEnd)
{
    BookPreviewStreamParser parser;
    // b comes in the same piece as the list's end and c in a later one; neither may be read.
    parser.add("{\"items\":[" + book(u"a"_s, 1) + "] , \"more\": [" + book(u"b"_s, 2));
    EXPECT_TRUE(parser.isFinished());
    parser.add("," + book(u"c"_s, 3) + "]");
    EXPECT_EQ(idsOf(parser.books()), QStringList {u"a"_s});
}

TEST(BookPreviewStreamParser, LogsAndSkipsMalformedAndOversizedObjects)
{
    // The oversized title holds braces and quotes: they must not end the object early once its text is dropped.
    const QByteArray huge = "{\"id\":\"huge\",\"title\":\"" + QByteArray(BookPreviewStreamParser::kMaxObjectBytes, 'x')
        + R"( } \" { ","createdAt":"2024-12-01"})";
    CapturedMessages log;
    BookPreviewStreamParser parser;
    // Two objects are refused here: one whose title is a number, and one whose trailing comma is
    // not valid JSON.
    parser.add("[" + book(u"ok"_s, 1) + R"(,{"id":"n","title":5},{"id":"broken",},)");
    parser.add(huge.left(600'000));
    // last directly follows the oversized object, so finding it shows that reading picks up again.
    parser.add(huge.mid(600'000) + "," + book(u"last"_s, 2) + "]");

    EXPECT_EQ(idsOf(parser.books()), (QStringList {u"last"_s, u"ok"_s}));
    EXPECT_EQ(log.startingWith(u"Skipping malformed streamed book payload: "_s).size(), 3)
        << log.lines().join(u'\n').toStdString();
}

} // namespace
} // namespace book_preview_stream_parser_test
