/*
 * Serves a contact from the key-value store when a usable copy is there, and otherwise from the
 * server. A stored hit also starts a refresh whose result goes only into the store, for a later
 * read. Fetches can outlast the service, so they hold their own references to the user service,
 * the store and the shared alive flag, and check the flag before using members again after a wait.
 */
#include "app/services/support/official_contact_service.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_time_limit.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/account/user_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/storage/prefs_store.h"

#include <QDebug>

// The initializers depend on the order of the fields: m_baseUrl reads m_context, and m_ownsUser
// must be set before userService is moved into m_user. One trailing slash is dropped from the base
// because kPath begins with one; "host/" would otherwise give "host//api/OfficialContact".
OfficialContactService::OfficialContactService(Context context, std::unique_ptr<UserService> userService)
    : m_context(std::move(context))
    , m_baseUrl(m_context.api.primaryBaseUrl().endsWith(u'/') ? m_context.api.primaryBaseUrl().chopped(1)
                                                              : m_context.api.primaryBaseUrl())
    , m_ownsUser(userService != nullptr)
    // The application's user service is borrowed: the shared pointer owns nothing then.
    , m_user(userService ? std::shared_ptr<UserService>(std::move(userService))
                         : std::shared_ptr<UserService>(std::shared_ptr<void>(), &UserService::instance()))
{
}

OfficialContactService::~OfficialContactService()
{
    *m_alive = false;
}

// Stops new fetches, while fetchContact() can still return a stored contact. A borrowed user
// service is left alone because the rest of the application uses it.
void OfficialContactService::dispose()
{
    *m_alive = false;
    if (m_ownsUser)
        m_user->dispose();
}

QCoro::Task<std::shared_ptr<KvStore>> OfficialContactService::preferences()
{
    if (m_context.preferences) {
        std::shared_ptr<KvStore> store = m_context.preferences; // co_return moves from what it is given
        co_return store;
    }
    QCoro::Task<PrefsStore> opening = PrefsStore::getInstance();
    const PrefsStore store = co_await std::move(opening);
    co_return store.sharedStore();
}

QCoro::Task<std::optional<OfficialContact>> OfficialContactService::fetchContact()
{
    try {
        QCoro::Task<std::shared_ptr<KvStore>> opening = preferences();
        const std::shared_ptr<KvStore> store = co_await std::move(opening);
        const std::optional<QString> cached = store->getString(kCacheKey);
        // A missing or empty entry, text that is not JSON, a JSON value other than an object and a
        // thrown exception all end in the direct fetch below.
        if (cached && !cached->isEmpty()) {
            const std::optional<ordered_json> root = json::parse(cached->toStdString());
            if (!root)
                qDebug().noquote() << "Official contact cache parse error: the stored copy is not JSON";
            else if (root->is_object()) {
                // The caller gets the copy already parsed, without waiting for this request.
                GlobalErrorHandler::startGuarded(refreshBehind());
                co_return OfficialContact::fromJson(*root);
            }
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "Official contact cache parse error:" << error.what();
    }
    QCoro::Task<std::optional<OfficialContact>> fetching = fetchFromServer();
    std::optional<OfficialContact> contact = co_await std::move(fetching);
    co_return contact;
}

QCoro::Task<> OfficialContactService::refreshBehind()
{
    QCoro::Task<std::optional<OfficialContact>> fetching = fetchFromServer();
    co_await std::move(fetching);
}

QCoro::Task<std::optional<OfficialContact>> OfficialContactService::fetchFromServer()
{
    const std::shared_ptr<bool> alive = m_alive;
    // Copies: the fetch may run on behind a read after the service is gone.
    const std::shared_ptr<UserService> user = m_user;
    Clock &clock = m_context.clock;
    try {
        // False once dispose() or the destructor has run; checked here and again after the waits
        // below, before m_baseUrl and m_context are read.
        if (!*alive)
            co_return std::nullopt;
        QCoro::Task<std::shared_ptr<KvStore>> opening = preferences();
        const std::shared_ptr<KvStore> store = co_await std::move(opening);
        QCoro::Task<std::optional<QString>> reading = user->getAuthToken();
        const std::optional<QString> token = co_await std::move(reading);
        if (!*alive)
            co_return std::nullopt;
        HttpRequest request("GET", QUrl(m_baseUrl + kPath));
        request.headers.set("Accept", "application/json");
        // Signing in is not required: without a token the request simply goes out with no
        // Authorization header.
        if (token && !token->isEmpty()) {
            request.headers.set("Authorization", "Bearer " + token->toUtf8());
            // The token goes to the back end only: a redirect elsewhere is an answer here, not followed.
            request.redirects = HttpRequest::Redirects::Return;
        }
        // This is the last use of a member of this object. From the send on, only locals and
        // static constants are touched, so an answer is still stored if the service goes away
        // meanwhile.
        const std::shared_ptr<HttpClient> client = m_context.plainClient
            ? std::shared_ptr<HttpClient>(m_context.plainClient())
            : std::make_shared<QtHttpClient>();
        QCoro::Task<HttpResponse> sending = sendWithin(*client, clock, kRequestTimeout, std::move(request));
        const HttpResponse response = co_await std::move(sending);
        // Any other status, a returned 302 or a 204 included, leaves the stored copy as it was.
        if (response.status != 200) {
            qDebug().noquote() << "Official contact request failed: HTTP" << response.status;
            co_return std::nullopt;
        }
        // Stored as received, before it is read: the next read decides whether it is usable.
        QCoro::Task<bool> storing = store->setString(kCacheKey, QString::fromUtf8(response.body));
        co_await std::move(storing);
        const std::optional<ordered_json> root = json::parse(response.body.toStdString());
        // A 200 answer of "[]" is already stored by now but gives no contact; the next
        // fetchContact() finds it is not an object and asks the server again.
        if (!root || !root->is_object()) {
            qDebug().noquote() << "Official contact response format was not a JSON object";
            co_return std::nullopt;
        }
        co_return OfficialContact::fromJson(*root);
    } catch (const std::exception &error) {
        qDebug().noquote() << "获取官方联系方式异常:" << error.what();
        co_return std::nullopt;
    }
}
