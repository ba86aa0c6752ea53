#include "app/controllers/user_preferences_sync.h"

#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/user_service.h"

#include <QDebug>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::seconds kTimeLimit {30};

bool isJsonAnswer(const HttpResponse &response)
{
    return response.headers.value("Content-Type").value_or(QByteArray()).toLower().contains("application/json");
}

// A whole number still goes out as a real ("18.0"): the server reads these as floating-point.
ordered_json real(double value)
{
    return ordered_json(static_cast<double>(value));
}

} // namespace

UserPreferencesSync::UserPreferencesSync()
    : UserPreferencesSync(std::make_unique<UserService>())
{
}

UserPreferencesSync::UserPreferencesSync(std::unique_ptr<UserService> user)
    : m_user(std::move(user))
{
}

UserPreferencesSync::~UserPreferencesSync() = default;

void UserPreferencesSync::dispose()
{
    m_user->dispose();
}

QCoro::Task<bool> UserPreferencesSync::isLoggedIn()
{
    if (m_user->client() == nullptr)
        co_return false;
    QCoro::Task<bool> asking = m_user->isLoggedIn();
    const bool signedIn = co_await std::move(asking);
    co_return signedIn;
}

ordered_json UserPreferencesSync::preferencesBody(const Update &update)
{
    ordered_json settings = ordered_json::object();
    if (update.useZazeScript) {
        settings["useZazeScript"] = *update.useZazeScript;
        settings["zazeScript"] = *update.useZazeScript;
    }
    settings["fontSize"] = real(update.fontSize);
    settings["global_fontSize"] = real(update.fontSize);
    settings["lineHeight"] = real(update.lineHeight);
    settings["global_lineHeight"] = real(update.lineHeight);
    settings["isDarkMode"] = update.isDarkMode;
    settings["global_isDarkMode"] = update.isDarkMode;
    settings["backgroundColor"] = update.backgroundColor;
    settings["global_backgroundColor"] = update.backgroundColor;
    ordered_json body = ordered_json::object();
    body["appType"] = "BookReading";
    if (update.useZazeScript) {
        const char *direction = *update.useZazeScript ? "rtl" : "ltr";
        settings["textDirection"] = direction;
        body["useZazeScript"] = *update.useZazeScript;
        body["textDirection"] = direction;
    }
    body["settings"] = std::move(settings);
    return body;
}

ordered_json UserPreferencesSync::normalizePreferencesPayload(const ordered_json &payload)
{
    ordered_json result = payload;
    const auto settingsAt = payload.find("settings");
    if (settingsAt == payload.end() || !settingsAt->is_object())
        return result;
    const ordered_json &settings = *settingsAt;
    for (const auto &[key, value] : settings.items()) {
        if (!result.contains(key)) // a key present with null counts as present
            result[key] = value;
    }
    auto firstOf = [&settings](std::initializer_list<const char *> keys) -> const ordered_json * {
        for (const char *key : keys) {
            const auto found = settings.find(key);
            if (found != settings.end() && !found->is_null())
                return &*found;
        }
        return nullptr;
    };
    if (const ordered_json *script = firstOf({"useZazeScript", "zazeScript", "zaze_script"}))
        result["useZazeScript"] = *script;
    // Where the top level has no value, the first of the other names in `settings` that has one.
    auto fill = [&result, &firstOf](const char *key, std::initializer_list<const char *> names) {
        const auto found = result.find(key);
        if (found != result.end() && !found->is_null())
            return;
        if (const ordered_json *value = firstOf(names))
            result[key] = *value;
    };
    fill("textDirection", {"textDirection"});
    fill("fontSize", {"fontSize", "global_fontSize"});
    fill("lineHeight", {"lineHeight", "global_lineHeight"});
    fill("isDarkMode", {"isDarkMode", "darkMode", "global_isDarkMode"});
    fill("backgroundColor", {"backgroundColor", "global_backgroundColor"});
    return result;
}

QCoro::Task<std::optional<ordered_json>> UserPreferencesSync::readOnce()
{
    QCoro::Task<HttpHeaders> building = m_user->getHeaders();
    HttpRequest request("GET", QUrl(m_user->baseUrl() + kPreferencesPath));
    request.headers = co_await std::move(building);
    request.timeout = kTimeLimit;
    const std::shared_ptr<HttpClient> client = m_user->client(); // stays open while this waits
    if (client == nullptr)
        co_return std::nullopt; // disposed while the headers were built
    QCoro::Task<HttpResponse> sending = client->send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    if (response.status == 401 || response.status == 403)
        co_return ordered_json(response.status); // the caller refreshes and asks again
    if (response.status != 200) {
        qDebug() << "Failed to get preferences:" << response.status;
        co_return std::nullopt;
    }
    if (!isJsonAnswer(response)) {
        qDebug() << "Preferences API returned non-JSON";
        co_return std::nullopt;
    }
    std::optional<ordered_json> body = json::parseBody(response);
    if (!body || !body->is_object()) {
        qDebug() << "Invalid preferences format";
        co_return std::nullopt;
    }
    ordered_json normalized = normalizePreferencesPayload(*body);
    co_return normalized;
}

QCoro::Task<std::optional<ordered_json>> UserPreferencesSync::getPreferences()
{
    try {
        if (m_user->client() == nullptr)
            co_return std::nullopt;
        QCoro::Task<std::optional<QString>> reading = m_user->getAuthToken();
        const std::optional<QString> token = co_await std::move(reading);
        if (m_user->isSignedOut() || !token || token->trimmed().isEmpty())
            co_return std::nullopt;
        QCoro::Task<std::optional<ordered_json>> first = readOnce();
        std::optional<ordered_json> answer = co_await std::move(first);
        if (answer && answer->is_number()) {
            // Refused: one retry with a refreshed token; the session is left as it is otherwise.
            QCoro::Task<std::optional<QString>> refreshing = m_user->refreshAuthToken(token);
            const std::optional<QString> fresh = co_await std::move(refreshing);
            answer.reset();
            if (fresh) {
                QCoro::Task<std::optional<ordered_json>> second = readOnce();
                answer = co_await std::move(second);
            }
            if (!answer || !answer->is_object()) {
                qDebug() << "Preferences unauthorized, keeping local auth state";
                co_return std::nullopt;
            }
        }
        co_return answer;
    } catch (const AccountRestrictionException &) {
        throw;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Error getting preferences:" << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<bool> UserPreferencesSync::updatePreferences(Update update)
{
    try {
        if (m_user->client() == nullptr)
            co_return false;
        QCoro::Task<HttpHeaders> building = m_user->getHeaders();
        HttpRequest request("PUT", QUrl(m_user->baseUrl() + kPreferencesPath));
        request.headers = co_await std::move(building);
        request.setJsonBody(QByteArray::fromStdString(json::compact(preferencesBody(update))));
        request.timeout = kTimeLimit;
        const std::shared_ptr<HttpClient> client = m_user->client(); // stays open while this waits
        if (client == nullptr)
            co_return false; // disposed while the headers were built
        QCoro::Task<HttpResponse> sending = client->send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        if (response.status == 200 || response.status == 204)
            co_return true;
        if ((response.status == 404 || response.status == 405) && update.useZazeScript) {
            // An older server keeps the script on the profile; the other values stay unsent.
            QCoro::Task<HttpHeaders> again = m_user->getHeaders();
            HttpRequest profile("PUT", QUrl(m_user->baseUrl() + kProfilePath));
            profile.headers = co_await std::move(again);
            profile.setJsonBody(
                QByteArray::fromStdString(json::compact(ordered_json {{"useZazeScript", *update.useZazeScript}})));
            profile.timeout = kTimeLimit;
            const std::shared_ptr<HttpClient> profileClient = m_user->client();
            if (profileClient == nullptr)
                co_return false;
            QCoro::Task<HttpResponse> profileSending = profileClient->send(std::move(profile));
            const HttpResponse profileAnswer = co_await std::move(profileSending);
            // The stored user takes the profile the server now holds, its script flag included.
            const std::optional<ordered_json> user = profileAnswer.status == 200 && isJsonAnswer(profileAnswer)
                ? json::parseBody(profileAnswer)
                : std::nullopt;
            if (user && user->is_object()) {
                QCoro::Task<> saving = m_user->saveUserData(UserModel::fromJson(*user));
                co_await std::move(saving);
            } else {
                qDebug() << "Update profile failed:" << profileAnswer.status;
            }
        } else {
            qDebug() << "Failed to update preferences:" << response.status;
        }
    } catch (const AccountRestrictionException &) {
        throw;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Error updating preferences:" << error.what();
    }
    co_return false;
}
