/*
 * Talks to the back end's book translation endpoints by trying fixed paths in turn until one gives
 * a usable answer. Requests go through get or post into send, which adds the headers and turns
 * failures into a UserError, with the HTTP status as its code if there was one. Listing jobs goes
 * through probeCandidate and falls back to an empty list, topics fall back to the built-in ones,
 * and a start that yields no job ends in an exception. Only the start may not simply go on after a
 * failure, because a repeated POST could start a second job.
 */
#include "app/services/ai_hub/ai_book_translation_service.h"

#include "app/config/api_config.h"
#include "app/config/installed_sanitizers.h"
#include "app/platform/http/http_error.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/account/user_service.h"
#include "app/services/ai_hub/ai_book_answers.h"
#include "app/services/ai_hub/ai_book_translation_texts.h"
#include "app/services/books/book_remote_api.h"
#include "app/services/server_access/device_id_service.h"
#include "app/utils/async/clock.h"
#include "app/utils/errors/user_error.h"

#include <QDebug>
#include <QUrlQuery>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Counts UTF-16 units of the whole message, prefix included. startTranslation cuts to it before
// the text is sanitized.
constexpr qsizetype kShownMessageCut = 300;

// How a failed attempt reads in a note.
QString failureText(const std::exception &error)
{
    // UserError is tested first so that its message() is used as it stands; what() of other
    // exceptions is read as UTF-8.
    if (const auto *user = dynamic_cast<const UserError *>(&error))
        return u"Exception: "_s + user->message();
    return u"Exception: "_s + QString::fromUtf8(error.what());
}

// The status a failed request carried; 0 for a time-out, a broken connection or an unreadable answer.
int failureStatus(const std::exception &error)
{
    // send stores the status as text, so the code "404" becomes 404; toInt gives 0 for a code that
    // is empty or not a number.
    if (const auto *user = dynamic_cast<const UserError *>(&error))
        return user->code().toInt();
    return 0;
}

QStringList firstNotes(const QStringList &notes, qsizetype count)
{
    return notes.mid(0, std::min(count, notes.size()));
}

// Empty values are left out instead of being sent as "". With only a manual text "Abai", the first
// start body is {"manualInput":"Abai"}.
ordered_json bodyOf(std::initializer_list<std::pair<const char *, QString>> fields)
{
    ordered_json body = ordered_json::object();
    for (const auto &[key, value] : fields) {
        if (!value.isEmpty())
            body[key] = value;
    }
    return body;
}

} // namespace

// The catalogue is built from m_context, because the context parameter has been moved from by
// then. This relies on m_context being declared before m_catalogue, since members are initialised
// in declaration order.
AiBookTranslationService::AiBookTranslationService(UserService &users, Context context,
    std::shared_ptr<HttpClient> chain, std::unique_ptr<HttpClient> catalogueTransport)
    : m_users(users)
    , m_context(std::move(context))
    , m_client(std::move(chain))
    , m_catalogue(std::make_shared<BookRemoteApi>(
          BookRemoteApi::Context {m_context.routing, m_context.tokens}, std::move(catalogueTransport)))
{
}

AiBookTranslationService::~AiBookTranslationService() = default;

// Drops only this service's share of the client chain, which lives on while another owner holds
// it. Afterwards send throws before any request, so fetchJobs gives an empty list, fetchTopics the
// built-in topics, and startTranslation fails after its first attempt.
void AiBookTranslationService::dispose()
{
    // Requests under way keep their own reference and finish.
    m_client.reset();
    if (m_catalogue)
        m_catalogue->dispose();
}

QString AiBookTranslationService::siteOrigin() const
{
    return m_context.routing.api.settings().siteOriginUrl();
}

// The nullopt body makes send leave the request without JSON content.
QCoro::Task<HttpResponse> AiBookTranslationService::get(QString path, Query query)
{
    return send("GET", std::move(path), std::move(query), std::nullopt);
}

QCoro::Task<HttpResponse> AiBookTranslationService::post(QString path, ordered_json body)
{
    return send("POST", std::move(path), {}, std::move(body));
}

// Returns only successful responses; every other status becomes a UserError. The coroutine uses
// m_context and m_users after it has been suspended, so the service must live until the task has
// finished.
QCoro::Task<HttpResponse> AiBookTranslationService::send(
    QByteArray method, QString path, Query query, std::optional<ordered_json> body)
{
    // Copied before the first await: dispose may reset m_client while this coroutine is suspended,
    // and the local pointer keeps the client alive until the response is in.
    const std::shared_ptr<HttpClient> client = m_client;
    if (!client)
        throw UserError(AiBookTranslationTexts::unreachable);
    Context &context = m_context;
    QCoro::Task<QString> identifying = context.routing.deviceIds.getDeviceId();
    const QString deviceId = co_await std::move(identifying);
    // The token goes only with a local user.
    QString token;
    QCoro::Task<std::optional<UserModel>> loading = m_users.loadLocalUserData();
    if (const std::optional<UserModel> user = co_await std::move(loading)) {
        QCoro::Task<std::optional<QString>> reading = m_users.getAuthToken();
        // A missing token and one of blanks both end as an empty string, and then no Authorization
        // header is set.
        token = (co_await std::move(reading)).value_or(QString()).trimmed();
    }

    QUrl url(context.routing.api.apiUrl(path));
    // setQuery replaces whatever query the URL already has, so it is skipped without items.
    // fetchTopics depends on this for its path that carries "?kind=book" itself.
    if (!query.isEmpty()) {
        QUrlQuery items;
        items.setQueryItems(query);
        url.setQuery(items);
    }
    HttpRequest request(method, url);
    request.headers.set("Accept", "application/json");
    request.headers.set("X-Device-ID", deviceId.toUtf8());
    if (body)
        request.setJsonBody(QByteArray::fromStdString(body->dump()));
    if (!token.isEmpty())
        request.headers.set("Authorization", "Bearer " + token.toUtf8());

    HttpResponse response;
    // Only transport failures are translated here. These errors get no status code, so
    // failureStatus reads them as 0 and a start does not go on after them.
    try {
        QCoro::Task<HttpResponse> sending
            = sendWithin(*client, context.routing.clock, kRequestTimeout, std::move(request));
        response = co_await std::move(sending);
    } catch (const HttpError &error) {
        throw UserError(error.isTimeout() ? AiBookTranslationTexts::timedOut : AiBookTranslationTexts::unreachable);
    }
    // The status travels as the error's code because startTranslation decides by it. For example,
    // 404 gives the message "HTTP 404" with code "404", while 500 gives the message extracted from
    // the body with code "500".
    const int status = response.status;
    if (status == 401 || status == 403)
        throw UserError(AiBookTranslationTexts::forbidden.arg(status), QString::number(status));
    if (response.isSuccess())
        co_return response;
    if (status == 400 || status == 404 || status == 405)
        throw UserError(u"HTTP "_s + QString::number(status), QString::number(status));
    throw UserError(aiBookAnswers::extractErrorMessage(status, response.body), QString::number(status));
}

// Makes the requests one at a time and stops at the first hit. If all attempts fail, found stays
// empty and notes has one entry for each of them; no failed attempt makes this coroutine throw.
QCoro::Task<AiBookTranslationService::Probe> AiBookTranslationService::probeCandidate(
    Candidate candidate, std::function<bool(const ordered_json &)> holdsItems)
{
    // attempt writes here by reference. Each attempt is awaited before the next request is made,
    // so the notes keep the order of the requests.
    Probe probe;
    // Parameters by value: the coroutine outlives the caller's temporaries.
    const auto attempt = [&](QCoro::Task<HttpResponse> sending, QString label) -> QCoro::Task<bool> {
        try {
            // An exception inside send is held in its task and comes up at this await, so the try
            // catches it although the task was created outside the lambda.
            const HttpResponse response = co_await std::move(sending);
            if (!aiBookAnswers::isJsonResponse(response)) {
                probe.notes.append(label + AiBookTranslationTexts::notJson);
                co_return false;
            }
            // Valid JSON is not enough: an answer in which holdsItems finds nothing is noted as
            // empty, and the walk goes on to the next request.
            const std::optional<ordered_json> root = aiBookAnswers::decodeList(response);
            if (root && holdsItems(*root)) {
                probe.found = *root;
                co_return true;
            }
            probe.notes.append(label + AiBookTranslationTexts::emptyAnswer);
        } catch (const std::exception &error) {
            probe.notes.append(label + failureText(error));
        }
        co_return false;
    };
    for (const Query &query : candidate.getQueries) {
        QCoro::Task<HttpResponse> sending = get(candidate.path, query);
        QCoro::Task<bool> judging = attempt(std::move(sending), candidate.path + u" GET: "_s);
        if (co_await std::move(judging))
            co_return probe;
    }
    // Runs only for a candidate that brings POST bodies; those from fetchJobs have none.
    for (const ordered_json &body : candidate.postBodies) {
        QCoro::Task<HttpResponse> sending = post(candidate.path, body);
        QCoro::Task<bool> judging = attempt(std::move(sending), candidate.path + u" POST: "_s);
        if (co_await std::move(judging))
            co_return probe;
    }
    co_return probe;
}

// Makes at most four GETs: two for the first path, with take=40 and then limit=40, and one for
// each other path. A user without jobs goes through all four, since an empty listing does not
// count as found.
QCoro::Task<QList<AiBookTranslationJob>> AiBookTranslationService::fetchJobs()
{
    const QString take = QString::number(kJobsLimit);
    // Listing only reads: the paths where a POST starts a translation get no POST here.
    const QList<Candidate> candidates {
        {u"/api/ai-assistant/book-translations"_s, {{{u"take"_s, take}}, {{u"limit"_s, take}}}, {}},
        {u"/api/ai-assistant/book-translation"_s, {{{u"take"_s, take}}}, {}},
        {u"/api/ai-books/jobs"_s, {{{u"take"_s, take}}}, {}},
    };
    const QString origin = siteOrigin();
    // Captures origin by value because the predicate is copied into a std::function and used
    // inside another coroutine.
    const auto holdsJobs
        = [origin](const ordered_json &root) { return !aiBookAnswers::parseJobs(root, origin).isEmpty(); };
    QStringList notes;
    for (const Candidate &candidate : candidates) {
        QCoro::Task<Probe> probing = probeCandidate(candidate, holdsJobs);
        const Probe probe = co_await std::move(probing);
        notes += probe.notes;
        if (!probe.found)
            continue;
        // The probe hands back only the JSON, so the jobs are parsed a second time here.
        QList<AiBookTranslationJob> jobs = aiBookAnswers::parseJobs(*probe.found, origin);
        aiBookAnswers::sortJobsNewestFirst(jobs);
        // Sorting and removing duplicates come before the cut, so the limit drops the oldest jobs
        // and duplicates take up no places. With 45 jobs of which 3 are duplicates, 42 remain and
        // 40 are returned.
        QList<AiBookTranslationJob> kept = aiBookAnswers::dedupeJobs(jobs).mid(0, kJobsLimit);
        co_return kept;
    }
    // The caller cannot tell a failed listing from an empty one; the reasons go only to the debug
    // log, at most three of them.
    if (!notes.isEmpty())
        qDebug().noquote() << "Book jobs unavailable: " + sanitizeDiagnosticText(firstNotes(notes, 3).join(u" | "_s));
    co_return QList<AiBookTranslationJob>();
}

// Builds a job from the headers alone, so even an answer without a body can count as accepted. The
// status "queued" and the creation time are set locally, and the other fields repeat what the user
// asked for.
std::optional<AiBookTranslationJob> AiBookTranslationService::acceptedJobFromHeaders(const HttpResponse &response,
    const QString &bookId, const QString &title, const QString &author, const std::optional<QString> &topic) const
{
    // "x-request-id" is left out: proxies add it to every answer, and a job read from it would never finish.
    QString id;
    // The first header with a value that is not blank wins; "x-task-id" counts only when
    // "x-job-id" is missing or blank.
    for (const char *name : {"x-job-id", "x-task-id"}) {
        id = QString::fromUtf8(response.headers.value(name).value_or(QByteArray())).trimmed();
        if (!id.isEmpty())
            break;
    }
    if (id.isEmpty()) {
        // The last path segment serves as the id: "/jobs/42?x=1" gives "42", because path() leaves
        // the query out. "/jobs/42/" ends in an empty segment and gives no job.
        const QString location = QString::fromUtf8(response.headers.value("location").value_or(QByteArray())).trimmed();
        const QUrl uri(location);
        if (!location.isEmpty() && uri.isValid() && !uri.path().isEmpty())
            id = uri.path().section(u'/', -1).trimmed();
    }
    if (id.isEmpty())
        return std::nullopt;
    const auto given = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
    AiBookTranslationJob job;
    job.id = id;
    job.status = u"queued"_s;
    job.sourceBookId = given(bookId);
    job.sourceTitle = given(title);
    job.sourceAuthor = given(author);
    job.topic = topic;
    job.createdAt = m_context.routing.clock.nowUtc();
    return job;
}

// Walks four paths with three body shapes each, at most 12 POSTs, and returns the first job it can
// read. All shapes are tried on one path before the next path.
QCoro::Task<AiBookTranslationJob> AiBookTranslationService::startTranslation(QString manualText, QString instructions,
    std::optional<AiBookSearchResult> book, std::optional<AiBookTranslationTopic> topic)
{
    const QString manual = manualText.trimmed();
    const QString prompt = instructions.trimmed();
    const QString bookId = book ? book->id.trimmed() : QString();
    const QString bookTitle = book ? book->title.trimmed() : QString();
    const QString author = book && book->author ? book->author->trimmed() : QString();
    const QString topicLabel = topic ? topic->label.trimmed() : QString();
    // A topic or instructions alone are not enough: a book id, a title or a manual text must
    // remain after trimming.
    if (bookId.isEmpty() && manual.isEmpty() && bookTitle.isEmpty())
        throw UserError(AiBookTranslationTexts::nothingChosen);

    // The same values under three sets of field names, since the accepted one is not known. Only
    // the second also sends the topic's id, and only the third has a field that is always present,
    // "mode".
    ordered_json bodyA = bodyOf({{"bookId", bookId}, {"bookTitle", bookTitle}, {"author", author},
        {"topic", topicLabel}, {"prompt", prompt}, {"manualInput", manual}});
    ordered_json bodyB = bodyOf({{"sourceBookId", bookId}, {"sourceTitle", bookTitle}, {"sourceAuthor", author}});
    if (topic)
        bodyB["topicId"] = topic->id;
    bodyB.update(bodyOf({{"topic", topicLabel}, {"manualPrompt", prompt}, {"query", manual}}));
    ordered_json bodyC {{"mode", "translate"}};
    bodyC.update(bodyOf({{"id", bookId}, {"title", bookTitle}, {"author", author}, {"book", manual},
        {"theme", topicLabel}, {"instructions", prompt}}));

    // A book typed by hand has no title of its own, so the typed text becomes the job's source
    // title.
    const QString sourceTitle = bookTitle.isEmpty() ? manual : bookTitle;
    const std::optional<QString> topicGiven = topicLabel.isEmpty() ? std::nullopt : std::optional(topicLabel);
    const QString origin = siteOrigin();
    const auto given = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
    QStringList notes;
    const QStringList paths {u"/api/ai-assistant/book-translations"_s, u"/api/ai-assistant/book-translation"_s,
        u"/api/ai-books"_s, u"/api/ai-books/translate"_s};
    const QList<ordered_json> bodies {bodyA, bodyB, bodyC};
    bool walkOn = true;
    for (const QString &path : paths) {
        for (const ordered_json &body : bodies) {
            try {
                QCoro::Task<HttpResponse> sending = post(path, body);
                const HttpResponse response = co_await std::move(sending);
                // Headers are checked before the content type, so an id found there wins and the
                // body is not read.
                if (std::optional<AiBookTranslationJob> accepted
                    = acceptedJobFromHeaders(response, bookId, sourceTitle, author, topicGiven))
                    co_return *accepted;
                if (aiBookAnswers::isJsonResponse(response)) {
                    const std::optional<ordered_json> root = aiBookAnswers::decodeJson(response);
                    if (std::optional<AiBookTranslationJob> job
                        = root ? aiBookAnswers::parseJob(*root, origin) : std::nullopt) {
                        // What the server reported has priority; the user's own choice only fills
                        // fields the answer left empty.
                        AiBookTranslationJob filled
                            = job->copyWith(job->sourceBookId ? job->sourceBookId : given(bookId),
                                job->sourceTitle ? job->sourceTitle : given(sourceTitle),
                                job->sourceAuthor ? job->sourceAuthor : given(author),
                                job->topic ? job->topic : topicGiven);
                        co_return filled;
                    }
                    notes.append(path + u": "_s + AiBookTranslationTexts::jobParseFailed);
                } else {
                    notes.append(path + u": "_s + AiBookTranslationTexts::notJson);
                }
                // The server took the request and may have started something: no second start.
                walkOn = false;
            } catch (const std::exception &error) {
                notes.append(path + u": "_s + failureText(error));
                // After 404 the next shape is tried. After 401, 500 or a time-out (status 0) both
                // loops end, since the server may already have begun a job.
                walkOn = std::ranges::find(kNotStartedStatuses, failureStatus(error)) != std::end(kNotStartedStatuses);
            }
            if (!walkOn)
                break;
        }
        if (!walkOn)
            break;
    }
    // Reached only when no attempt gave a job. The first three notes are joined and the whole is
    // cut, then sanitized, with the plain failure text passed along as the fallback.
    const QString message
        = (AiBookTranslationTexts::startFailedPrefix + firstNotes(notes, 3).join(u" | "_s)).left(kShownMessageCut);
    throw UserError(sanitizeUserVisibleError(message, AiBookTranslationTexts::startFailed));
}

// Takes the first path whose answer yields at least one topic. Failures and empty answers only
// leave a note, as nothing is started here and going on does no harm.
QCoro::Task<QList<AiBookTranslationTopic>> AiBookTranslationService::fetchTopics()
{
    QStringList notes;
    const QStringList paths {
        u"/api/ai-assistant/book-topics"_s, u"/api/ai-assistant/topics?kind=book"_s, u"/api/ai-books/topics"_s};
    for (const QString &path : paths) {
        try {
            QCoro::Task<HttpResponse> sending = get(path);
            const HttpResponse response = co_await std::move(sending);
            if (!aiBookAnswers::isJsonResponse(response)) {
                notes.append(path + u": "_s + AiBookTranslationTexts::notJson);
                continue;
            }
            const std::optional<ordered_json> root = aiBookAnswers::decodeList(response);
            QList<AiBookTranslationTopic> topics
                = root ? aiBookAnswers::parseTopics(*root) : QList<AiBookTranslationTopic>();
            if (!topics.isEmpty())
                co_return topics;
            notes.append(path + u": "_s + AiBookTranslationTexts::emptyAnswer);
        } catch (const std::exception &error) {
            notes.append(path + u": "_s + failureText(error));
        }
    }
    if (!notes.isEmpty())
        qDebug().noquote() << "Book topics fallback: " + sanitizeDiagnosticText(firstNotes(notes, 2).join(u" | "_s));
    // Reached when every path failed or gave no topics, so the caller still has something to
    // offer.
    co_return AiBookTranslationTopic::builtIns();
}
