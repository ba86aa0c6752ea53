/*
 * Turns a loosely shaped JSON reply about a generation job into one typed status. fromJson starts
 * from the caller's fallbacks, overwrites them with what the object holds, and leaves the details
 * to small readers that accept several alias keys and answer nothing for an unusable value.
 * Articles from several places in the reply pass through one filter with a shared set of seen
 * keys. isRunning and isTerminal then sort the status word, and a word in neither list makes both
 * false.
 */
#include "app/models/ai_hub/article_ai_job_status.h"

#include <QSet>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Looks the keys up one at a time, so a blank value under an early alias does not hide a good one
// further on: {"jobId": " ", "id": "7"} gives "7".
std::optional<QString> nonBlank(const ordered_json &object, std::initializer_list<std::string_view> keys)
{
    for (const std::string_view key : keys) {
        const ordered_json *value = json::findAny(object, {key});
        const QString text = value ? json::toString(*value).value_or(QString()).trimmed() : QString();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

// Unlike nonBlank, this does a single lookup over the aliases: the value found decides, and an
// unusable one gives no count instead of moving on to the next alias.
std::optional<qint64> countOf(const ordered_json &object, std::initializer_list<std::string_view> keys)
{
    const ordered_json *value = json::findAny(object, keys);
    if (!value)
        return std::nullopt;
    // is_number_integer holds for unsigned values too. Those above INT64_MAX are capped there,
    // since a plain conversion would turn them negative.
    if (value->is_number_integer())
        return value->is_number_unsigned() ? qint64(std::min<quint64>(value->get<quint64>(), INT64_MAX))
                                           : value->get<qint64>();
    if (value->is_number_float()) {
        const double real = value->get<double>();
        // 9e18 lies just below the qint64 limit of about 9.22e18, so llround cannot overflow. 2.5
        // becomes 3.
        return std::isfinite(real) && std::abs(real) < 9e18 ? std::optional<qint64>(qint64(std::llround(real)))
                                                            : std::nullopt;
    }
    if (value->is_string()) {
        bool ok = false;
        const qint64 parsed = value->get<QString>().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(parsed) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> progressOf(const ordered_json &object)
{
    const ordered_json *value
        = json::findAny(object, {"progress", "percentage", "percent", "progressValue", "currentStepProgress"});
    std::optional<double> number;
    if (value && value->is_number())
        number = value->get<double>();
    else if (value && value->is_string()) {
        bool ok = false;
        const double parsed = value->get<QString>().trimmed().toDouble(&ok);
        if (ok)
            number = parsed;
    }
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    // Values above 1 are taken as percentages, the rest as fractions: 45 becomes 0.45, 0.45 stays,
    // 1 means complete, 250 is cut to 1 and -5 to 0.
    return std::clamp(*number > 1 ? *number / 100 : *number, 0.0, 1.0);
}

// Just a JSON true counts. An error text under "error" or a number under "failed" is not a flag
// and leaves the status alone.
bool isTrue(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = json::findAny(object, {key});
    return value && value->is_boolean() && value->get<bool>();
}

void addArticle(ArticleAiJobStatus &job, QSet<QString> &seen, ArticleAiGeneratedArticle article)
{
    if (!article.id && !article.title && !article.url)
        return;
    // The first entry with a key wins; a later one is dropped whole, and its title or link is not
    // merged in.
    const QString key = article.key();
    if (seen.contains(key))
        return;
    seen.insert(key);
    job.articles.append(std::move(article));
}

// The order of the three passes matters because the first entry wins: the single-article members,
// then the lists of objects, then the bare identifiers. An identifier list therefore cannot
// displace an entry that also has a title. With "latestArticleId" "5" and "generatedArticleIds"
// ["5", "6"] the result is two articles, 5 and 6.
void readArticles(const ordered_json &object, ArticleAiJobStatus &job)
{
    QSet<QString> seen;
    addArticle(job, seen,
        {nonBlank(object, {"latestArticleId", "lastArticleId", "createdArticleId", "publishedArticleId", "articleId"}),
            nonBlank(object,
                {"latestArticleTitle", "lastArticleTitle", "createdArticleTitle", "publishedArticleTitle",
                    "articleTitle"}),
            nonBlank(object,
                {"latestArticleUrl", "lastArticleUrl", "createdArticleUrl", "publishedArticleUrl", "articleUrl"})});
    for (const char *key : {"generatedArticles", "createdArticles", "publishedArticles", "articles", "articleItems"}) {
        const ordered_json *list = json::findAny(object, {key});
        if (!list || !list->is_array())
            continue;
        for (const ordered_json &item : *list) {
            if (item.is_object())
                addArticle(job, seen,
                    {nonBlank(item, {"articleId", "id"}), nonBlank(item, {"title", "name", "articleTitle"}),
                        nonBlank(item, {"url", "articleUrl", "link"})});
        }
    }
    for (const char *key : {"generatedArticleIds", "createdArticleIds", "articleIds"}) {
        const ordered_json *list = json::findAny(object, {key});
        if (!list || !list->is_array())
            continue;
        for (const ordered_json &item : *list) {
            const QString id = json::toString(item).value_or(QString()).trimmed();
            if (!id.isEmpty())
                addArticle(job, seen, {id, std::nullopt, std::nullopt});
        }
    }
}

} // namespace

std::optional<QString> ArticleAiJobStatus::readJobId(const ordered_json &object)
{
    return nonBlank(object, {"jobId", "id", "taskId", "requestId", "operationId", "generationId"});
}

bool ArticleAiJobStatus::hasStatusSignals(const ordered_json &object)
{
    static constexpr std::string_view keys[] = {"status", "state", "jobStatus", "taskStatus", "progress", "percentage",
        "percent", "progressValue", "completed", "failed", "error", "message", "detail", "description", "jobId", "id",
        "taskId", "requestId", "operationId", "generationId", "totalCount", "completedCount", "failedCount",
        "createdCount", "total", "count"};
    if (!object.is_object())
        return false;
    // Each key is tested by itself so that a blank text under one leaves the others to count.
    // Values that are not text, such as 0 or false, count as signals.
    for (const std::string_view key : keys) {
        const ordered_json *value = json::findAny(object, {key});
        if (value && (!value->is_string() || !value->get<QString>().trimmed().isEmpty()))
            return true;
    }
    return false;
}

ArticleAiJobStatus ArticleAiJobStatus::fromJson(
    const ordered_json &object, const QString &fallbackId, const QString &fallbackStatus)
{
    ArticleAiJobStatus job;
    // The fallbacks go in first, so a reply that is not an object still returns a usable status.
    job.jobId = fallbackId.trimmed();
    job.status = fallbackStatus.trimmed().toLower();
    if (!object.is_object())
        return job;
    const ordered_json *word = json::findAny(object, {"status", "state", "jobStatus", "taskStatus"});
    const QString status = word ? json::toString(*word).value_or(QString()).trimmed().toLower() : QString();
    // A status word outranks the flags, and failure is tested before completion, so a job flagged
    // as both is failed. With neither word nor flag the fallback stays.
    if (!status.isEmpty())
        job.status = status;
    else if (isTrue(object, "failed") || isTrue(object, "error"))
        job.status = u"failed"_s;
    else if (isTrue(object, "completed"))
        job.status = u"completed"_s;
    job.progress = progressOf(object);
    const ordered_json *step = json::findAny(object, {"currentStepName"});
    const QString stepName = step && step->is_string() ? step->get<QString>() : QString();
    // A named step takes precedence over the general message keys. "Writing" with the details
    // "part 3" gives "Writing: part 3"; blank details add no colon.
    if (!stepName.trimmed().isEmpty()) {
        job.message = stepName;
        if (const std::optional<QString> details = nonBlank(object, {"currentStepDetails"}))
            job.message = stepName + u": "_s + *details;
    } else if (const ordered_json *message = json::findAny(object, {"message", "detail", "description"})) {
        // A message that has no text form is kept as compact JSON instead of being lost.
        job.message = json::toString(*message).value_or(json::compactText(*message));
    }
    if (const std::optional<QString> id = readJobId(object))
        job.jobId = *id;
    // A count that is absent stays unset, which keeps it distinct from a reported 0.
    job.totalCount = countOf(object, {"totalCount", "total", "count"});
    job.completedCount = countOf(object, {"completedCount", "processedCount", "doneCount"});
    job.failedCount = countOf(object, {"failedCount", "errorCount"});
    job.createdCount = countOf(object, {"createdCount", "successCount", "created"});
    readArticles(object, job);
    return job;
}

bool ArticleAiJobStatus::isRunning() const
{
    // Lower-cased again because the member is public and can be set without going through
    // fromJson.
    static const QStringList running {u"running"_s, u"queued"_s, u"pending"_s, u"in_progress"_s, u"processing"_s};
    return running.contains(status.toLower());
}

bool ArticleAiJobStatus::isTerminal() const
{
    static const QStringList terminal {
        u"completed"_s, u"done"_s, u"success"_s, u"failed"_s, u"error"_s, u"cancelled"_s, u"canceled"_s};
    return terminal.contains(status.toLower());
}
