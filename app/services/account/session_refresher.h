#pragma once

#include "app/models/account/user_model.h"
#include "app/utils/json/json.h"

#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class UserService;

// Renews the session of a UserService over the refresh endpoints: one refresh in flight for the process, and
// nothing committed once a sign-out or a revocation has arrived meanwhile.
class SessionRefresher {
public:
    explicit SessionRefresher(UserService &users);
    SessionRefresher(const SessionRefresher &) = delete;
    SessionRefresher &operator=(const SessionRefresher &) = delete;

    // The refresh after the server rejected a token: a usable token or none.
    QCoro::Task<std::optional<QString>> refreshAuthToken(std::optional<QString> rejectedToken);
    // Refreshes when the access token has no more than threshold left: true when a refresh committed.
    QCoro::Task<bool> refreshSessionIfExpiringSoon(std::chrono::seconds threshold);
    // Joins the refresh in flight or starts one: true when it committed new tokens.
    QCoro::Task<bool> tryRefreshSession();

private:
    QCoro::Task<bool> refreshSessionInternal();
    static UserModel mergeRefreshedUserData(
        const std::optional<UserModel> &stored, const ordered_json &replyUser, const QString &newToken);

    UserService &m_users;
};
