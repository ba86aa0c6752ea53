// libFuzzer target for the streamed catalogue preview reader. The input is the
// body as checked UTF-8, fed whole and again in three pieces cut where its
// first bytes say. Promises: the pieces give the same books as the whole; at
// most 60 books are kept, each with a distinct non-empty trimmed identifier,
// newest first.
#include "app/services/books/book_preview_stream_parser.h"
#include "tests/fuzz/fuzz_support.h"

#include <QSet>

namespace {

const QDateTime kReadTime = QDateTime::fromMSecsSinceEpoch(1735689600000, Qt::UTC);

QStringList ids(const QList<BookModel> &books)
{
    QStringList list;
    for (const BookModel &book : books)
        list << book.id;
    return list;
}

void checkKept(const QList<BookModel> &books)
{
    fuzz::check(books.size() <= BookPreviewStreamParser::kLimit, "at most 60 books are kept");
    QSet<QString> seen;
    for (qsizetype i = 0; i < books.size(); ++i) {
        const QString id = books[i].id.trimmed();
        fuzz::check(!id.isEmpty() && !seen.contains(id), "kept identifiers are distinct and not empty", id);
        seen.insert(id);
        if (i == 0)
            continue;
        const BookModel &a = books[i - 1];
        const BookModel &b = books[i];
        const qint64 ca = a.createdDateMillis();
        const qint64 cb = b.createdDateMillis();
        const bool ordered
            = ca != cb ? ca > cb : (a.updatedAt != b.updatedAt ? a.updatedAt > b.updatedAt : a.id < b.id);
        fuzz::check(ordered, "kept books are newest first", a.id + u' ' + b.id);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView body(data, qsizetype(size));
    if (!body.isValidUtf8())
        return 0; // the caller decodes strictly and stops at bytes that are not
                  // UTF-8
    BookPreviewStreamParser whole(kReadTime);
    whole.add(body);
    checkKept(whole.books());

    const qsizetype first = size > 0 ? qsizetype(data[0]) * qsizetype(size) / 256 : 0;
    const qsizetype second = size > 1 ? first + (qsizetype(data[1]) * (qsizetype(size) - first)) / 256 : first;
    BookPreviewStreamParser pieces(kReadTime);
    pieces.add(body.first(first));
    pieces.add(body.sliced(first, second - first));
    pieces.add(body.sliced(second));
    fuzz::check(pieces.isFinished() == whole.isFinished(), "pieces finish as the whole does");
    fuzz::check(ids(pieces.books()) == ids(whole.books()), "pieces give the books of the whole",
        ids(whole.books()).join(u' ') + QStringLiteral("\n----\n") + ids(pieces.books()).join(u' '));
    return 0;
}
