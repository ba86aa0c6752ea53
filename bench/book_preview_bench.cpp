// The streamed catalogue preview against reading the whole body, on a generated catalogue of 10,000 books (about
// 10 MB; titles, authors and descriptions cut from ../shared/data/kk-bench.txt, with escaped quotes, braces and
// brackets inside strings):
// - the preview: strict UTF-8 checking and the preview reader fed the body in 16 KiB pieces, keeping the 60 newest;
// - its peer: the project's JSON reader parsing the whole body, BookModel::fromJson of every object and the same
//   newest-first sort.
// Both read every book, so their speeds should be close; the program prints both in MB/s and their ratio.
// The environment variable ZELMORA_SHARED_DATA_DIR may name another folder for kk-bench.txt; without it the
// benchmarks say so and skip.
#include "app/models/books/book_model.h"
#include "app/services/books/book_preview_stream_parser.h"
#include "app/utils/text/strict_utf8_decoder.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBooks = 10'000;
constexpr qsizetype kPieceSize = 16 * 1024;

QString dataDir()
{
    const QString fromEnvironment = qEnvironmentVariable("ZELMORA_SHARED_DATA_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(ZELMORA_SHARED_DATA_DIR) : fromEnvironment;
}

// The Kazakh text as one line of words.
const QString &benchText()
{
    static const QString text = [] {
        QFile file(dataDir() + u"/kk-bench.txt"_s);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts).join(u' ');
    }();
    return text;
}

// The next `length` characters of the text from a running offset, wrapping at its end.
QString cut(qsizetype &offset, qsizetype length)
{
    const QString &text = benchText();
    if (offset + length > text.size())
        offset = 0;
    const QString piece = text.mid(offset, length).trimmed();
    offset += length;
    return piece;
}

// {"data":[...]} as a catalogue endpoint writes it, about 1 KB per book.
const QByteArray &catalogueBody()
{
    static const QByteArray body = [] {
        if (benchText().isEmpty())
            return QByteArray();
        qsizetype offset = 0;
        ordered_json list = ordered_json::array();
        for (int i = 0; i < kBooks; ++i) {
            const QString id = u"book-%1"_s.arg(i, 5, 10, QChar(u'0'));
            ordered_json book = ordered_json::object();
            book["id"] = id;
            book["title"] = cut(offset, 40);
            book["author"] = cut(offset, 24);
            book["description"] = cut(offset, 160) + u" «{\"%1\"}» [%2] } \\ { "_s.arg(cut(offset, 20), cut(offset, 8))
                + cut(offset, 160);
            book["categoryId"] = u"cat-%1"_s.arg(i % 40);
            book["coverUrl"] = u"/uploads/covers/%1.jpg"_s.arg(id);
            book["thumbnailUrl"] = u"/uploads/thumbs/%1.jpg"_s.arg(id);
            book["imagePaths"] = ordered_json::array({"images/1.png", "images/2.png"});
            book["createdAt"] = u"2024-%1-%2T%3:00:00Z"_s.arg(1 + i * 7 % 12, 2, 10, QChar(u'0'))
                                    .arg(1 + i * 13 % 28, 2, 10, QChar(u'0'))
                                    .arg(i % 24, 2, 10, QChar(u'0'));
            book["updatedAt"] = 1'714'557'600'000 + (i * 7919) % 100'000;
            book["isActive"] = true;
            list.push_back(std::move(book));
        }
        ordered_json root = ordered_json::object();
        root["total"] = kBooks;
        root["data"] = std::move(list);
        return QByteArray::fromStdString(root.dump());
    }();
    return body;
}

bool haveBody(benchmark::State &state)
{
    if (!catalogueBody().isEmpty())
        return true;
    state.SkipWithError(("missing " + dataDir().toStdString() + "/kk-bench.txt").c_str());
    return false;
}

struct Figures {
    double previewSeconds = 0;
    double wholeSeconds = 0;
};

Figures &figures()
{
    static Figures value;
    return value;
}

// Runs the body of the loop and returns the mean seconds per iteration.
template<typename Body>
double timeLoop(benchmark::State &state, Body body)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    state.SetBytesProcessed(state.iterations() * catalogueBody().size());
    return spent.count() / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// The pieces a transfer hands over, made once: copying them is the network's work, not the reader's.
const QList<QByteArray> &bodyPieces()
{
    static const QList<QByteArray> pieces = [] {
        QList<QByteArray> list;
        for (qsizetype at = 0; at < catalogueBody().size(); at += kPieceSize)
            list.append(catalogueBody().mid(at, kPieceSize));
        return list;
    }();
    return pieces;
}

QList<BookModel> streamedPreview()
{
    StrictUtf8Decoder decoder;
    BookPreviewStreamParser parser;
    for (const QByteArray &piece : bodyPieces()) {
        parser.add(decoder.decode(piece));
        if (parser.isFinished())
            break;
    }
    return parser.books();
}

struct Ranked {
    BookModel book;
    qint64 createdMillis;
};

std::vector<Ranked> wholeBodyNewestFirst()
{
    const QByteArray &body = catalogueBody();
    const std::optional<ordered_json> root = json::parse(std::string_view(body.constData(), size_t(body.size())));
    const ordered_json *list = root ? json::findList(*root) : nullptr;
    std::vector<Ranked> books;
    for (const ordered_json &item : list ? *list : ordered_json::array()) {
        BookModel book = BookModel::fromJson(item);
        const qint64 created = book.createdDateMillis();
        books.push_back({std::move(book), created});
    }
    std::sort(books.begin(), books.end(), [](const Ranked &a, const Ranked &b) {
        if (a.createdMillis != b.createdMillis)
            return a.createdMillis > b.createdMillis;
        if (a.book.updatedAt != b.book.updatedAt)
            return a.book.updatedAt > b.book.updatedAt;
        return a.book.id < b.book.id;
    });
    return books;
}

// Both ways must find the same 60 newest books, or the comparison means nothing.
bool sameNewest(benchmark::State &state)
{
    static const bool same = [] {
        const QList<BookModel> preview = streamedPreview();
        const std::vector<Ranked> whole = wholeBodyNewestFirst();
        if (preview.size() != BookPreviewStreamParser::kLimit || whole.size() != size_t(kBooks))
            return false;
        for (qsizetype i = 0; i < preview.size(); ++i) {
            if (!(preview[i] == whole[size_t(i)].book))
                return false;
        }
        return true;
    }();
    if (!same)
        state.SkipWithError("the preview and the whole-body read disagree on the newest books");
    return same;
}

void BM_StreamedPreview(benchmark::State &state)
{
    if (!haveBody(state) || !sameNewest(state))
        return;
    figures().previewSeconds = timeLoop(state, [] { benchmark::DoNotOptimize(streamedPreview()); });
}

void BM_WholeBodyPeer(benchmark::State &state)
{
    if (!haveBody(state) || !sameNewest(state))
        return;
    figures().wholeSeconds = timeLoop(state, [] { benchmark::DoNotOptimize(wholeBodyNewestFirst()); });
}

BENCHMARK(BM_StreamedPreview)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WholeBodyPeer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures &f = figures();
    if (f.previewSeconds > 0 && f.wholeSeconds > 0) {
        const double megabytes = double(catalogueBody().size()) / 1e6;
        std::printf("Catalogue of %d books, %.1f MB: streamed preview %.1f MB/s, whole-body read %.1f MB/s; the "
                    "preview takes %.2f times the whole-body read's time (expected near 1)\n",
            kBooks, megabytes, megabytes / f.previewSeconds, megabytes / f.wholeSeconds,
            f.previewSeconds / f.wholeSeconds);
    }
    return 0;
}
