/*
 * Answers the assistant's HTTP routes from a job list and a usage counter kept in memory. serve()
 * registers responders that share one State, so a POST changes what later reads and deletes see.
 * Nothing runs in the background: a queued job becomes completed when the job list is read. The
 * capability object is built in one place and goes out both from its own route and as the quota in
 * the answer to a successful POST.
 */
#include "tools/stand_in/stand_in_assistant.h"

#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_json.h"

#include <QDateTime>
#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using ordered_json = nlohmann::ordered_json;

namespace {

const QString kRoot = u"/api/ai-assistant"_s;

std::string now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

// Looks at the scheme and not at the token, so "Bearer x" counts as registered. A missing header
// becomes an empty array and gives false.
bool hasBearer(const StandInRequest &request)
{
    return request.headers.value("Authorization").value_or(QByteArray()).startsWith("Bearer ");
}

} // namespace

struct StandInAssistant::State {
    struct Job {
        std::string id;
        std::string prompt;
        std::string createdAt;
        std::string completedAt;
        bool completed = false;
    };

    std::mutex mutex;
    std::vector<Job> jobs;
    // Goes up and never down, so a new job does not reuse the id of a deleted one.
    int made = 0;
    // Counts accepted jobs of registered readers and guests together; deleting a job gives nothing
    // back.
    int textUsed = 0;

    // Call with the mutex held, since it reads textUsed.
    ordered_json capability(bool registered) const
    {
        const int limit = registered ? kTextDailyLimit : 3;
        const QDateTime midnight(QDate::currentDate().addDays(1), QTime(0, 0), Qt::UTC);
        // Jobs past the limit are still accepted, so the remainder is clamped: a guest with 4 used
        // gets max(0, 3 - 4) = 0, not -1.
        return {{"tier", registered ? "registered" : "guest"}, {"isUnlimited", false},
            {"limits",
                {{"textDailyLimit", limit}, {"textMaxCharacters", kTextMaxCharacters},
                    {"imageDailyLimit", kImageDailyLimit}, {"imageMaxDimensionPx", kImageMaxDimensionPx}}},
            {"usage",
                {{"textUsedToday", textUsed}, {"textRemainingToday", std::max(0, limit - textUsed)},
                    {"imageUsedToday", 0}, {"imageRemainingToday", kImageDailyLimit},
                    {"resetAtUtc", midnight.toString(Qt::ISODate).toStdString()}}},
            {"translationLanguages",
                ordered_json::array({{{"code", "en"}, {"label", "English"}}, {{"code", "ru"}, {"label", "Орысша"}},
                    {{"code", "zh"}, {"label", "中文"}}})}};
    }

    static ordered_json describe(const Job &job)
    {
        ordered_json item {{"jobId", job.id}, {"operationType", "article"},
            {"status", job.completed ? "completed" : "queued"}, {"progress", job.completed ? 100 : 0},
            {"currentStep", job.completed ? "Дайын" : "Кезекке қойылды"}, {"createdAtUtc", job.createdAt},
            {"updatedAtUtc", job.completed ? job.completedAt : job.createdAt}};
        if (job.completed) {
            item["content"] = articleAnswer(QString::fromStdString(job.prompt)).toStdString();
            item["completedAtUtc"] = job.completedAt;
        }
        return item;
    }
};

StandInAssistant::StandInAssistant()
    : m_state(std::make_shared<State>())
{
}

StandInAssistant::~StandInAssistant() = default;

QString StandInAssistant::articleAnswer(const QString &prompt)
{
    return u"«%1» туралы қысқаша жауап: бұл сынақ серверінің дайын мәтіні."_s.arg(prompt.trimmed());
}

void StandInAssistant::serve(BackendStandIn &backEnd) const
{
    // The responders capture this copy and not the object itself, so they stay valid after the
    // StandInAssistant is gone.
    const std::shared_ptr<State> state = m_state;
    backEnd.routeResponder("GET", kRoot + u"/capabilities"_s, [state](const StandInRequest &request) {
        std::lock_guard lock(state->mutex);
        return StandInAnswer::json(standInJson(state->capability(hasBearer(request))));
    });
    // A job is done by the time the list is read after its start.
    backEnd.routeResponder("GET", kRoot + u"/jobs"_s, [state](const StandInRequest &) {
        std::lock_guard lock(state->mutex);
        ordered_json items = ordered_json::array();
        for (State::Job &job : state->jobs) {
            // Completion is stamped once and before describing, so the first list after a POST
            // already shows 100, and later lists repeat the same completion time.
            if (!job.completed) {
                job.completed = true;
                job.completedAt = now();
            }
            items.push_back(State::describe(job));
        }
        return StandInAnswer::json(standInJson({{"jobs", items}}));
    });
    backEnd.routeResponder("POST", kRoot + u"/article-jobs"_s, [state](const StandInRequest &request) {
        // With exceptions switched off, malformed JSON gives a discarded value, which is_object()
        // rejects below.
        const ordered_json body = ordered_json::parse(request.body.toStdString(), nullptr, false);
        const auto prompt = body.is_object() ? body.find("prompt") : body.end();
        // The order of the tests matters: get<std::string>() throws on another type, so
        // is_string() has to come first.
        if (!body.is_object() || prompt == body.end() || !prompt->is_string() || prompt->get<std::string>().empty())
            return StandInAnswer::json(R"({"message":"Сұрау бос"})", 400);
        std::lock_guard lock(state->mutex);
        State::Job job;
        job.id = "ai-article-" + std::to_string(++state->made);
        job.prompt = prompt->get<std::string>();
        job.createdAt = now();
        // Newest first. The list takes a copy, so the local job can still be described below.
        state->jobs.insert(state->jobs.begin(), job);
        ++state->textUsed;
        // The quota is taken after the increment and so includes this job: with nothing used
        // before, a registered reader is told 19 of 20 remain.
        return StandInAnswer::json(
            standInJson({{"job", State::describe(job)}, {"quota", state->capability(hasBearer(request))}}), 202);
    });
    backEnd.routeUnder("DELETE", kRoot + u"/jobs"_s, [state](const StandInRequest &request) {
        const std::string id = request.path.section(u'/', -1).toStdString();
        std::lock_guard lock(state->mutex);
        // remove_if moves the kept jobs forward and returns the new end; getting the old end back
        // means that no id matched.
        const auto gone = std::remove_if(
            state->jobs.begin(), state->jobs.end(), [&](const State::Job &job) { return job.id == id; });
        if (gone == state->jobs.end())
            return StandInAnswer::json(R"({"message":"Міндет табылмады"})", 404);
        state->jobs.erase(gone, state->jobs.end());
        return StandInAnswer::json(R"({"success":true})");
    });
}
