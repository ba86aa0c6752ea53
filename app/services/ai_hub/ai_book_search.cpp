// The book search of the book translation client: the back end's AI book search at its several endpoint shapes,
// then the catalogue ranked on the device.
#include "app/config/installed_sanitizers.h"
#include "app/models/books/book_model.h"
#include "app/services/ai_hub/ai_book_answers.h"
#include "app/services/ai_hub/ai_book_translation_service.h"
#include "app/services/books/book_remote_api.h"

#include <QDebug>

using namespace Qt::StringLiterals;

// Asks the endpoint candidates one after another and stops at the first with results; only when
// none has any is the catalogue fetched and ranked by rankFallbackBooks. A catalogue failure ends
// in an empty list, not in an exception.
QCoro::Task<QList<AiBookSearchResult>> AiBookTranslationService::searchBooks(QString query)
{
    const QString text = query.trimmed();
    if (text.isEmpty())
        co_return QList<AiBookSearchResult>();
    // Builds one request body per spelling of the field: with({"prompt"}, true) gives the text
    // under prompt plus "mode": "search". It borrows text, which lives in this coroutine's frame.
    const auto with = [&text](std::initializer_list<const char *> keys, bool searchMode = false) {
        ordered_json body = ordered_json::object();
        for (const char *key : keys)
            body[key] = text;
        if (searchMode)
            body["mode"] = "search";
        return body;
    };
    const QList<Query> getQueries {{{u"query"_s, text}}, {{u"q"_s, text}}};
    const QList<Candidate> candidates {
        {u"/api/ai-assistant/book-search"_s, getQueries,
            {with({"query"}), with({"q"}), with({"prompt"}), with({"text"}), with({"topic"})}},
        {u"/api/ai-assistant/books/search"_s, getQueries, {with({"query"}), with({"q"}), with({"prompt"})}},
        {u"/api/ai-assistant/books"_s, getQueries, {with({"query"}, true), with({"prompt"}, true)}},
        {u"/api/ai-books/search"_s, {}, {with({"query"}), with({"q"})}},
        {u"/api/ai-books"_s, {}, {with({"query"}, true)}},
    };
    const QString origin = siteOrigin();
    // An answer that parses to no results does not satisfy this test, so an empty list from one
    // endpoint does not end the search.
    const auto holdsResults = [origin](const ordered_json &root) {
        return !aiBookAnswers::parseSearchResults(root, origin).isEmpty();
    };
    QStringList notes;
    for (const Candidate &candidate : candidates) {
        QCoro::Task<Probe> probing = probeCandidate(candidate, holdsResults);
        const Probe probe = co_await std::move(probing);
        // Collected before the check for a find, so the notes of every failed candidate are still
        // there for the log line at the end.
        notes += probe.notes;
        if (!probe.found)
            continue;
        // Duplicates go before the cut; the other way round they would use up places within
        // kSearchLimit.
        const QList<AiBookSearchResult> found = aiBookAnswers::dedupeSearchResults(
            aiBookAnswers::parseSearchResults(*probe.found, origin)).mid(0, kSearchLimit);
        co_return found;
    }

    // This copy of the shared pointer keeps the catalogue alive while the fetch is suspended.
    const std::shared_ptr<BookRemoteApi> catalogue = m_catalogue;
    try {
        QCoro::Task<QList<BookModel>> fetching = catalogue->fetchBooks(kCatalogueTimeout);
        const QList<BookModel> books = co_await std::move(fetching);
        QList<AiBookSearchResult> ranked;
        for (const BookModel &book : aiBookAnswers::rankFallbackBooks(books, text)) {
            if (ranked.size() == kSearchLimit)
                break;
            ranked.append(AiBookSearchResult::fromBookModel(book));
        }
        if (!ranked.isEmpty())
            co_return ranked;
    } catch (const std::exception &error) {
        // The failure becomes one more note. Only the first three notes are logged, so it shows
        // there when the endpoints left fewer than three.
        notes.append(u"catalog: Exception: "_s + QString::fromUtf8(error.what()));
    }
    if (!notes.isEmpty())
        qDebug().noquote() << "Book search produced no results: "
                                  + sanitizeDiagnosticText(notes.mid(0, 3).join(u" | "_s));
    co_return QList<AiBookSearchResult>();
}
