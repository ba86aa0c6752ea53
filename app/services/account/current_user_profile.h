#pragma once

#include "app/models/account/user_model.h"
#include "app/platform/http/http_response.h"
#include "app/utils/json/json.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class UserService;

// The signed-in user as the server has it, read and written over a UserService's session.
class CurrentUserProfile {
public:
    explicit CurrentUserProfile(UserService &users);
    CurrentUserProfile(const CurrentUserProfile &) = delete;
    CurrentUserProfile &operator=(const CurrentUserProfile &) = delete;

    // The user as the server has it now, stored and the latch lifted; else the best local answer (the stored
    // user with the token's roles) or none. Never fails; a restriction sets the latch and gives none.
    QCoro::Task<std::optional<UserModel>> getCurrentUser();
    // Puts the script flag on the profile and stores the user the server returns; every failure is passed on.
    QCoro::Task<UserModel> updateProfile(bool useZazeScript);

private:
    QCoro::Task<HttpResponse> getProfile();
    UserModel buildProfileUser(
        const ordered_json &body, const QString &token, const std::optional<UserModel> &stored) const;
    QCoro::Task<std::optional<UserModel>> acceptProfileAnswer(
        HttpResponse response, QString token, std::optional<UserModel> stored, quint64 revocationGeneration);
    QCoro::Task<std::optional<UserModel>> readProfile(QString token, std::optional<UserModel> stored);

    UserService &m_users;
};
