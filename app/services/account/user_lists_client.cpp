// The favourites, likes and AI quota of the signed-in user: read-only, and never repeated after a 401, since the
// standard headers already refresh a token that has run out.
#include "app/services/account/user_lists_client.h"

#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/user_service.h"

#include <QDebug>

// Holds only a reference; the UserService has to stay alive while a request of this client is
// running.
UserListsClient::UserListsClient(UserService &users)
    : m_users(users)
{
}

// Not a coroutine itself: it hands back the task of getUserList, so the outcome rules there apply
// unchanged.
QCoro::Task<ordered_json> UserListsClient::getFavorites()
{
    return getUserList(UserService::kFavoritesPath, QStringLiteral("Failed to get favorites"),
        QStringLiteral("Favorites API returned non-JSON"), QStringLiteral("Error getting favorites: "));
}

QCoro::Task<ordered_json> UserListsClient::getLikes()
{
    return getUserList(UserService::kLikesPath, QStringLiteral("Failed to get likes"),
        QStringLiteral("Likes API returned non-JSON"), QStringLiteral("Error getting likes: "));
}

// The parameters are taken by value because the callers pass temporaries: the coroutine keeps its
// own copies, where references would dangle once it suspends and the caller returns. Except for a
// restriction, failures end as an empty list, so callers cannot tell them from a user without
// entries.
QCoro::Task<ordered_json> UserListsClient::getUserList(
    QString path, QString failedText, QString nonJsonText, QString logPrefix)
{
    try {
        QCoro::Task<HttpRequest> building = m_users.standardRequest("GET", path);
        QCoro::Task<HttpResponse> sending = m_users.send(co_await std::move(building));
        const HttpResponse response = co_await std::move(sending);
        // A 404 means an empty list and, unlike the failures below, is not logged.
        if (response.status == 404)
            co_return ordered_json::array();
        // The throws in this block serve the handler below, which logs and returns an empty list.
        // A 500 for favourites logs "Error getting favorites: Failed to get favorites".
        if (response.status != 200)
            throw std::runtime_error(failedText.toStdString());
        if (!UserService::isJsonAnswer(response))
            throw std::runtime_error(nonJsonText.toStdString());
        std::optional<ordered_json> body = UserService::decodeBody(response);
        if (!body || !body->is_array())
            throw std::runtime_error("the answer is not a JSON list");
        ordered_json list = std::move(*body);
        co_return list;
    } catch (const AccountRestrictionException &) {
        // A restriction concerns the whole account, so it goes to the caller instead of becoming
        // an empty list.
        throw;
    } catch (const std::exception &error) {
        qDebug().noquote().nospace() << logPrefix << error.what();
    }
    co_return ordered_json::array();
}

// Gives the quota object as the server sent it, without checking its fields, or none. Unlike the
// lists, this lets a caller tell a missing answer from an empty object.
QCoro::Task<std::optional<ordered_json>> UserListsClient::getDeepSeekUsage()
{
    try {
        QCoro::Task<HttpRequest> building = m_users.standardRequest("GET", UserService::kDeepSeekUsagePath);
        QCoro::Task<HttpResponse> sending = m_users.send(co_await std::move(building));
        const HttpResponse response = co_await std::move(sending);
        if (response.status == 200) {
            if (!UserService::isJsonAnswer(response)) {
                qDebug().noquote().nospace() << "DeepSeek API returned non-JSON: "
                                             << response.headers.value("Content-Type").value_or(QByteArray());
                co_return std::nullopt;
            }
            std::optional<ordered_json> body = UserService::decodeBody(response);
            if (!body)
                throw std::runtime_error("the quota answer is not JSON");
            // Only an object counts as a quota; a valid JSON list or number is logged with its
            // full text and gives none.
            if (body->is_object())
                co_return body;
            qDebug().noquote().nospace() << "DeepSeek API returned unexpected structure: " << response.text();
            co_return std::nullopt;
        }
        // Handled apart from other failures: a 404 is taken as a server without this endpoint and
        // gets its own log line.
        if (response.status == 404) {
            qDebug() << "DeepSeek quota API not implemented";
            co_return std::nullopt;
        }
        // The status changes only the logged reason; the caller gets none either way. A 503 logs
        // "Error getting DeepSeek quota: Failed to get DeepSeek quota: 503".
        if (response.status == 401)
            throw std::runtime_error("Not logged in or session expired");
        throw std::runtime_error("Failed to get DeepSeek quota: " + std::to_string(response.status));
    } catch (const AccountRestrictionException &) {
        throw;
    } catch (const std::exception &error) {
        qDebug().noquote().nospace() << "Error getting DeepSeek quota: " << error.what();
    }
    co_return std::nullopt;
}
