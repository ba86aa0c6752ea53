/*
 * Reads a book translation job whose fields may arrive under several names, then classifies its
 * status. fromJson takes texts through firstNonEmptyText, raw progress and times through
 * firstPresent, and addresses through cleanUrl. The status is stored in lower case and sorted by
 * fixed word lists; a word in none of them is neither running, completed nor failed.
 */
#include "app/models/ai_hub/ai_book_translation_job.h"

#include "app/models/ai_hub/ai_book_fields.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using aiBookFields::firstNonEmptyText;
using aiBookFields::firstPresent;

namespace {

// Only the status is lower-cased, so the words in set must be written in lower case to match.
bool statusIn(const QString &status, std::initializer_list<QStringView> set)
{
    const QString lower = status.toLower();
    for (const QStringView member : set) {
        if (lower == member)
            return true;
    }
    return false;
}

// Step "Translating" with details "3/10" gives "Translating: 3/10". Details without a step are not
// shown; the general message keys are tried instead.
std::optional<QString> readMessage(const ordered_json &object)
{
    const std::optional<QString> step = firstNonEmptyText(object, {"currentStepName", "stepName"});
    const std::optional<QString> details = firstNonEmptyText(object, {"currentStepDetails", "stepDetails"});
    if (step && details)
        return *step + u": "_s + *details;
    if (step)
        return step;
    return firstNonEmptyText(object, {"message", "detail", "description"});
}

} // namespace

std::optional<double> AiBookTranslationJob::parseProgress(const ordered_json &value)
{
    std::optional<double> number;
    if (value.is_number()) {
        number = value.get<double>();
    } else {
        bool ok = false;
        const double parsed = json::toString(value).value_or(QString()).trimmed().toDouble(&ok);
        if (ok)
            number = parsed;
    }
    // NaN has to be stopped here, as it compares false with both bounds and would pass through
    // std::clamp.
    if (!number || std::isnan(*number))
        return std::nullopt;
    // 45 becomes 0.45 and 250 ends as 1. Exactly 1 is taken as the full fraction, not as one
    // percent, and negative numbers end as 0.
    double progress = *number > 1 ? *number / 100 : *number;
    return std::clamp(progress, 0.0, 1.0);
}

std::optional<QDateTime> AiBookTranslationJob::parseDateTime(const ordered_json &value)
{
    const std::optional<QString> text = json::toString(value);
    if (!text)
        return std::nullopt;
    return json::parseIsoTime(text->trimmed());
}

AiBookTranslationJob AiBookTranslationJob::fromJson(const ordered_json &object, const QString &siteOrigin)
{
    AiBookTranslationJob job;
    job.id = firstNonEmptyText(object, {"jobId", "id", "taskId", "requestId", "operationId"});
    // A job without any status counts as queued, and therefore as running.
    job.status = firstNonEmptyText(object, {"status", "state", "jobStatus", "taskStatus", "publicationStatus"})
                     .value_or(u"queued"_s)
                     .toLower();
    // The first non-null key decides alone: if progress holds "n/a", the result is none even when
    // percentage holds a usable number.
    if (const ordered_json *progress = firstPresent(object, {"progress", "percentage", "percent", "progressValue"}))
        job.progress = parseProgress(*progress);
    job.message = readMessage(object);
    job.sourceBookId = firstNonEmptyText(object, {"sourceBookId", "bookId", "originalBookId"});
    job.sourceTitle = firstNonEmptyText(object, {"sourceTitle", "bookTitle", "originalTitle", "title"});
    job.sourceAuthor = firstNonEmptyText(object, {"sourceAuthor", "author", "bookAuthor"});
    job.topic = firstNonEmptyText(object, {"topic", "topicLabel", "theme"});
    job.translatedBookId
        = firstNonEmptyText(object, {"translatedBookId", "outputBookId", "resultBookId", "publishedBookId"});
    job.translatedTitle
        = firstNonEmptyText(object, {"translatedTitle", "outputTitle", "resultTitle", "publishedBookTitle"});
    job.resultUrl = aiBookFields::cleanUrl(
        firstNonEmptyText(object, {"translatedBookUrl", "resultUrl", "outputUrl", "bookUrl", "url"}), siteOrigin);
    job.coverUrl = aiBookFields::cleanUrl(
        firstNonEmptyText(object, {"coverUrl", "translatedCoverUrl", "outputCoverUrl", "thumbnailUrl"}), siteOrigin);
    if (const ordered_json *created = firstPresent(object, {"createdAt", "requestedAt", "queuedAt"}))
        job.createdAt = parseDateTime(*created);
    // The completion time is used only when no updatedAt is present, so updatedAt may hold the
    // moment the job finished.
    if (const ordered_json *updated = firstPresent(object, {"updatedAt", "completedAt", "finishedAt"}))
        job.updatedAt = parseDateTime(*updated);
    return job;
}

bool AiBookTranslationJob::isRunning() const
{
    return statusIn(status, {u"queued", u"pending", u"running", u"processing", u"in_progress"});
}

bool AiBookTranslationJob::isCompleted() const
{
    return statusIn(status, {u"completed", u"done", u"success", u"published"});
}

bool AiBookTranslationJob::isFailed() const
{
    return statusIn(status, {u"failed", u"error", u"cancelled", u"canceled"});
}

// An engaged empty text still replaces the field, and no argument can reset a field to none. The
// parameters are taken by value so that they can be moved into the copy.
AiBookTranslationJob AiBookTranslationJob::copyWith(std::optional<QString> bookId, std::optional<QString> title,
    std::optional<QString> author, std::optional<QString> topicLabel) const
{
    AiBookTranslationJob copy = *this;
    if (bookId)
        copy.sourceBookId = std::move(bookId);
    if (title)
        copy.sourceTitle = std::move(title);
    if (author)
        copy.sourceAuthor = std::move(author);
    if (topicLabel)
        copy.topic = std::move(topicLabel);
    return copy;
}
