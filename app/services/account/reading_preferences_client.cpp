// The reading preferences as the server keeps them.
#include "app/services/account/reading_preferences_client.h"

#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/user_service.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

// A whole number still goes out as a real ("18.0"): the server reads these as floating-point.
ordered_json realNumber(double value)
{
    return ordered_json(value);
}

} // namespace

// Keeps a reference, so the UserService has to outlive this client and any of its requests still
// running.
ReadingPreferencesClient::ReadingPreferencesClient(UserService &users)
    : m_users(users)
{
}

// Asks once and, after a 401 or 403, once more if the session could be refreshed. There is no
// third attempt, and a refusal does not sign the user out here.
QCoro::Task<std::optional<ordered_json>> ReadingPreferencesClient::getPreferences()
{
    try {
        const std::optional<QString> token = co_await m_users.getAuthToken();
        // The signed-out flag is read after the wait for the token, so a sign-out during that wait
        // still stops the request. A blank token counts as none.
        if (m_users.session().signedOut || !token || token->trimmed().isEmpty())
            co_return std::nullopt;
        QCoro::Task<HttpRequest> building = m_users.standardRequest("GET", UserService::kPreferencesPath);
        QCoro::Task<HttpResponse> sending = m_users.send(co_await std::move(building));
        const HttpResponse response = co_await std::move(sending);
        if (response.status == 200) {
            // An exception from reading the answer is caught below and ends as none, like a failed
            // request.
            QCoro::Task<std::optional<ordered_json>> reading = readPreferencesAnswer(response);
            std::optional<ordered_json> preferences = co_await std::move(reading);
            co_return preferences;
        }
        if (response.status == 401 || response.status == 403) {
            const bool refreshed = co_await m_users.tryRefreshSession();
            if (refreshed) {
                // Built anew instead of resent, because the first request dates from before the
                // refresh.
                QCoro::Task<HttpRequest> rebuilding = m_users.standardRequest("GET", UserService::kPreferencesPath);
                QCoro::Task<HttpResponse> resending = m_users.send(co_await std::move(rebuilding));
                const HttpResponse repeated = co_await std::move(resending);
                // A second answer that is not a 200 with a JSON object falls through to the
                // unauthorised exit below, whatever its status.
                const std::optional<ordered_json> body = repeated.status == 200 && UserService::isJsonAnswer(repeated)
                    ? UserService::decodeBody(repeated)
                    : std::nullopt;
                if (body && body->is_object())
                    co_return normalizePreferencesPayload(*body);
            }
            qDebug() << "⚠️ Preferences unauthorized, keeping local auth state";
            co_return std::nullopt;
        }
        if (response.status == 404 || response.status == 405)
            qDebug() << "Preferences endpoint not found";
        else
            qDebug().noquote().nospace() << "Failed to get preferences: " << response.status;
    } catch (const AccountRestrictionException &) {
        // Rethrown ahead of the general handler, which would otherwise reduce the restriction to a
        // plain none.
        throw;
    } catch (const std::exception &error) {
        qDebug().noquote().nospace() << "Error getting preferences: " << error.what();
    }
    co_return std::nullopt;
}

// Takes the response by value, so the coroutine holds its own copy across suspension. A wrong
// content type or a JSON value that is not an object gives none, while a body that fails to parse
// throws to the handler in getPreferences.
QCoro::Task<std::optional<ordered_json>> ReadingPreferencesClient::readPreferencesAnswer(HttpResponse response)
{
    if (!UserService::isJsonAnswer(response)) {
        qDebug().noquote().nospace() << "Preferences API returned non-JSON: " << response.text();
        co_return std::nullopt;
    }
    const std::optional<ordered_json> body = UserService::decodeBody(response);
    if (!body)
        throw std::runtime_error("the preferences answer is not JSON");
    if (!body->is_object()) {
        qDebug().noquote().nospace() << "Invalid preferences format: " << response.text();
        co_return std::nullopt;
    }
    co_return normalizePreferencesPayload(*body);
}

// Works in three passes over a copy: lift missing keys, let the script flag of the nested object
// override, then fill the known names that are still absent or null. The nested object itself
// stays in the result.
ordered_json ReadingPreferencesClient::normalizePreferencesPayload(const ordered_json &payload)
{
    ordered_json result = payload;
    const auto settingsAt = payload.find("settings");
    if (settingsAt == payload.end() || !settingsAt->is_object())
        return result;
    // Refers to the payload and not to the copy: ordered_json keeps its members in a vector, so
    // adding keys to the copy may move them and would leave a reference into it dangling.
    const ordered_json &settings = *settingsAt;
    for (const auto &[key, value] : settings.items()) {
        if (!result.contains(key)) // a key present with null counts as present
            result[key] = value;
    }
    // Names are tried in the order given and a null is passed over, so {"fontSize": null,
    // "global_fontSize": 18} yields 18.
    const auto firstOf = [&settings](std::initializer_list<const char *> keys) -> const ordered_json * {
        for (const char *key : keys) {
            const auto found = settings.find(key);
            if (found != settings.end() && !found->is_null())
                return &*found;
        }
        return nullptr;
    };
    // Assigned without looking at the top level: false there and "zazeScript": true in the nested
    // object give true.
    if (const ordered_json *script = firstOf({"useZazeScript", "zazeScript", "zaze_script"}))
        result["useZazeScript"] = *script;
    // Where the top level has no value, the first of the other names in `settings` that has one.
    const auto fill = [&result, &firstOf](const char *key, std::initializer_list<const char *> names) {
        const auto found = result.find(key);
        if (found != result.end() && !found->is_null())
            return;
        if (const ordered_json *value = firstOf(names))
            result[key] = *value;
    };
    // Has no second name, so this matters when the top level holds null: the lifting pass took
    // that key as present and left it.
    fill("textDirection", {"textDirection"});
    fill("fontSize", {"fontSize", "global_fontSize"});
    // With just "global_lineHeight": 1.6 in the nested object, the first pass lifts that name and
    // this call adds "lineHeight": 1.6 beside it.
    fill("lineHeight", {"lineHeight", "global_lineHeight"});
    fill("isDarkMode", {"isDarkMode", "darkMode", "global_isDarkMode"});
    fill("backgroundColor", {"backgroundColor", "global_backgroundColor"});
    return result;
}

// Writes the sizes, dark mode and background under both the plain and the "global_" name, the same
// pairs normalizePreferencesPayload accepts.
ordered_json ReadingPreferencesClient::preferencesBody(const UserService::ReadingPreferences &preferences)
{
    // Three states: true, false and not given. When it is not given, the body carries neither
    // script nor direction, so an unknown choice is not sent as false.
    const std::optional<bool> script = preferences.useZazeScript;
    ordered_json settings = ordered_json::object();
    if (script) {
        settings["useZazeScript"] = *script;
        settings["zazeScript"] = *script;
    }
    settings["fontSize"] = realNumber(preferences.fontSize);
    settings["global_fontSize"] = realNumber(preferences.fontSize);
    settings["lineHeight"] = realNumber(preferences.lineHeight);
    settings["global_lineHeight"] = realNumber(preferences.lineHeight);
    settings["isDarkMode"] = preferences.isDarkMode;
    settings["global_isDarkMode"] = preferences.isDarkMode;
    settings["backgroundColor"] = preferences.backgroundColor;
    settings["global_backgroundColor"] = preferences.backgroundColor;
    ordered_json body = ordered_json::object();
    body["appType"] = "BookReading";
    if (script) {
        // The direction follows from the script flag alone: true gives "rtl", false "ltr", at the
        // top level and in the nested settings alike.
        const char *direction = *script ? "rtl" : "ltr";
        settings["textDirection"] = direction;
        body["useZazeScript"] = *script;
        body["textDirection"] = direction;
    }
    // Moved in last, since the direction is still added to the settings above; anything written to
    // them after this line would not reach the body.
    body["settings"] = std::move(settings);
    return body;
}

// Makes no sign-in check of its own, unlike updateTtsVoicePreference, and goes straight to
// building the request.
QCoro::Task<bool> ReadingPreferencesClient::updatePreferences(UserService::ReadingPreferences preferences)
{
    try {
        QCoro::Task<HttpRequest> building = m_users.standardRequest("PUT", UserService::kPreferencesPath);
        HttpRequest request = co_await std::move(building);
        request.setJsonBody(QByteArray::fromStdString(json::compact(preferencesBody(preferences))));
        QCoro::Task<HttpResponse> sending = m_users.send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        if (response.status == 200 || response.status == 204)
            co_return true;
        if (response.status == 404 || response.status == 405) {
            qDebug() << "Preferences endpoint not found";
            // An older server keeps the script on the profile; the other values stay unsent.
            if (preferences.useZazeScript) {
                // The returned profile is dropped. Even when this succeeds the method answers
                // false, because the sizes and colours were not stored.
                QCoro::Task<UserModel> updating = m_users.updateProfile(*preferences.useZazeScript);
                co_await std::move(updating);
            }
            co_return false;
        }
        qDebug().noquote().nospace() << "Failed to update preferences: " << response.status;
    } catch (const AccountRestrictionException &) {
        throw;
    } catch (const std::exception &error) {
        qDebug().noquote().nospace() << "Error updating preferences: " << error.what();
    }
    co_return false;
}

// A blank voice or a signed-out user gives false without a request. A 404 or 405 is also just
// false: the voice has no fallback on the profile.
QCoro::Task<bool> ReadingPreferencesClient::updateTtsVoicePreference(QString voice)
{
    const QString name = voice.trimmed();
    if (name.isEmpty())
        co_return false;
    try {
        const bool signedIn = co_await m_users.isLoggedIn();
        if (!signedIn)
            co_return false;
        QCoro::Task<HttpRequest> building = m_users.standardRequest("PUT", UserService::kPreferencesPath);
        HttpRequest request = co_await std::move(building);
        ordered_json body = ordered_json::object();
        body["appType"] = "BookReading";
        // The double braces make an object with one member, {"ttsVoice": name}; the other settings
        // are left out of this body.
        body["settings"] = ordered_json {{"ttsVoice", name}};
        request.setJsonBody(QByteArray::fromStdString(json::compact(body)));
        QCoro::Task<HttpResponse> sending = m_users.send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        co_return response.status == 200 || response.status == 204;
    } catch (const AccountRestrictionException &) {
        throw;
    } catch (const std::exception &error) {
        qDebug().noquote().nospace() << "Error updating TTS voice preference: " << error.what();
    }
    co_return false;
}
