#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class UserService;

// The signed-in user's favourites, likes and AI assistant quota, read over a UserService's session.
class UserListsClient {
public:
    explicit UserListsClient(UserService &users);
    UserListsClient(const UserListsClient &) = delete;
    UserListsClient &operator=(const UserListsClient &) = delete;

    // The lists as the server has them; an empty list for every failure. The quota object, or none. All three
    // pass on only AccountRestrictionException.
    QCoro::Task<ordered_json> getFavorites();
    QCoro::Task<ordered_json> getLikes();
    QCoro::Task<std::optional<ordered_json>> getDeepSeekUsage();

private:
    QCoro::Task<ordered_json> getUserList(QString path, QString failedText, QString nonJsonText, QString logPrefix);

    UserService &m_users;
};
