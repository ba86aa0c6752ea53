// The profile and the reading preferences of UserService.
#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/user_service.h"
#include "app/storage/token_store.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

// Gives the roles as a JSON array in their given order, duplicates included; buildProfileUser puts
// it under "roles" before parsing.
ordered_json roleArray(const QStringList &roles)
{
    // Created as an array, so an empty role list gives [] and not null.
    ordered_json list = ordered_json::array();
    for (const QString &role : roles)
        list.push_back(role);
    return list;
}

// A whole number still goes out as a real ("18.0"): the server reads these as floating-point.
ordered_json realNumber(double value)
{
    return ordered_json(value);
}

} // namespace

// ---- profile ----

QCoro::Task<std::optional<UserModel>> UserService::getCurrentUser()
{
    // Set in the handler and acted on after the try block, so a restriction latches the sign-out
    // while other failures do not.
    bool restricted = false;
    try {
        QCoro::Task<std::optional<UserModel>> loading = loadLocalUserData();
        const std::optional<UserModel> stored = co_await std::move(loading);
        QCoro::Task<std::optional<QString>> reading = getAuthToken();
        const std::optional<QString> token = co_await std::move(reading);
        const bool revoked = co_await sessionRevoked();
        // Tested after all three awaits, because a sign-out can happen while any of them is
        // suspended. Either sign gives no user, even when a user and a token are still stored.
        if (m_session.signedOut || revoked)
            co_return std::nullopt;
        // A token of blanks counts as none. With a usable one the server is asked, and readProfile
        // deals with its own failures, falling back to the stored user.
        if (token && !token->trimmed().isEmpty()) {
            QCoro::Task<std::optional<UserModel>> asking = readProfile(*token, stored);
            std::optional<UserModel> user = co_await std::move(asking);
            co_return user;
        }
        // Without a usable token from getAuthToken, the token store itself decides whether a local
        // session is left.
        TokenStore *store = co_await tokens();
        const std::optional<QString> access = normalizeToken(co_await store->readToken());
        const std::optional<QString> refresh = normalizeToken(co_await store->readRefreshToken());
        // One token of either kind is enough. With only a refresh token the stored user is merged
        // with an empty access token; with neither, a stored user alone does not count as signed
        // in.
        if (!access && !refresh)
            co_return std::nullopt;
        co_return mergeLocalUserWithToken(stored, access.value_or(QString()));
    } catch (const AccountRestrictionException &) {
        restricted = true;
    } catch (const std::exception &error) {
        // Any other failure leaves the latch alone, so a later call can still find the user.
        qDebug().noquote().nospace() << "Error getting user info: " << error.what();
    }
    if (restricted)
        m_session.signedOut = true;
    co_return std::nullopt;
}

// Returns the answer whatever its status, leaving the judgement to readProfile. The request is
// built anew on each call, which is what lets readProfile repeat it after a refresh.
QCoro::Task<HttpResponse> UserService::getProfile()
{
    QCoro::Task<HttpRequest> building = standardRequest("GET", kProfilePath);
    HttpRequest request = co_await std::move(building);
    QCoro::Task<HttpResponse> sending = send(std::move(request));
    HttpResponse response = co_await std::move(sending);
    co_return response;
}

// Chooses the user by the answer: a JSON 200 gives the server's user, a 401 or 403 leads to one
// refresh and one repeat, and other statuses or failures fall back to the stored user. A
// restriction or a detected revocation gives none.
QCoro::Task<std::optional<UserModel>> UserService::readProfile(QString token, std::optional<UserModel> stored)
{
    // Taken before the first request, so a revocation during any later await shows as a changed
    // number. With 3 here and 4 when the answer arrives, the answer is dropped.
    const quint64 generation = AccountSecurityClient::revocationGeneration();
    bool restricted = false;
    try {
        QCoro::Task<HttpResponse> asking = getProfile();
        const HttpResponse response = co_await std::move(asking);
        if (response.status == 200) {
            qDebug().noquote().nospace() << "👤 Profile status code: " << response.status;
            qDebug().noquote().nospace() << "👤 Content-Type: "
                                         << response.headers.value("Content-Type").value_or(QByteArray());
            // A 200 can still carry something else, such as an HTML page. The stored user is then
            // returned as it is, without the token's roles and without a save.
            if (!isJsonAnswer(response)) {
                qDebug() << "⚠️ Profile API returned non-JSON, using cache";
                co_return stored;
            }
            QCoro::Task<std::optional<UserModel>> accepting = acceptProfileAnswer(response, token, stored, generation);
            std::optional<UserModel> user = co_await std::move(accepting);
            co_return user;
        }
        if (response.status == 401 || response.status == 403) {
            // One refresh and one repeat at most: if the repeat is refused too, control falls
            // through to the stored user below instead of looping.
            const bool refreshed = co_await tryRefreshSession();
            if (refreshed) {
                QCoro::Task<HttpResponse> again = getProfile();
                const HttpResponse repeated = co_await std::move(again);
                if (repeated.status == 200 && isJsonAnswer(repeated)) {
                    // Read again because the refresh may have replaced the token; roles and a
                    // missing id must come from the current one. No token becomes an empty string.
                    const std::optional<QString> fresh = co_await getAuthToken();
                    // Passes the generation from before the first request, so a revocation during
                    // the refresh or the repeat also voids this answer.
                    QCoro::Task<std::optional<UserModel>> accepting
                        = acceptProfileAnswer(repeated, fresh.value_or(QString()), stored, generation);
                    std::optional<UserModel> user = co_await std::move(accepting);
                    co_return user;
                }
            }
            // Not signed out: the stored user keeps the token's roles until the session is settled.
            std::optional<UserModel> merged = mergeLocalUserWithToken(stored, token);
            // The same guard as in acceptProfileAnswer: saving after a revocation would put the
            // user back into the store.
            if (!merged || AccountSecurityClient::revocationGeneration() != generation)
                co_return std::nullopt;
            co_await saveUserData(*merged);
            co_return merged;
        }
        if (response.status == 404)
            qDebug() << "⚠️ Profile API 404, using cache";
        // Reached by every status not handled above, 404 and 500 alike. The merged user is
        // returned but not saved.
        co_return mergeLocalUserWithToken(stored, token);
    } catch (const AccountRestrictionException &) {
        // Kept apart from the handler below, which would go on with the cached user.
        restricted = true;
    } catch (const std::exception &error) {
        // Transport failures land here, and so does the exception acceptProfileAnswer throws for
        // an undecodable body; both continue to the merge at the end.
        qDebug().noquote().nospace() << "Fetching profile failed, using cache: " << error.what();
    }
    if (restricted) {
        m_session.signedOut = true;
        co_return std::nullopt;
    }
    co_return mergeLocalUserWithToken(stored, token);
}

// Turns a 200 answer into the stored and returned user, for the first request and the repeat
// alike. The parameters are values, so the coroutine owns them across its await.
QCoro::Task<std::optional<UserModel>> UserService::acceptProfileAnswer(
    HttpResponse response, QString token, std::optional<UserModel> stored, quint64 revocationGeneration)
{
    const std::optional<ordered_json> body = decodeBody(response);
    if (!body)
        throw std::runtime_error("the profile answer is not JSON");
    // A sign-out or revocation while the profile was on its way wins: the answer must not bring the user back.
    if (m_session.signedOut || AccountSecurityClient::revocationGeneration() != revocationGeneration)
        co_return std::nullopt;
    // Nothing is awaited between the check above and the start of the save. An await added here
    // would let a sign-out slip in after the check.
    UserModel user = buildProfileUser(*body, token, stored);
    co_await saveUserData(user);
    co_return user;
}

// Fills the gaps in the server's answer before parsing it: roles from the token and the stored
// user, the id from the token first and the stored user second. It stores nothing itself.
UserModel UserService::buildProfileUser(
    const ordered_json &body, const QString &token, const std::optional<UserModel> &stored) const
{
    // An answer such as [] or "ok" counts as an empty object, so the user is then built from the
    // token and the stored user alone.
    ordered_json map = body.is_object() ? body : ordered_json::object();
    // Token roles come first and repeats stay: a token with A and a stored user with A and B give
    // A, A, B.
    const QStringList roles = extractRolesFromToken(token) + (stored ? stored->roles : QStringList());
    // Fills in only an absent key. A "roles" that is present but null or empty is left for the
    // check after parsing.
    if (!map.contains("roles") && !roles.isEmpty())
        map["roles"] = roleArray(roles);
    // Any of the three spellings counts as an id, even with a null value, and keeps the fallback
    // from adding one.
    if (!map.contains("id") && !map.contains("userId") && !map.contains("Id")) {
        const std::optional<UserModel> fromToken = buildUserFromToken(token);
        std::optional<QString> id = fromToken ? fromToken->id : std::nullopt;
        if (!id && stored)
            id = stored->id;
        if (id)
            map["id"] = *id;
    }
    UserModel user = UserModel::fromJson(map);
    // Catches a "roles" key that was present but yielded nothing: for "roles": [] and a token role
    // A, the map is overwritten with [A] and parsed again. An empty list from the server therefore
    // does not clear known roles.
    if (user.roles.isEmpty() && !roles.isEmpty()) {
        map["roles"] = roleArray(roles);
        user = UserModel::fromJson(map);
    }
    return user;
}

QCoro::Task<UserModel> UserService::updateProfile(bool useZazeScript)
{
    // Unlike the profile read, this hides no failure behind the cache: every one reaches the
    // caller as an exception.
    try {
        QCoro::Task<HttpRequest> building = standardRequest("PUT", kProfilePath);
        HttpRequest request = co_await std::move(building);
        // The inner braces form a key and its value, so the body is an object with one key, not an
        // array.
        request.setJsonBody(QByteArray::fromStdString(json::compact(ordered_json {{"useZazeScript", useZazeScript}})));
        QCoro::Task<HttpResponse> sending = send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        // A 204 is a failure here, though updatePreferences accepts it, because the updated user
        // is read from the body.
        if (response.status != 200)
            throw std::runtime_error("Update profile failed");
        if (!isJsonAnswer(response))
            throw std::runtime_error("Update profile API returned non-JSON");
        const std::optional<ordered_json> body = decodeBody(response);
        if (!body || !body->is_object())
            throw std::runtime_error("Update profile API returned no object");
        UserModel user = UserModel::fromJson(*body);
        if (!m_session.signedOut) // signed out meanwhile: the user is not stored again
            co_await saveUserData(user);
        co_return user;
    } catch (const AccountRestrictionException &) {
        throw;
    } catch (const std::exception &error) {
        qDebug().noquote().nospace() << "Update profile error: " << error.what();
        throw;
    }
}

// ---- preferences ----

QCoro::Task<std::optional<ordered_json>> UserService::getPreferences()
{
    // An empty result covers both signed out and any ordinary failure; only a restriction reaches
    // the caller as an exception.
    try {
        const std::optional<QString> token = co_await getAuthToken();
        // Without a usable token no request is sent, so no refresh is started from here either.
        if (m_session.signedOut || !token || token->trimmed().isEmpty())
            co_return std::nullopt;
        QCoro::Task<HttpRequest> building = standardRequest("GET", kPreferencesPath);
        QCoro::Task<HttpResponse> sending = send(co_await std::move(building));
        const HttpResponse response = co_await std::move(sending);
        if (response.status == 200) {
            QCoro::Task<std::optional<ordered_json>> reading = readPreferencesAnswer(response);
            std::optional<ordered_json> preferences = co_await std::move(reading);
            co_return preferences;
        }
        if (response.status == 401 || response.status == 403) {
            const bool refreshed = co_await tryRefreshSession();
            if (refreshed) {
                QCoro::Task<HttpRequest> rebuilding = standardRequest("GET", kPreferencesPath);
                QCoro::Task<HttpResponse> resending = send(co_await std::move(rebuilding));
                const HttpResponse repeated = co_await std::move(resending);
                // Any fault in the repeated answer, be it status, content type or body, becomes an
                // empty value and ends in the unauthorized branch below, without an exception.
                const std::optional<ordered_json> body
                    = repeated.status == 200 && isJsonAnswer(repeated) ? decodeBody(repeated) : std::nullopt;
                if (body && body->is_object())
                    co_return normalizePreferencesPayload(*body);
            }
            // A refused read of preferences does not set the signed-out latch here.
            qDebug() << "⚠️ Preferences unauthorized, keeping local auth state";
            co_return std::nullopt;
        }
        if (response.status == 404 || response.status == 405)
            qDebug() << "Preferences endpoint not found";
        else
            qDebug().noquote().nospace() << "Failed to get preferences: " << response.status;
    } catch (const AccountRestrictionException &) {
        throw;
    } catch (const std::exception &error) {
        qDebug().noquote().nospace() << "Error getting preferences: " << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<ordered_json>> UserService::readPreferencesAnswer(HttpResponse response)
{
    // Returns nothing for a wrong content type, but a body that claims JSON and cannot be decoded
    // throws. getPreferences logs that and returns nothing as well.
    if (!isJsonAnswer(response)) {
        qDebug().noquote().nospace() << "Preferences API returned non-JSON: " << response.text();
        co_return std::nullopt;
    }
    const std::optional<ordered_json> body = decodeBody(response);
    if (!body)
        throw std::runtime_error("the preferences answer is not JSON");
    // Valid JSON such as a list or a string has no named values to read.
    if (!body->is_object()) {
        qDebug().noquote().nospace() << "Invalid preferences format: " << response.text();
        co_return std::nullopt;
    }
    co_return normalizePreferencesPayload(*body);
}

// Lifts the values of the nested "settings" to the top level and settles their alternative names.
// For fontSize null at the top and global_fontSize 20 in settings, the result has fontSize 20;
// "settings" itself stays in place.
ordered_json UserService::normalizePreferencesPayload(const ordered_json &payload)
{
    // Changes go to this copy. The iterators and references below point into payload, so adding
    // keys to the result cannot invalidate them.
    ordered_json result = payload;
    const auto settingsAt = payload.find("settings");
    if (settingsAt == payload.end() || !settingsAt->is_object())
        return result;
    const ordered_json &settings = *settingsAt;
    for (const auto &[key, value] : settings.items()) {
        if (!result.contains(key)) // a key present with null counts as present
            result[key] = value;
    }
    // Gives the first non-null value in the order of the names, as a pointer into payload, or
    // nullptr when none has one.
    const auto firstOf = [&settings](std::initializer_list<const char *> keys) -> const ordered_json * {
        for (const char *key : keys) {
            const auto found = settings.find(key);
            if (found != settings.end() && !found->is_null())
                return &*found;
        }
        return nullptr;
    };
    // Here settings win over the top level, the reverse of the other keys: a top-level false with
    // zazeScript true in settings gives true.
    if (const ordered_json *script = firstOf({"useZazeScript", "zazeScript", "zaze_script"}))
        result["useZazeScript"] = *script;
    // Where the top level has no value, the first of the other names in `settings` that has one.
    const auto fill = [&result, &firstOf](const char *key, std::initializer_list<const char *> names) {
        const auto found = result.find(key);
        // Null counts as missing here, which covers the keys the copying loop skipped because they
        // were present with null.
        if (found != result.end() && !found->is_null())
            return;
        if (const ordered_json *value = firstOf(names))
            result[key] = *value;
    };
    // Has an effect only when the top level holds null, since the loop has already copied an
    // absent key of the same name.
    fill("textDirection", {"textDirection"});
    fill("fontSize", {"fontSize", "global_fontSize"});
    fill("lineHeight", {"lineHeight", "global_lineHeight"});
    // The order of the names decides a conflict: without isDarkMode, darkMode true beats
    // global_isDarkMode false.
    fill("isDarkMode", {"isDarkMode", "darkMode", "global_isDarkMode"});
    fill("backgroundColor", {"backgroundColor", "global_backgroundColor"});
    return result;
}

// Writes the reading values under both their plain and their global_ names, which
// normalizePreferencesPayload also reads. Without a script choice, neither the script keys nor
// textDirection are sent.
ordered_json UserService::preferencesBody(const ReadingPreferences &preferences)
{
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
        // The direction is derived from the script and never set on its own: true gives "rtl",
        // false gives "ltr".
        const char *direction = *script ? "rtl" : "ltr";
        settings["textDirection"] = direction;
        body["useZazeScript"] = *script;
        body["textDirection"] = direction;
    }
    // Moved in last, because the script branch above still writes to settings.
    body["settings"] = std::move(settings);
    return body;
}

QCoro::Task<bool> UserService::updatePreferences(ReadingPreferences preferences)
{
    // True means the server took the whole set with 200 or 204. Other outcomes give false, except
    // a restriction, which is thrown on.
    try {
        QCoro::Task<HttpRequest> building = standardRequest("PUT", kPreferencesPath);
        HttpRequest request = co_await std::move(building);
        request.setJsonBody(QByteArray::fromStdString(json::compact(preferencesBody(preferences))));
        QCoro::Task<HttpResponse> sending = send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        if (response.status == 200 || response.status == 204)
            co_return true;
        if (response.status == 404 || response.status == 405) {
            qDebug() << "Preferences endpoint not found";
            // An older server keeps the script on the profile; the other values stay unsent.
            if (preferences.useZazeScript) {
                // An ordinary failure of this fallback is caught below and also ends in false.
                QCoro::Task<UserModel> updating = updateProfile(*preferences.useZazeScript);
                co_await std::move(updating);
            }
            // False even when the script reached the profile, since the font, line height and
            // colours were not stored.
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

QCoro::Task<bool> UserService::updateTtsVoicePreference(QString voice)
{
    // A blank voice is turned down before any store or network work.
    const QString name = voice.trimmed();
    if (name.isEmpty())
        co_return false;
    try {
        const bool signedIn = co_await isLoggedIn();
        if (!signedIn)
            co_return false;
        QCoro::Task<HttpRequest> building = standardRequest("PUT", kPreferencesPath);
        HttpRequest request = co_await std::move(building);
        ordered_json body = ordered_json::object();
        body["appType"] = "BookReading";
        // Carries the voice alone; the other reading settings are not part of this request.
        body["settings"] = ordered_json {{"ttsVoice", name}};
        request.setJsonBody(QByteArray::fromStdString(json::compact(body)));
        QCoro::Task<HttpResponse> sending = send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        co_return response.status == 200 || response.status == 204;
    } catch (const AccountRestrictionException &) {
        throw;
    } catch (const std::exception &error) {
        qDebug().noquote().nospace() << "Error updating TTS voice preference: " << error.what();
    }
    co_return false;
}
