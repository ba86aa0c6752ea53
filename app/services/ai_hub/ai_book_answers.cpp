/*
 * Reads the book translation back end's answers into jobs, topics and search results, and puts
 * such lists in order. decodeJson or decodeList turns a body into JSON, extractList finds the
 * array in it, and the parsers walk its first entries, with parseJob flattening each record
 * through extractPrimaryMap. Sorting, removing duplicates and ranking are separate steps the
 * caller chains. The functions keep no state between calls; unreadable bodies throw, while entries
 * of the wrong shape are skipped.
 */
#include "app/services/ai_hub/ai_book_answers.h"

#include "app/models/ai_hub/ai_book_fields.h"
#include "app/models/books/book_model.h"
#include "app/platform/http/http_response.h"
#include "app/services/ai_hub/ai_book_translation_texts.h"
#include "app/utils/errors/user_error.h"
#include "app/utils/json/json_capped.h"

#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <span>

using namespace Qt::StringLiterals;

namespace {

std::optional<QDateTime> jobTime(const AiBookTranslationJob &job)
{
    return job.updatedAt ? job.updatedAt : job.createdAt;
}

QString lowered(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed().toLower();
}

// The list's first entries, as many as the parsers read.
std::span<const ordered_json> firstEntries(const ordered_json &list)
{
    // get_ref throws unless the value is an array, which extractList's results always are. The
    // span borrows from list, so callers hold the list in a local for the whole loop.
    const auto &items = list.get_ref<const ordered_json::array_t &>();
    return std::span(items).first(std::min(items.size(), size_t(aiBookAnswers::kMaxListEntries)));
}

} // namespace

namespace aiBookAnswers {

bool isJsonResponse(const HttpResponse &response)
{
    if (response.headers.value("content-type").value_or(QByteArray()).toLower().contains("application/json"))
        return true;
    const QByteArray body = response.body.trimmed();
    return body.startsWith('{') || body.startsWith('[');
}

std::optional<ordered_json> decodeJson(const HttpResponse &response)
{
    // Stateless makes a sequence cut off at the end of the body an error instead of holding it
    // back for a next call. The decoder works only when its result is converted to QString, so
    // hasError has to be asked after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = QString(decoder(response.body)).trimmed();
    if (decoder.hasError())
        throw UserError(AiBookTranslationTexts::badEncoding);
    if (text.isEmpty())
        return std::nullopt;
    std::optional<ordered_json> value = json::parse(text.toStdString());
    if (!value)
        throw UserError(AiBookTranslationTexts::unreadable);
    return value;
}

std::optional<ordered_json> decodeList(const HttpResponse &response)
{
    const QByteArrayView body(response.body);
    // Parses the raw bytes without first converting the whole body to a QString, as decodeJson
    // does.
    std::optional<ordered_json> value
        = json::parseCapped(std::string_view(body.data(), size_t(body.size())), size_t(kMaxListEntries));
    if (value)
        return value;
    // What went wrong is looked for only once nothing could be read.
    if (!body.isValidUtf8())
        throw UserError(AiBookTranslationTexts::badEncoding);
    if (body.trimmed().isEmpty())
        return std::nullopt;
    throw UserError(AiBookTranslationTexts::unreadable);
}

ordered_json extractList(const ordered_json &root)
{
    if (root.is_array())
        return root;
    if (!root.is_object())
        return ordered_json::array();
    // The first key that holds an array wins, even an empty one: {"items":[],"data":[1]} gives an
    // empty list. A key holding something else is passed over.
    for (const char *key : {"items", "results", "books", "jobs", "data", "value"}) {
        const auto found = root.find(key);
        if (found != root.end() && found->is_array())
            return *found;
    }
    // The origin can be empty because only whether the object reads as a job matters here; the
    // object itself is wrapped unparsed, and parseJobs reads it again with the real origin.
    if (parseJob(root, QString()))
        return ordered_json::array({root});
    return ordered_json::array();
}

// Unwraps one level, under the first wrapper key that holds an object. Inner fields win:
// {"status":"ok","data":{"status":"done","id":"7"}} gets status "done" and id "7", and outer
// fields with other names, data included, stay.
ordered_json extractPrimaryMap(const ordered_json &object)
{
    for (const char *key : {"data", "result", "job", "task", "item"}) {
        const auto found = object.find(key);
        if (found == object.end() || !found->is_object())
            continue;
        ordered_json merged = object;
        for (const auto &[name, value] : found->items())
            merged[name] = value;
        return merged;
    }
    return object;
}

std::optional<AiBookTranslationJob> parseJob(const ordered_json &value, const QString &siteOrigin)
{
    if (!value.is_object() || value.empty())
        return std::nullopt;
    AiBookTranslationJob job = AiBookTranslationJob::fromJson(extractPrimaryMap(value), siteOrigin);
    if (job.id || job.sourceTitle || job.translatedTitle)
        return job;
    return std::nullopt;
}

QList<AiBookTranslationJob> parseJobs(const ordered_json &root, const QString &siteOrigin)
{
    QList<AiBookTranslationJob> jobs;
    const ordered_json list = extractList(root);
    for (const ordered_json &entry : firstEntries(list)) {
        if (std::optional<AiBookTranslationJob> job = parseJob(entry, siteOrigin))
            jobs.append(std::move(*job));
    }
    return jobs;
}

QList<AiBookTranslationTopic> parseTopics(const ordered_json &root)
{
    QList<AiBookTranslationTopic> topics;
    // Holds the lower-cased ids taken so far: of "History" and "history" only the earlier topic
    // stays, and the order of the list is kept.
    QSet<QString> seen;
    const ordered_json list = extractList(root);
    for (const ordered_json &entry : firstEntries(list)) {
        std::optional<AiBookTranslationTopic> topic;
        if (entry.is_string()) {
            const QString text = json::toString(entry).value_or(QString());
            if (!text.trimmed().isEmpty())
                topic = AiBookTranslationTopic::fromText(text);
        } else if (entry.is_object()) {
            topic = AiBookTranslationTopic::fromJson(entry);
        }
        if (!topic || topic->label.trimmed().isEmpty())
            continue;
        const QString key = topic->id.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        topics.append(std::move(*topic));
    }
    return topics;
}

QList<AiBookSearchResult> parseSearchResults(const ordered_json &root, const QString &siteOrigin)
{
    QList<AiBookSearchResult> results;
    const ordered_json list = extractList(root);
    for (const ordered_json &entry : firstEntries(list)) {
        if (entry.is_object())
            results.append(AiBookSearchResult::fromJson(entry, siteOrigin));
    }
    return results;
}

void sortJobsNewestFirst(QList<AiBookTranslationJob> &jobs)
{
    // Equal times, or equal titles among undated jobs, compare false both ways, and the stable
    // sort then leaves them in their incoming order.
    std::stable_sort(jobs.begin(), jobs.end(), [](const AiBookTranslationJob &a, const AiBookTranslationJob &b) {
        const std::optional<QDateTime> left = jobTime(a);
        const std::optional<QDateTime> right = jobTime(b);
        if (left && right)
            return *left > *right;
        // Exactly one side has a time here, so the answer is true just when that side is the left
        // one, which puts dated jobs first.
        if (left || right)
            return left.has_value();
        return a.sourceTitle.value_or(QString()) < b.sourceTitle.value_or(QString());
    });
}

// Keeps the earliest entry of each key, so the order of the input decides which duplicate
// survives; after sortJobsNewestFirst that is the newest one.
QList<AiBookTranslationJob> dedupeJobs(const QList<AiBookTranslationJob> &jobs)
{
    QList<AiBookTranslationJob> kept;
    QSet<QString> seen;
    for (const AiBookTranslationJob &job : jobs) {
        QString key;
        // The prefixes keep the kinds of key apart: a job with id 12 and an id-less job with book
        // id 12 become "job:12" and "book:12", and both stay.
        if (const QString id = lowered(job.id); !id.isEmpty())
            key = u"job:"_s + id;
        else if (const QString book = lowered(job.translatedBookId); !book.isEmpty())
            key = u"book:"_s + book;
        else
            key = u"title:"_s + lowered(job.sourceTitle ? job.sourceTitle : job.translatedTitle);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(job);
    }
    return kept;
}

QList<AiBookSearchResult> dedupeSearchResults(const QList<AiBookSearchResult> &results)
{
    QList<AiBookSearchResult> kept;
    QSet<QString> seen;
    for (const AiBookSearchResult &result : results) {
        const QString id = result.id.trimmed().toLower();
        // The title counts only when the id is blank, so two results with different ids and the
        // same title both stay.
        const QString key = id.isEmpty() ? u"title:"_s + result.title.trimmed().toLower() : u"id:"_s + id;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(result);
    }
    return kept;
}

// Expects a query already trimmed, since only its case is folded here. An empty query would match
// every book.
QList<BookModel> rankFallbackBooks(const QList<BookModel> &books, const QString &query)
{
    const QString wanted = query.toLower();
    struct Scored {
        // Points into the caller's list, which outlives this call; the books are copied only once
        // the order is settled.
        const BookModel *book;
        int score;
    };
    QList<Scored> scored;
    for (const BookModel &book : books) {
        const QString title = book.title.trimmed().toLower();
        const QString author = book.author.value_or(QString()).trimmed().toLower();
        // Title and author are joined so that a query may span both: "steppe alim" finds "Steppe"
        // by "Alim", though it then scores 0 and lands last.
        if (!(title + u' ' + author).contains(wanted))
            continue;
        int score = 0;
        // The bonuses add up. An exact title earns 200 + 120 + 80 = 400, a title that starts with
        // the query 200, one that merely holds it 80. An author adds 65 when starting with the
        // query and 25 when only holding it, so any title match outranks an author match alone.
        if (title == wanted)
            score += 200;
        if (title.startsWith(wanted))
            score += 120;
        if (title.contains(wanted))
            score += 80;
        if (author.startsWith(wanted))
            score += 40;
        if (author.contains(wanted))
            score += 25;
        scored.append({&book, score});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return a.book->title < b.book->title;
    });
    QList<BookModel> ranked;
    for (const Scored &entry : scored)
        ranked.append(*entry.book);
    return ranked;
}

QString extractErrorMessage(int status, const QByteArray &body)
{
    const QString fallback = u"HTTP "_s + QString::number(status);
    const QString text = QString::fromUtf8(body).trimmed();
    if (text.isEmpty())
        return fallback;
    const std::optional<ordered_json> value = json::parse(text.toStdString());
    // An object without a usable text gives "HTTP 502" for status 502 and never its raw JSON.
    // Other JSON, such as an array, falls through and is returned as the body's text.
    if (value && value->is_object())
        return aiBookFields::firstNonEmptyText(*value, {"message", "error", "detail"}).value_or(fallback);
    return text;
}

} // namespace aiBookAnswers
