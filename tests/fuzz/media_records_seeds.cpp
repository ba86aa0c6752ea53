// Writes uploads in their server and cached forms, upload answers, categories, progress entries and the two stored
// lists the book summaries read, as the media records fuzzer's corpus.
#include "tests/fuzz/fuzz_support.h"

// Passes nine literal inputs to fuzz::seedMain with the program's arguments and returns its result
// as the exit code. The first eight follow shapes an answer can take: a bare object, an array, an
// object wrapped in "data", nested courses, plain text and nothing at all. The ninth packs extreme
// values into one object.
int main(int argc, char **argv)
{
    // Adjacent raw strings join into one seed and only a comma starts the next, so a lost or extra
    // comma changes the corpus without a compile error. Odd values are deliberate: a category id
    // comes as 3.6 and as "4", lists mix objects with 7 and null, and orderIndex 2 precedes 1. The
    // last seed holds both ends of the signed 64-bit range and 18446744073709551615, which fits
    // only unsigned.
    return fuzz::seedMain(argc, argv, "media_records_seeds DIR",
        {R"({"id":"m1","mediaType":"audio","title":"Кітапбаян: Абай","createdAtUtc":"2024-05-01T10:00:00.123Z",)"
         R"("topic":"Т","introduction":"К","articleId":"a1","articleTitle":"АТ","articleSummary":"АС",)"
         R"("articleThumbnailUrl":"/img/a.png","courseId":"c-7","mediaCategoryId":3.6,"mediaCategoryName":"Ән",)"
         R"("thumbnailUrl":"https://cdn.test/t.jpg","youtubeUrl":"https://youtube.test/v",)"
         R"("localUrl":"https://a.test/f.mp3","vodPlayUrl":"https://vod.test/x","previewUrl":"https://a.test/p.mp3",)"
         R"("previewKind":"audio","status":"ready","errorMessage":"ескерту"})",
            R"([{"id":"x","mediaType":"audio","title":"Кітап баян","thumbnailBytesBase64":"iVBORwAB",)"
            R"("uploadedAt":"yesterday","platformResults":[{"platform":" tencent ","status":"Failed"},)"
            R"({"platform":"vk","status":"succeeded"},7],"platformBadges":["Ән"," ",null,5],)"
            R"("fallbackMediaUrl":"file:///etc/passwd","tencentUrl":"https://v.qq.test/x"}])",
            R"({"data":{"url":"/uploads/media/v.mp4","Title":"T","MediaType":"VIDEO","mediaId":"0f8fad5b-d9cb-469f-)"
            R"(a165-70867728950e","mediaCategoryId":"4","course_id":"0-0"}})",
            R"({"courses":[{"courseId":"c1","title":"Кітапбаян — Қан мен тер","isPublished":true,)"
            R"("categoryName":"Аудио","standaloneContents":[{"contentId":"l1","contentType":"Audio","orderIndex":2},)"
            R"({"contentId":"l0","title":"Кіріспе","orderIndex":1,"mediaFileId":"m1"}]}]})",
            R"({"id":3,"name":"Кітапбаян","mediaType":"AUDIO","slug":"kitap","sortOrder":"2"})",
            R"({"courseId":" c1 ","contentId":"l1","contentType":"audio","thumbnailUrl":" /t.png ",)"
            R"("progressPercent":95,"positionSeconds":99999999999,"durationSeconds":"60",)"
            R"("updatedAtUtc":"2025-01-01T00:00:00Z","isCompleted":false})",
            "https://a.test/plain-text-answer", "",
            R"({"positionSeconds":1e18,"durationSeconds":-9223372036854775808,)"
            R"("progressPercent":"-9223372036854775807",)"
            R"("mediaCategoryId":1e18,"sortOrder":9223372036854775807,"id":18446744073709551615,)"
            R"("uploadedAt":"+275760-09-13T00:00:00Z"})"});
}
