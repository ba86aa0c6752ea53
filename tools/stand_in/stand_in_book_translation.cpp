/*
 * Plays a translation service whose jobs advance by being polled, not by time passing. serve()
 * registers a fixed topic list, a title search over the lists given to the constructor, and a GET
 * and a POST on one path that share the jobs in State. POST adds a job at step 0; GET reports the
 * jobs and moves the unfinished ones a step on, so the number of reads decides the progress.
 */
#include "tools/stand_in/stand_in_book_translation.h"

#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_json.h"

#include <QDateTime>
#include <mutex>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using ordered_json = nlohmann::ordered_json;

namespace {

const QString kJobsPath = u"/api/ai-assistant/book-translations"_s;
// How many steps are reported as running. A job's step goes from 0 (queued) through 1, 2 and 3
// (running) to 4 (completed), where it stays.
constexpr int kSteps = 3;

// A missing key and a value that is not a string both give an empty string, so callers have one
// case to check and get() is not reached with a wrong type.
std::string text(const ordered_json &body, const char *key)
{
    const auto found = body.find(key);
    return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

struct StandInBookTranslation::State {
    struct Job {
        std::string id;
        std::string title;
        std::string author;
        std::string topic;
        std::string createdAt;
        int step = 0;
    };

    std::mutex mutex;
    // Paired with bookTitles by index.
    QStringList bookIds;
    QStringList bookTitles;
    std::vector<Job> jobs;
    int made = 0;

    ordered_json describe(const Job &job) const
    {
        const bool done = job.step > kSteps;
        // Multiplies before dividing, because job.step / 4 would be 0 in integers: steps 0 to 3
        // give 0, 25, 50 and 75, and step 4 gives 100.
        ordered_json item {{"id", job.id}, {"status", done ? "completed" : job.step == 0 ? "queued" : "running"},
            {"progress", done ? 100 : job.step * 100 / (kSteps + 1)}, {"sourceTitle", job.title},
            {"sourceAuthor", job.author}, {"topic", job.topic}, {"createdAt", job.createdAt},
            {"updatedAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()}};
        // Present while the job is running; a queued or completed job has no such key.
        if (!done && job.step > 0)
            item["currentStepName"] = "Тарау " + std::to_string(job.step);
        if (done)
            item["translatedTitle"] = job.title + " (қазақша)";
        return item;
    }
};

StandInBookTranslation::StandInBookTranslation(QStringList bookIds, QStringList bookTitles)
    : m_state(std::make_shared<State>())
{
    // Needs no lock, as no responder holds the State before serve() is called.
    m_state->bookIds = std::move(bookIds);
    m_state->bookTitles = std::move(bookTitles);
}

StandInBookTranslation::~StandInBookTranslation() = default;

void StandInBookTranslation::serve(BackendStandIn &backEnd) const
{
    const std::shared_ptr<State> state = m_state;
    backEnd.route("GET", u"/api/ai-assistant/book-topics"_s,
        StandInAnswer::json(standInJson(ordered_json::array({
            {{"id", "history"}, {"label", "Тарих"}, {"description", "Тарихи еңбек, дерек, өмірбаян."}},
            {{"id", "literature"}, {"label", "Әдебиет"}, {"description", "Роман, әңгіме, поэзия."}},
            {{"id", "education"}, {"label", "Тәрбие/Білім"}, {"description", "Оқыту, оқу мәдениеті."}},
        }))));
    backEnd.routeResponder("GET", u"/api/ai-assistant/book-search"_s, [state](const StandInRequest &request) {
        // "q" counts when "query" has no value.
        const QString query = request.queryValue(u"query"_s).value_or(request.queryValue(u"q"_s).value_or(QString()));
        ordered_json items = ordered_json::array();
        std::lock_guard lock(state->mutex);
        // A blank query has to be stopped here: contains() is true for an empty string, so every
        // title would match.
        for (qsizetype i = 0; i < state->bookTitles.size() && !query.trimmed().isEmpty(); ++i) {
            // value(i) gives an empty id when bookIds is shorter than bookTitles, where indexing
            // would run out of range.
            if (state->bookTitles[i].contains(query.trimmed(), Qt::CaseInsensitive))
                items.push_back({{"id", state->bookIds.value(i).toStdString()},
                    {"title", state->bookTitles[i].toStdString()}});
        }
        return StandInAnswer::json(standInJson({{"items", items}}));
    });
    backEnd.routeResponder("GET", kJobsPath, [state](const StandInRequest &) {
        std::lock_guard lock(state->mutex);
        ordered_json items = ordered_json::array();
        for (State::Job &job : state->jobs) {
            // Described first, then advanced: the first five reads after a POST show 0, 25, 50, 75
            // and 100. Swapping the two would hide the queued state from the list.
            items.push_back(state->describe(job));
            if (job.step <= kSteps)
                ++job.step;
        }
        return StandInAnswer::json(standInJson({{"items", items}}));
    });
    backEnd.routeResponder("POST", kJobsPath, [state](const StandInRequest &request) {
        const ordered_json body = ordered_json::parse(request.body.toStdString(), nullptr, false);
        if (!body.is_object())
            return StandInAnswer::json(R"({"message":"JSON body expected"})", 400);
        State::Job job;
        job.title = text(body, "bookTitle");
        // Reached when bookTitle is missing, empty or not a string.
        if (job.title.empty())
            job.title = text(body, "manualInput");
        if (job.title.empty())
            return StandInAnswer::json(R"({"message":"bookTitle or manualInput expected"})", 400);
        job.author = text(body, "author");
        job.topic = text(body, "topic");
        job.createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
        // Rejected requests have returned by now and use up no id. Numbering and inserting under
        // one lock keeps the list in id order, newest first.
        std::lock_guard lock(state->mutex);
        job.id = "bt-" + std::to_string(++state->made);
        state->jobs.insert(state->jobs.begin(), job);
        return StandInAnswer::json(standInJson({{"job", state->describe(job)}}), 201);
    });
}
