#include "app/services/reader/reader_document.h"
#include "tests/support/qstring_printer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString documentFailure(const QByteArray &bytes)
{
    try {
        ReaderDocument::parse(bytes);
    } catch (const BrokenReaderDocument &error) {
        return error.message();
    }
    return u"(read)"_s;
}

QList<qint64> indexesOf(const ReaderDocument &document)
{
    QList<qint64> indexes;
    for (const Segment &segment : document.segments)
        indexes.append(segment.index());
    return indexes;
}

} // namespace

TEST(ReaderDocument, SortsByIndexKeepingEntriesWithoutOneInDocumentOrderAheadOfOne)
{
    const ReaderDocument document = ReaderDocument::parse(R"([
        {"type":"paragraph","index":3,"text":"c"},
        {"type":"paragraph","text":"first without"},
        {"type":"paragraph","index":1,"text":"a"},
        "not an object",
        {"type":"paragraph","text":"second without"},
        {"type":"paragraph","index":2,"text":"b"}
    ])");
    EXPECT_EQ(indexesOf(document), (QList<qint64> {-1, -1, 1, 2, 3}));
    EXPECT_EQ(document.segments[0].text(), u"first without"_s);
    EXPECT_EQ(document.segments[1].text(), u"second without"_s);
    ASSERT_EQ(document.segmentMaps.size(), 5u);
    EXPECT_EQ(document.segmentMaps[2]["text"], "a");
    // The stored list is sorted in place, so a save of edits writes it in reading order.
    EXPECT_EQ(document.root.size(), 6u);
    EXPECT_EQ(document.root[5]["index"], 3);
}

TEST(ReaderDocument, KeepsARootObjectWholeAroundItsSegments)
{
    const ReaderDocument document = ReaderDocument::parse(
        R"({"title":"Абай","segments":[{"type":"paragraph","index":2,"text":"b"},{"type":"heading","index":1,"text":"a"}],"version":7})");
    EXPECT_EQ(indexesOf(document), (QList<qint64> {1, 2}));
    ASSERT_TRUE(document.root.is_object());
    EXPECT_EQ(document.root["title"], "Абай");
    EXPECT_EQ(document.root["version"], 7);
    EXPECT_EQ(document.root["segments"][0]["index"], 1);
}

TEST(ReaderDocument, RefusesWhatIsNotASegmentsDocument)
{
    const QByteArray badUtf8 = QByteArray(R"([{"type":"paragraph","text":")") + "\xC3\x28" + R"("}])";
    const struct {
        const char *name;
        QByteArray bytes;
        QString error;
    } rows[] = {
        {"objectWithoutSegments", R"({"items":[]})", u"无法找到segments数组"_s},
        {"segmentsNotAList", R"({"segments":{"a":1}})", u"无法找到segments数组"_s},
        {"scalarRoot", "42", u"无法找到segments数组"_s},
        {"badUtf8", badUtf8, u"Кітап файлы UTF-8 мәтіні емес."_s},
        {"notJson", "[{", u"Кітап файлы JSON пішімінде емес."_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(documentFailure(row.bytes), row.error);
    }
    // A segment Segment::fromJson refuses breaks the document with its description.
    EXPECT_NE(documentFailure(R"([{"type":"paragraph","text":["a list"]}])"), u"(read)"_s);
}

TEST(ReaderDocument, ReadsExactly45MiBAndRefusesOneByteMore)
{
    QTemporaryDir folder;
    // White space pads the document: only its size matters here.
    const QByteArray head = R"([{"type":"paragraph","index":0,"text":"a"})";
    const QByteArray tail = "]";
    QByteArray exact = head + QByteArray(ReaderDocument::kMaxBytes - head.size() - tail.size(), ' ') + tail;
    ASSERT_EQ(exact.size(), 47185920);
    const QString path = folder.filePath(u"book_segments.json"_s);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(exact);
    }
    EXPECT_EQ(ReaderDocument::readFile(path).segments.size(), 1);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(" ");
    }
    try {
        ReaderDocument::readFile(path);
        ADD_FAILURE() << "one byte past the limit was read";
    } catch (const BrokenReaderDocument &error) {
        EXPECT_EQ(error.message(), u"Кітап көлемі жарамсыз."_s);
    }
}
