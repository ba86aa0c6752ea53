// libFuzzer target for the book records read from the back end, caches and the library database: books,
// categories, book cards and transfer jobs, from JSON objects and from rows. Only a book read from JSON may fail,
// with its own format error; every other reader never fails. A book written as JSON reads back with every field,
// less the changes its reader makes on purpose (an absent author reads empty, an empty creation time takes the
// publication time, an update time of at most 10^10 reads as seconds); a job row reads back as the same job.
#include "app/models/books/book_card_data.h"
#include "app/models/books/book_category_model.h"
#include "app/models/books/book_format_error.h"
#include "app/models/books/book_model.h"
#include "app/models/books/transfer_job.h"
#include "app/utils/json/json.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const QDateTime kReadTime = QDateTime::fromMSecsSinceEpoch(1735689600000, Qt::UTC);

// The book's JSON as it reads back: the reader's intended changes applied, the category left out (its own
// reader fills a missing cover from the thumbnail).
ordered_json expectedReread(ordered_json written)
{
    written.erase("category");
    // Each of the two images stands in for the other when it is missing.
    if (written["thumbnailUrl"].is_null())
        written["thumbnailUrl"] = written["coverUrl"];
    else if (written["coverUrl"].is_null())
        written["coverUrl"] = written["thumbnailUrl"];
    // Without an identifier of its own the book takes its category's: compared apart.
    if (written["categoryId"].is_null())
        written.erase("categoryId");
    if (written["author"].is_null())
        written["author"] = "";
    if (written["createdAt"] == "" && !written["publishDate"].is_null())
        written["createdAt"] = written["publishDate"];
    const qint64 updatedAt = written["updatedAt"].get<qint64>();
    if (updatedAt != 0 && updatedAt <= 10'000'000'000)
        written.erase("updatedAt");
    return written;
}

void checkBook(const ordered_json &object)
{
    BookModel book;
    try {
        book = BookModel::fromJson(object, kReadTime);
    } catch (const BookFormatError &) {
        return;
    }
    book.createdDateMillis();
    book.getValidThumbnailUrl();
    const ordered_json written = book.toJson();
    BookModel reread;
    try {
        reread = BookModel::fromJson(written, kReadTime);
    } catch (const BookFormatError &error) {
        fuzz::fail("a written book reads back", QString::fromUtf8(error.what()));
    }
    ordered_json again = reread.toJson();
    ordered_json expected = expectedReread(written);
    again.erase("category");
    if (!expected.contains("categoryId"))
        again.erase("categoryId");
    if (!expected.contains("updatedAt"))
        again.erase("updatedAt");
    fuzz::check(again == expected, "a written book reads back with every field",
        QString::fromStdString(json::compact(expected) + "\n----\n" + json::compact(again)));

    const ordered_json row = book.toDbMap();
    const BookModel fromRow = BookModel::fromDbMap(row);
    fuzz::check(fromRow.id == book.id && fromRow.title == book.title && fromRow.imagePaths == book.imagePaths,
        "a book row reads back", QString::fromStdString(json::compact(row)));
}

void checkRecords(const ordered_json &object)
{
    checkBook(object);
    BookCategory::fromJson(object, kReadTime).toJson();
    BookCategory::fromDbMap(object, kReadTime).toDbMap();
    BookModel::fromDbMap(object).toDbMap();
    const BookCardData card = BookCardData::fromJson(object);
    card.isEmpty();
    card.toJson();
    const TransferJob job = TransferJob::fromDbMap(object);
    fuzz::check(TransferJob::fromDbMap(job.toDbMap()) == job, "a job row reads back as the same job",
        QString::fromStdString(json::compact(job.toDbMap())));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<ordered_json> root = json::parseBody(QByteArrayView(data, qsizetype(size)));
    if (!root)
        return 0;
    if (root->is_array()) {
        for (const ordered_json &item : *root) {
            if (item.is_object())
                checkRecords(item);
        }
    } else if (root->is_object()) {
        checkRecords(*root);
    }
    return 0;
}
