#pragma once

#include "app/services/server_access/routing_http_client.h"

#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class KvStore;
class TokenStore;
class UserService;

// What the course, enrolment and lesson-comment clients share: their own routing chain (a marking account
// security client under it, which never throws on a restriction), their own user service for tokens, the
// back end's primary base and the request headers.
class CourseApiClient {
public:
    struct Context {
        RoutingHttpClient::Context routing;
        // Null: the process's key-value store and token store.
        std::shared_ptr<KvStore> preferences {};
        TokenStore *tokens = nullptr;
        // The owner's client chain and user service, which outlive the client: when given, it makes neither.
        HttpClient *chain = nullptr;
        UserService *users = nullptr;

        static Context process();
    };

    // users: the user service the client asks for tokens (the context's, else a new one over the process's session,
    // when null); it is never disposed of here. transport: under a chain of the client's own, which it makes unless
    // the context gives one and no transport is given.
    CourseApiClient(Context context, std::unique_ptr<HttpClient> transport, std::unique_ptr<UserService> users);
    ~CourseApiClient();
    CourseApiClient(const CourseApiClient &) = delete;
    CourseApiClient &operator=(const CourseApiClient &) = delete;

    const Context &context() const { return m_context; }
    Clock &clock() const { return m_context.routing.clock; }
    UserService &users() const { return *m_users; }

    // The primary base followed by the path.
    QUrl url(const QString &path) const;
    // The primary base, the prefix, the identifier as one encoded path segment and the suffix. None for an
    // identifier no segment can hold ("", ".", ".."): such a request is answered 404 without being sent.
    std::optional<QUrl> urlWithId(const QString &prefix, const QString &id, const QString &suffix = {}) const;

    // The user service's token; with storedFallback, the stored access token as it stands when that gives none.
    QCoro::Task<std::optional<QString>> token(bool storedFallback);
    // "Accept", "Content-Type", the device identity headers when asked for, and "Authorization" with the token.
    QCoro::Task<HttpHeaders> headers(QByteArray contentType, bool identity, std::optional<QString> token);

    // Sends through the chain, within the limit when one is given; a request without a URL answers 404 at once.
    QCoro::Task<HttpResponse> send(QByteArray method, std::optional<QUrl> url, HttpHeaders headers,
        QByteArray body = {}, std::optional<std::chrono::milliseconds> limit = std::nullopt);

    // The answer to a request that was never sent because its identifier is no path segment.
    static HttpResponse notFound();
    static bool isPathSegment(const QString &id);
    // Throws the plain failure the clients raise: std::runtime_error with the text.
    [[noreturn]] static void fail(const QString &message);

    // Closes the chain; a later request fails.
    void dispose();

private:
    Context m_context;
    std::unique_ptr<UserService> m_ownedUsers;
    UserService *m_users;
    std::shared_ptr<HttpClient> m_client;
};
