// Writes books, categories, cards and job rows in the key spellings and value kinds the readers take, as the book
// records fuzzer's corpus.
#include "tests/fuzz/fuzz_support.h"

// Each comma-separated entry becomes one file, seed-0 to seed-4, and neighbouring raw strings with
// no comma between them join into a single input. A comma added or lost at a line end would cut
// one JSON text in two or run two together.
int main(int argc, char **argv)
{
    // The third input is a list, so the fuzzer hands its three objects to the readers one by one.
    // Its -9000000000000000000 still fits a signed 64-bit integer, while 1e300 is beyond every
    // integer type.
    return fuzz::seedMain(argc, argv, "book_records_seeds DIR",
        {R"({"Id":42,"title":"A"})",
            R"({"id":" b1 ","title":"Кітап","bookCategoryId":"null","category":{"id":"c1","name":"N","displayOrder":"3",)"
            R"("isActive":"yes","createdAt":"2024-05-01T10:00:00Z","bookCount":"x","updatedAt":1700000000},)"
            R"("appDisplayName":"Kitap & Ömir","thumbnail_url":"\\uploads\\t.png","cover":"//cdn.x/c.jpg",)"
            R"("updatedAt":1700000000,"isActive":2.0,"isDeleted":"TRUE","author":"Абай","created_at":"1700000000",)"
            R"("publishedAt":"2024-05-01 10:00:00+05:00","imagePaths":"[\"a.png\"]","downloadStatus":2,)"
            R"("readingStatus":1,"progressPercentage":50,"isDownloaded":true,"readingProgress":0.5})",
            R"([{"id":"x","slug":"/books/Dala-Ani_2?x=1","updatedAt":"2024-05-01T10:00:00Z","imagePaths":["a","b"]},)"
            R"({"id":"y","title":5},{"id":"z","updatedAt":-9000000000000000000,"version":1e300}])",
            R"({"id":"book_images_b1","type":"book_images","bookId":"b1","total":"7","completed":3,"status":null,)"
            R"("updatedAt":1735689600000,"message":"stalled","deleted":1,"isActive":0,"imagePaths":"not json"})",
            R"({"bookId":"b2","book_title":"T","book_thumbnail_url":"/c.png","bookSubtitle":"s"})"});
}
