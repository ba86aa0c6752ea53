#pragma once

#include "app/models/ai_hub/ai_book_search_result.h"
#include "app/models/ai_hub/ai_book_translation_job.h"
#include "app/models/ai_hub/ai_book_translation_topic.h"
#include "app/services/server_access/routing_http_client.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class BookRemoteApi;
class TokenStore;
class UserService;

// The client of the back end's book translation workflow: the user's jobs, starting a translation, the topics
// and the book search. The deployed endpoint shape is not known in advance, so every operation walks fixed
// candidate paths and request shapes in order and takes the first JSON answer that holds something usable; each
// failed attempt leaves a short note. Every request carries the device identifier and, with a local user, the
// bearer token, and may take up to 300 s. It keeps no state between calls.
class AiBookTranslationService {
public:
    static constexpr std::chrono::seconds kRequestTimeout {300};
    static constexpr std::chrono::seconds kCatalogueTimeout {12};
    static constexpr int kJobsLimit = 40;
    static constexpr int kSearchLimit = 12;
    // A start walks on only after these: the server surely started nothing.
    static constexpr int kNotStartedStatuses[] = {400, 404, 405};

    struct Context {
        RoutingHttpClient::Context routing;
        // The catalogue's token store; null: the process's.
        TokenStore *tokens = nullptr;

        static Context process();
    };

    // users: borrowed, it outlives this service. chain: the client chain the jobs go over, shared with its owner.
    // catalogueTransport: the plain client at the bottom of the catalogue's chain (a new platform client when null).
    AiBookTranslationService(UserService &users, Context context, std::shared_ptr<HttpClient> chain,
        std::unique_ptr<HttpClient> catalogueTransport = nullptr);
    ~AiBookTranslationService();
    AiBookTranslationService(const AiBookTranslationService &) = delete;
    AiBookTranslationService &operator=(const AiBookTranslationService &) = delete;

    // Newest first, without duplicates, at most 40; empty when no endpoint lists jobs. Never fails.
    QCoro::Task<QList<AiBookTranslationJob>> fetchJobs();
    // The job the back end accepted. Fails with a UserError: nothing chosen or typed, or every start refused.
    QCoro::Task<AiBookTranslationJob> startTranslation(QString manualText, QString instructions,
        std::optional<AiBookSearchResult> book, std::optional<AiBookTranslationTopic> topic);
    // Never empty: the built-in topics when no endpoint gives any. Never fails.
    QCoro::Task<QList<AiBookTranslationTopic>> fetchTopics();
    // At most 12; the back end's search first, then the ranked catalogue. Never fails.
    QCoro::Task<QList<AiBookSearchResult>> searchBooks(QString query);
    // Closes both clients; later requests fail and the operations end as they do on failures.
    void dispose();

private:
    using Query = QList<std::pair<QString, QString>>;
    struct Candidate {
        QString path;
        QList<Query> getQueries;
        QList<ordered_json> postBodies;
    };
    // What a candidate's walk found: the answer that held items, and the notes of the attempts before it.
    struct Probe {
        std::optional<ordered_json> found;
        QStringList notes;
    };

    QCoro::Task<HttpResponse> get(QString path, Query query = {});
    QCoro::Task<HttpResponse> post(QString path, ordered_json body);
    QCoro::Task<HttpResponse> send(QByteArray method, QString path, Query query, std::optional<ordered_json> body);
    // GET attempts, then POST attempts, until one answers JSON that holds items.
    QCoro::Task<Probe> probeCandidate(Candidate candidate, std::function<bool(const ordered_json &)> holdsItems);
    std::optional<AiBookTranslationJob> acceptedJobFromHeaders(const HttpResponse &response, const QString &bookId,
        const QString &title, const QString &author, const std::optional<QString> &topic) const;
    QString siteOrigin() const;

    UserService &m_users;
    Context m_context;
    std::shared_ptr<HttpClient> m_client;
    std::shared_ptr<BookRemoteApi> m_catalogue;
};
