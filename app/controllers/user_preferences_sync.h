#pragma once

#include "app/controllers/preferences_sync.h"

#include <memory>

class UserService;

// The reading preferences on the server, through a session service of its own (its preference calls: GET and PUT
// "/api/User/preferences?appType=BookReading", one retry after a refreshed token, the script on the profile of
// an older server). Failures answer none or false; only an account restriction is passed on.
class UserPreferencesSync : public PreferencesSync {
public:
    // Over the application's user service.
    UserPreferencesSync();
    explicit UserPreferencesSync(std::unique_ptr<UserService> user);
    ~UserPreferencesSync() override;

    QCoro::Task<bool> isLoggedIn() override;
    QCoro::Task<std::optional<ordered_json>> getPreferences() override;
    QCoro::Task<bool> updatePreferences(Update update) override;
    void dispose() override;

    // The session service's readers, for the settings' own names.
    static ordered_json normalizePreferencesPayload(const ordered_json &payload);
    static ordered_json preferencesBody(const Update &update);

private:
    std::unique_ptr<UserService> m_ownedUser;
    UserService *m_user;
};
