/*
 * Reads one AI job from the server and answers questions about its state and kind. Texts are
 * looked up through alias keys, progress is brought to a whole percentage, and times are converted
 * to UTC. Status and operation type keep the server's letter case, so the predicates lower-case
 * them at each comparison.
 */
#include "app/models/ai_hub/ai_assistant_text_job.h"

#include "app/config/installed_sanitizers.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A blank or unreadable value does not end the search: with jobId "  " and id "a7" the result is
// "a7".
std::optional<QString> textOf(const ordered_json &object, std::initializer_list<std::string_view> keys)
{
    for (const std::string_view key : keys) {
        const ordered_json *value = json::findAny(object, {key});
        if (!value)
            continue;
        const QString text = json::toString(*value).value_or(QString()).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

int progressOf(const ordered_json *value)
{
    qint64 progress = 0;
    if (!value) {
        progress = 0;
    } else if (value->is_number_integer()) {
        // An unsigned value is capped at 1000 before the cast, because a huge one would turn
        // negative and end as 0. The cap still lies above 100, so the final clamp gives 100.
        progress = value->is_number_unsigned() ? qint64(std::min<quint64>(value->get<quint64>(), 1000))
                                               : value->get<qint64>();
    } else if (value->is_number_float()) {
        const double real = value->get<double>();
        // Converting a double outside the integer range is undefined, so it is clamped first; NaN
        // and infinity give 0. Halves round away from zero: 99.5 becomes 100.
        progress = std::isfinite(real) ? qint64(std::round(std::clamp(real, -1000.0, 1000.0))) : 0;
    } else if (value->is_string()) {
        bool ok = false;
        const qint64 parsed = value->get<QString>().trimmed().toLongLong(&ok);
        // Only whole-number text counts: "45" gives 45, but "45.5" fails to parse and gives 0.
        progress = ok ? parsed : 0;
    }
    return int(std::clamp<qint64>(progress, 0, 100));
}

std::optional<QDateTime> timeOf(const ordered_json &object, std::string_view key)
{
    const std::optional<QString> text = textOf(object, {key});
    if (!text)
        return std::nullopt;
    std::optional<QDateTime> time = json::parseIsoTime(*text);
    if (time)
        time = time->toUTC();
    return time;
}

} // namespace

AiAssistantTextJob AiAssistantTextJob::fromJson(const ordered_json &object)
{
    AiAssistantTextJob job;
    if (!object.is_object())
        return job;
    job.id = textOf(object, {"jobId", "id"}).value_or(QString());
    // The fallback is the member's own initial value, so the defaults are kept in one place, the
    // struct.
    job.operationType = textOf(object, {"operationType"}).value_or(job.operationType);
    job.status = textOf(object, {"status"}).value_or(job.status);
    job.progress = progressOf(json::findAny(object, {"progress"}));
    job.currentStep = textOf(object, {"currentStep", "message"}).value_or(job.currentStep);
    job.resultText = textOf(object, {"content", "resultText", "text"});
    job.imageUrl = textOf(object, {"imageUrl", "url"});
    // The server's text passes through the sanitizer, with the Kazakh sentence handed over as the
    // fallback message. Without an error text the field stays none.
    if (const std::optional<QString> error = textOf(object, {"error", "errorMessage"}))
        job.error = sanitizeUserVisibleError(*error, u"AI міндеті сәтсіз аяқталды. Сәлден кейін қайта көріңіз."_s);
    job.createdAtUtc = timeOf(object, "createdAtUtc");
    job.updatedAtUtc = timeOf(object, "updatedAtUtc");
    job.completedAtUtc = timeOf(object, "completedAtUtc");
    return job;
}

// A status outside the words tested here and in isCompleted and isFailed makes all three false, so
// not running does not imply finished.
bool AiAssistantTextJob::isRunning() const
{
    const QString word = status.toLower();
    return word == u"queued"_s || word == u"processing"_s;
}

bool AiAssistantTextJob::isCompleted() const
{
    return status.toLower() == u"completed"_s;
}

bool AiAssistantTextJob::isFailed() const
{
    return status.toLower() == u"failed"_s;
}

bool AiAssistantTextJob::isImage() const
{
    return operationType.toLower() == u"image"_s;
}

bool AiAssistantTextJob::isTranslation() const
{
    return operationType.toLower() == u"translate"_s;
}

bool AiAssistantTextJob::isArticle() const
{
    return operationType.toLower() == u"article"_s;
}
