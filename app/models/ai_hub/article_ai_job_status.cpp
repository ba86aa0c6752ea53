#include "app/models/ai_hub/article_ai_job_status.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

std::optional<qint64> countOf(const ordered_json &object, std::initializer_list<std::string_view> keys)
{
    const ordered_json *value = json::findAny(object, keys);
    return value ? json::toInt(*value) : std::nullopt;
}

std::optional<QString> textOf(const ordered_json &object, std::initializer_list<std::string_view> keys)
{
    const ordered_json *value = json::findAny(object, keys);
    std::optional<QString> text = value ? json::toString(*value) : std::nullopt;
    if (text && text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

ArticleAiJobStatus ArticleAiJobStatus::fromJson(const ordered_json &object, const QString &fallbackStatus)
{
    ArticleAiJobStatus job;
    job.status = fallbackStatus.trimmed().toLower();
    if (!object.is_object())
        return job;
    job.jobId = textOf(object, {"jobId", "JobId", "job_id", "id", "Id"}).value_or(QString()).trimmed();
    if (const std::optional<QString> word = textOf(object, {"status", "Status", "state", "State"}))
        job.status = word->trimmed().toLower();
    if (const ordered_json *value = json::findAny(object, {"progress", "Progress"})) {
        if (const std::optional<double> progress = json::toDouble(*value); progress && std::isfinite(*progress))
            job.progress = std::clamp(*progress > 1 ? *progress / 100 : *progress, 0.0, 1.0);
    }
    const std::optional<QString> step = textOf(object, {"step", "Step", "stage", "Stage"});
    const std::optional<QString> details = textOf(object, {"message", "Message", "details", "Details"});
    if (step && details)
        job.message = step->trimmed() + u": "_s + details->trimmed();
    else
        job.message = details ? details : step;
    job.total = countOf(object, {"total", "Total", "totalCount", "count", "requested", "requestedCount"});
    job.completed = countOf(object, {"completed", "Completed", "completedCount", "processed", "processedCount"});
    job.failed = countOf(object, {"failed", "Failed", "failedCount"});
    job.created = countOf(object, {"created", "Created", "createdCount", "generated", "generatedCount"});
    if (const ordered_json *list
        = json::findAny(object, {"generatedArticles", "GeneratedArticles", "articles", "Articles", "items"});
        list && list->is_array()) {
        for (const ordered_json &item : *list)
            if (item.is_object())
                job.generatedArticles.append(ArticleAiGeneratedArticle::fromJson(item));
    }
    return job;
}

bool ArticleAiJobStatus::isRunning() const
{
    static const QStringList running {u"running"_s, u"queued"_s, u"pending"_s, u"in_progress"_s, u"processing"_s};
    return running.contains(status);
}

bool ArticleAiJobStatus::isTerminal() const
{
    static const QStringList terminal {
        u"completed"_s, u"done"_s, u"success"_s, u"failed"_s, u"error"_s, u"cancelled"_s, u"canceled"_s};
    return terminal.contains(status);
}
