// libFuzzer target for the AI hub's readers of server answers. The first byte chooses the reader, the second the
// answer's HTTP status and content type, the rest is the body: 0 the assistant's job and quota records (text and
// image jobs share them), 1 the article-generation job status, 2 the book translation answers (jobs, topics,
// search hits), 3 the sentences for failed answers (image jobs and the others). Only the book translation body
// decoder may fail, with UserError. Promises: progress stays in its range; statuses read trimmed and lower case
// where the record says so; lists come without the duplicates their readers drop; a failed answer always reads as
// a sentence.
#include "app/models/ai_hub/ai_assistant_capability.h"
#include "app/models/ai_hub/ai_assistant_text_job.h"
#include "app/models/ai_hub/ai_assistant_text_job_start_result.h"
#include "app/models/ai_hub/ai_book_translation_job.h"
#include "app/models/ai_hub/article_ai_job_status.h"
#include "app/platform/http/http_response.h"
#include "app/services/ai_hub/ai_assistant_errors.h"
#include "app/services/ai_hub/ai_book_answers.h"
#include "app/services/ai_hub/ai_image_service.h"
#include "app/services/ai_hub/article_ai_answer.h"
#include "app/utils/errors/user_error.h"
#include "app/utils/json/json.h"
#include "tests/fuzz/fuzz_support.h"

#include <QSet>
#include <cmath>

namespace {

const QString kOrigin = QStringLiteral("https://api.zelmora.kz");
// The second input byte modulo 16 picks the entry, so order and length are part of the corpus
// format: moving or adding an entry makes saved inputs mean other statuses.
constexpr int kStatuses[] = {200, 201, 202, 400, 401, 403, 404, 409, 413, 422, 429, 500, 502, 503, 504, 302};
// Picked by the second byte divided by 16, modulo 4, which leaves its low four bits to the status.
constexpr const char *kContentTypes[] = {"application/json; charset=utf-8", "text/html", "text/plain", ""};

// Takes a JSON value of any kind, since the entry point passes roots and array items without
// looking at their type. Nothing is caught here, so an exception from a reader ends the run as a
// finding. Most results are dropped because only the reading itself is under test.
void checkTextJob(const ordered_json &object)
{
    const AiAssistantTextJob job = AiAssistantTextJob::fromJson(object);
    // The range is whole percent here, while the article and book checks below want a fraction of
    // 1. A progress of 150, as in one seed, has to come out inside 0 to 100.
    fuzz::check(job.progress >= 0 && job.progress <= 100, "a job's progress is a percentage");
    job.isRunning();
    job.isImage();
    job.isTranslation();
    job.isArticle();
    AiAssistantCapability::fromJson(object);
    AiAssistantTextJobStartResult::fromJson(object);
    if (const ordered_json *quota = json::find(object, "quota"))
        AiAssistantCapability::readCount(quota);
}

void checkArticleJob(const HttpResponse &response)
{
    articleAiAnswer::contentType(response);
    articleAiAnswer::isJson(response);
    articleAiAnswer::snippet(response);
    articleAiAnswer::snippetTail(response);
    // Decoding may give nothing, and jobObject has to turn that into an object too, so the readers
    // after it need no test for a missing answer.
    const std::optional<ordered_json> root = articleAiAnswer::decode(response);
    const ordered_json job = articleAiAnswer::jobObject(root);
    fuzz::check(job.is_object(), "an article job answer gives an object");
    articleAiAnswer::successFlag(job);
    ArticleAiJobStatus::readJobId(job);
    ArticleAiJobStatus::hasStatusSignals(job);
    const ArticleAiJobStatus status
        = ArticleAiJobStatus::fromJson(job, QStringLiteral("fallback"), QStringLiteral("queued"));
    fuzz::check(
        status.status == status.status.trimmed().toLower(), "a job status reads trimmed and lower case", status.status);
    // An absent progress passes. The value_or is needed because the detail text is built even when
    // the check holds.
    fuzz::check(!status.progress || (*status.progress >= 0 && *status.progress <= 1), "a job's progress is a fraction",
        QString::number(status.progress.value_or(0)));
    QSet<QString> keys;
    for (const ArticleAiGeneratedArticle &article : status.articles) {
        fuzz::check(article.id || article.title || article.url, "an article has a member");
        // Two articles count as the same when key() agrees. One seed sends a1 twice, the second
        // time without a title, so keeping both under one key would fail here.
        fuzz::check(!keys.contains(article.key()), "articles come without duplicates", article.key());
        keys.insert(article.key());
    }
    status.isRunning();
    status.isTerminal();
}

void checkBookTranslation(const HttpResponse &response)
{
    aiBookAnswers::isJsonResponse(response);
    aiBookAnswers::extractErrorMessage(response.status, response.body);
    std::optional<ordered_json> root;
    // Only the decoding stands in the try block: a UserError from a later reader escapes and
    // counts as a failure.
    try {
        root = aiBookAnswers::decodeJson(response);
    } catch (const UserError &error) {
        fuzz::check(!error.message().isEmpty(), "an unreadable answer says so");
        return;
    }
    if (!root)
        return;
    aiBookAnswers::extractList(*root);
    aiBookAnswers::extractPrimaryMap(*root);
    aiBookAnswers::parseJob(*root, kOrigin);
    QList<AiBookTranslationJob> jobs = aiBookAnswers::parseJobs(*root, kOrigin);
    for (const AiBookTranslationJob &job : jobs) {
        fuzz::check(!job.progress || (*job.progress >= 0 && *job.progress <= 1),
            "a translation's progress is a fraction", QString::number(job.progress.value_or(0)));
        fuzz::check(job.id || job.sourceTitle || job.translatedTitle, "a translation job has an id or a title");
        job.isRunning();
        job.isCompleted();
        job.isFailed();
        job.copyWith(std::nullopt, QStringLiteral("Т"), std::nullopt, std::nullopt);
    }
    aiBookAnswers::sortJobsNewestFirst(jobs);
    const QList<AiBookTranslationJob> unique = aiBookAnswers::dedupeJobs(jobs);
    fuzz::check(unique.size() <= jobs.size(), "dropping duplicates adds no job");
    // The size check alone would miss a duplicate left behind; running the pass again on its own
    // result shows that one pass is enough.
    fuzz::check(aiBookAnswers::dedupeJobs(unique) == unique, "a list without duplicates stays as it is");
    const QList<AiBookTranslationTopic> topics = aiBookAnswers::parseTopics(*root);
    QSet<QString> ids;
    for (const AiBookTranslationTopic &topic : topics) {
        fuzz::check(!topic.label.trimmed().isEmpty(), "a topic has a label");
        // Identifiers are compared without case, so history and HISTORY, both in one seed, may not
        // both be kept.
        fuzz::check(!ids.contains(topic.id.toLower()), "topics come without duplicates", topic.id);
        ids.insert(topic.id.toLower());
    }
    const QList<AiBookSearchResult> hits = aiBookAnswers::parseSearchResults(*root, kOrigin);
    const QList<AiBookSearchResult> uniqueHits = aiBookAnswers::dedupeSearchResults(hits);
    fuzz::check(aiBookAnswers::dedupeSearchResults(uniqueHits) == uniqueHits, "search hits without duplicates stay");
    if (root->is_object()) {
        // Each value goes to both parsers whatever its key, so the progress parser meets date
        // texts and the date parser meets numbers.
        for (const char *key : {"progress", "updatedAt", "createdAt"}) {
            if (const ordered_json *value = json::find(*root, key)) {
                const std::optional<double> progress = AiBookTranslationJob::parseProgress(*value);
                fuzz::check(!progress || (*progress >= 0 && *progress <= 1), "a parsed progress is a fraction");
                AiBookTranslationJob::parseDateTime(*value);
            }
        }
    }
}

void checkFailureSentences(const HttpResponse &response)
{
    const QString image = AiImageService::failureMessage(response.status, response.body);
    // The status may be a success such as 200 here, since the second byte picks it freely. A
    // sentence is required even then, and one of spaces alone does not count.
    fuzz::check(!image.trimmed().isEmpty(), "a failed image job reads as a sentence");
    for (const char *path : {"/api/ai-assistant/image-jobs", "/api/ai-assistant/text-jobs", "/api/ai/articles"}) {
        const QString text
            = aiAssistantErrors::failedAnswerMessage(response.status, response.body, QString::fromLatin1(path));
        fuzz::check(!text.trimmed().isEmpty(), "a failed answer reads as a sentence");
    }
    aiAssistantErrors::statusMessage(response.status);
    const std::optional<ordered_json> root = json::parseBody(response.body);
    if (root && root->is_object())
        AiAssistantTextJobStartResult::fromJson(*root);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Both choosing bytes must exist before they are read, and size - 2 below would wrap round for
    // a shorter input. Two bytes alone are a valid input with an empty body.
    if (size < 2)
        return 0;
    HttpResponse response;
    // Byte 17, for example, gives entry 1 of both tables: 17 % 16 = 1 is status 201 and 17 / 16 =
    // 1 is text/html.
    response.status = kStatuses[data[1] % std::size(kStatuses)];
    response.headers.set("content-type", kContentTypes[(data[1] / 16) % std::size(kContentTypes)]);
    response.body = QByteArray(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    switch (data[0] % 4) {
    case 0: {
        const std::optional<ordered_json> root = json::parseBody(response.body);
        if (!root)
            return 0;
        checkTextJob(*root);
        // The pointer looks into root, so root has to outlive the check. The wrapped job comes
        // after the whole answer, which has just been read as if it were a job itself.
        if (const ordered_json *job = root->is_object() ? json::find(*root, "job") : nullptr)
            checkTextJob(*job);
        if (root->is_array())
            for (const ordered_json &item : *root)
                checkTextJob(item);
        break;
    }
    case 1:
        checkArticleJob(response);
        break;
    case 2:
        checkBookTranslation(response);
        break;
    default:
        checkFailureSentences(response);
        break;
    }
    return 0;
}
