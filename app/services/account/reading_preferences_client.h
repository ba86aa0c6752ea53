#pragma once

#include "app/services/account/user_service.h"

// The reading preferences the server keeps for the signed-in user of a UserService.
class ReadingPreferencesClient {
public:
    explicit ReadingPreferencesClient(UserService &users);
    ReadingPreferencesClient(const ReadingPreferencesClient &) = delete;
    ReadingPreferencesClient &operator=(const ReadingPreferencesClient &) = delete;

    // The server's preferences, normalised; none when signed out, refused or unreadable. Passes on only
    // AccountRestrictionException, as do the two writers below, which answer false for every other failure.
    QCoro::Task<std::optional<ordered_json>> getPreferences();
    // True when the server stored them; an older server without the endpoint gets the script on the profile.
    QCoro::Task<bool> updatePreferences(UserService::ReadingPreferences preferences);
    QCoro::Task<bool> updateTtsVoicePreference(QString voice);
    // The entries of `settings` lifted to the top level where the top level lacks them; the script flag of
    // `settings` wins, and the sizes, dark mode and background are taken under their other names.
    static ordered_json normalizePreferencesPayload(const ordered_json &payload);
    // The PUT body: the script pair first when given, then the sizes, dark mode, background and direction.
    static ordered_json preferencesBody(const UserService::ReadingPreferences &preferences);

private:
    QCoro::Task<std::optional<ordered_json>> readPreferencesAnswer(HttpResponse response);

    UserService &m_users;
};
