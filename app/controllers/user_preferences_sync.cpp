/*
 * Adapts the PreferencesSync interface to a UserService, either one handed over or the
 * application's shared instance. Calls to the server first check that the service has a client,
 * then wait for its answer and pass it on. Updates are converted field by field before they are
 * pushed or turned into a JSON body.
 */
#include "app/controllers/user_preferences_sync.h"

#include "app/services/account/reading_preferences_client.h"
#include "app/services/account/user_service.h"

namespace {

UserService::ReadingPreferences readingPreferences(const PreferencesSync::Update &update)
{
    return UserService::ReadingPreferences {.fontSize = update.fontSize,
        .lineHeight = update.lineHeight,
        .isDarkMode = update.isDarkMode,
        .backgroundColor = update.backgroundColor,
        .useZazeScript = update.useZazeScript};
}

} // namespace

UserPreferencesSync::UserPreferencesSync()
    : UserPreferencesSync(nullptr)
{
}

// m_ownedUser is declared before m_user and so is set first; the second initialiser relies on
// that. A null argument selects the shared instance.
UserPreferencesSync::UserPreferencesSync(std::unique_ptr<UserService> user)
    : m_ownedUser(std::move(user))
    , m_user(m_ownedUser ? m_ownedUser.get() : &UserService::instance())
{
}

// Defaulted here because unique_ptr needs the complete UserService, which the header only
// declares.
UserPreferencesSync::~UserPreferencesSync() = default;

void UserPreferencesSync::dispose()
{
    // Only an owned service is closed; the shared instance stays usable for its other users.
    if (m_ownedUser)
        m_ownedUser->dispose();
}

QCoro::Task<bool> UserPreferencesSync::isLoggedIn()
{
    // Without a client the answer is "not signed in", and no request is made.
    if (m_user->client() == nullptr)
        co_return false;
    QCoro::Task<bool> asking = m_user->isLoggedIn();
    const bool signedIn = co_await std::move(asking);
    co_return signedIn;
}

ordered_json UserPreferencesSync::preferencesBody(const Update &update)
{
    return ReadingPreferencesClient::preferencesBody(readingPreferences(update));
}

ordered_json UserPreferencesSync::normalizePreferencesPayload(const ordered_json &payload)
{
    return ReadingPreferencesClient::normalizePreferencesPayload(payload);
}

QCoro::Task<std::optional<ordered_json>> UserPreferencesSync::getPreferences()
{
    if (m_user->client() == nullptr)
        co_return std::nullopt;
    QCoro::Task<std::optional<ordered_json>> reading = m_user->getPreferences();
    std::optional<ordered_json> preferences = co_await std::move(reading);
    co_return preferences;
}

QCoro::Task<bool> UserPreferencesSync::updatePreferences(Update update)
{
    if (m_user->client() == nullptr)
        co_return false;
    QCoro::Task<bool> pushing = m_user->updatePreferences(readingPreferences(update));
    const bool stored = co_await std::move(pushing);
    co_return stored;
}
