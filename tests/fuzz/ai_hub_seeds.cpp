// Writes the AI hub's answers, each behind its two choosing bytes (reader, then status and content type): jobs
// and quotas, article job statuses, book translation jobs, topics and search hits, failed answers, as the AI hub
// fuzzer's corpus.
#include "tests/fuzz/fuzz_support.h"

namespace {

// Lays out one input as the fuzz target cuts it: byte 0 is the reader, byte 1 the status and
// content type, and the body follows with nothing between. The numbers given below have to keep
// step with the tables and the switch there.
QByteArray answer(char reader, char status, const QByteArray &body)
{
    // The size-and-fill constructor writes the raw byte, not a digit: reader 1 is the byte 0x01.
    // It also keeps a choice of 0, which a C string would take for its end.
    return QByteArray(1, reader) + QByteArray(1, status) + body;
}

} // namespace

int main(int argc, char **argv)
{
    // The second argument is the status entry plus 16 times the content type entry: 0 is 200 with
    // JSON, 3 is 400, 10 is 429, 11 is 500, and 17 is 201 with text/html. Neighbouring literals
    // join into one body. The last three bodies carry numbers at the edges, such as 1e308 and
    // 9223372036854775808, one more than a signed 64-bit integer holds, so that range limits are
    // tried from the first run.
    return fuzz::seedMain(argc, argv, "ai_hub_seeds DIR",
        {answer(0, 0,
             R"({"jobs":[{"id":""},5,{"jobId":" 42 ","status":"Processing","progress":150,"error":"  ",)"
             R"("createdAtUtc":"2025-03-01T08:15:30+05:00"},{"id":7,"operationType":"Image","status":"completed",)"
             R"("progress":"40","message":"Дайын","url":"https://x.kz/i.png","errorMessage":"Сурет бұзылды"}]})"),
            answer(0, 0,
                R"({"tier":" pro ","isUnlimited":"true","limits":{"textDailyLimit":"12","textMaxCharacters":12.0,)"
                R"("imageDailyLimit":3},"usage":{"textUsedToday":"x","textRemainingToday":2,"imageRemainingToday":"0",)"
                R"("resetAtUtc":"2025-01-02T00:00:00Z"},"translationLanguages":[{"code":"en","label":"English"},)"
                R"({"code":" ","label":"X"},1]})"),
            answer(0, 0, R"({"job":{"id":"a1","operationType":"article","content":"Мәтін"},"quota":{"tier":"free"}})"),
            answer(1, 0,
                R"({"data":{"jobId":"j7","status":"Running","progress":40,"currentStepName":"Жазу",)"
                R"("currentStepDetails":"2-мақала","total":10,"createdCount":2,)"
                R"("articles":[{"id":"a1","title":"Абай"},{"url":"https://x.kz/2"},{"id":"a1"}]}})"),
            answer(1, 2, R"({"success":"no","message":"Бос емес","failed":true,"created":3})"),
            answer(1, 17, "<html><body>502 Bad Gateway</body></html>"),
            answer(2, 0,
                R"({"items":[{"taskId":12,"state":" Processing ","stepName":"Тарау 3","stepDetails":"аударылуда",)"
                R"("bookTitle":"Абай","coverUrl":"/uploads/c.png","createdAt":"2025-03-01T08:00:00Z",)"
                R"("updatedAt":null,"percentage":55},{"id":"t2","sourceTitle":"Қан мен тер","progress":"80",)"
                R"("resultUrl":"books/t2","status":"completed"},{"id":"t2","title":"again"}]})"),
            answer(2, 0,
                R"({"topics":[{"id":"history","label":"Тарих","description":"д"},"Әдебиет",{"id":"HISTORY",)"
                R"("label":"x"},{"label":" "}],"results":[{"id":"b-1","title":"Абай жолы","author":"Мұхтар Әуезов",)"
                R"("coverUrl":"/c.png"}]})"),
            answer(2, 3, "\xff\xfe not utf-8"), answer(3, 10, R"({"error":"e","message":" Лимит бітті "})"),
            answer(3, 3, R"({"error":" ","code":7})"),
            answer(3, 11, R"({"message":"failed at /app/src/jobs.py","detail":"Мәтін тым ұзын"})"),
            answer(3, 0, R"({"job":{"id":"i1","operationType":"image"},"quota":{"tier":"pro"}})"),
            answer(0, 0,
                R"({"id":"x","progress":1e308,"createdAtUtc":"+275760-09-13T00:00:00Z","textDailyLimit":1e18,)"
                R"("usage":{"textUsedToday":9223372036854775807,"textRemainingToday":-9223372036854775808}})"),
            answer(1, 0,
                R"({"jobId":"j","progress":"1e308","total":1e19,"completed":-1e19,)"
                R"("failedCount":"9223372036854775808"})"),
            answer(2, 0, R"([{"id":"t","progress":-1e308,"createdAt":"-9999-01-01T00:00:00Z","updatedAt":1e18}])")});
}
