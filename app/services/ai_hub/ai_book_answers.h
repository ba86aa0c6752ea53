#pragma once

#include "app/models/ai_hub/ai_book_search_result.h"
#include "app/models/ai_hub/ai_book_translation_job.h"
#include "app/models/ai_hub/ai_book_translation_topic.h"
#include "app/utils/json/json.h"

#include <QList>
#include <QString>
#include <optional>

struct BookModel;
struct HttpResponse;

// How the book translation client reads the answers of its several endpoint shapes: lists under several keys,
// records under several wrapper keys, every field under alias keys.
namespace aiBookAnswers {

// JSON by its content type, or by a body that starts with "{" or "[".
bool isJsonResponse(const HttpResponse &response);
// The body's JSON value; none for a blank body. Throws UserError for a body that is not UTF-8 or not JSON.
std::optional<ordered_json> decodeJson(const HttpResponse &response);
// As decodeJson for an answer that lists jobs, topics or books: its lists are read no further than their first
// kMaxListEntries entries, and the text past a full one not at all.
std::optional<ordered_json> decodeList(const HttpResponse &response);
// The list itself, the first list under items/results/books/jobs/data/value, or an object that reads as a job
// alone; else empty.
ordered_json extractList(const ordered_json &root);
// The object under data/result/job/task/item laid over the outer object, else the object itself.
ordered_json extractPrimaryMap(const ordered_json &object);
// An answer lists a page of jobs, topics or books (40 at most are asked for); past this many entries the rest is
// not read: lists of 100,000 held the UI thread for over 45 seconds, their topics drawn as that many chips.
inline constexpr qsizetype kMaxListEntries = 100;
// A job needs an id, a source title or a translated title.
std::optional<AiBookTranslationJob> parseJob(const ordered_json &value, const QString &siteOrigin);
QList<AiBookTranslationJob> parseJobs(const ordered_json &root, const QString &siteOrigin);
// The parsers read the first kMaxListEntries entries. Topics: without blank labels, the first of each lower-cased id.
QList<AiBookTranslationTopic> parseTopics(const ordered_json &root);
QList<AiBookSearchResult> parseSearchResults(const ordered_json &root, const QString &siteOrigin);

// Newest first (updated, else created time); dated before undated; undated by source title.
void sortJobsNewestFirst(QList<AiBookTranslationJob> &jobs);
// The first job of each id, else translated book id, else title.
QList<AiBookTranslationJob> dedupeJobs(const QList<AiBookTranslationJob> &jobs);
// The first result of each id, else title.
QList<AiBookSearchResult> dedupeSearchResults(const QList<AiBookSearchResult> &results);
// The catalogue books whose title or author hold the trimmed query, best first.
QList<BookModel> rankFallbackBooks(const QList<BookModel> &books, const QString &query);

// The message of a failed answer: message, error or detail of a JSON object, else the trimmed body, else "HTTP n".
QString extractErrorMessage(int status, const QByteArray &body);

} // namespace aiBookAnswers
