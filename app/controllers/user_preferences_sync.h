#pragma once

#include "app/controllers/preferences_sync.h"

#include <memory>

class UserService;

// The reading preferences on the server, through a session service of its own: GET and PUT
// "/api/User/preferences?appType=BookReading" with the standard headers, one retry after a refreshed token.
// Failures answer none or false; only an account restriction is passed on.
class UserPreferencesSync : public PreferencesSync {
public:
    static inline const QString kPreferencesPath = QStringLiteral("/api/User/preferences?appType=BookReading");
    static inline const QString kProfilePath = QStringLiteral("/api/User/profile");

    // Over a session service of the process.
    UserPreferencesSync();
    explicit UserPreferencesSync(std::unique_ptr<UserService> user);
    ~UserPreferencesSync() override;

    QCoro::Task<bool> isLoggedIn() override;
    QCoro::Task<std::optional<ordered_json>> getPreferences() override;
    QCoro::Task<bool> updatePreferences(Update update) override;
    void dispose() override;

    // The answer with the entries of its `settings` lifted to the top level where the top level lacks them; the
    // script flag of `settings` wins, and the sizes, dark mode and background are taken under their other names.
    static ordered_json normalizePreferencesPayload(const ordered_json &payload);
    // The PUT body: the script pair first when given, then the sizes, dark mode, background and direction.
    static ordered_json preferencesBody(const Update &update);

private:
    QCoro::Task<std::optional<ordered_json>> readOnce();

    std::unique_ptr<UserService> m_user;
};
