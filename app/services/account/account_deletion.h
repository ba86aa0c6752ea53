#pragma once

#include "app/platform/http/http_response.h"
#include "app/utils/json/json.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class UserService;

// Deletes the signed-in account of a UserService and signs it out.
class AccountDeletion {
public:
    explicit AccountDeletion(UserService &users);
    AccountDeletion(const AccountDeletion &) = delete;
    AccountDeletion &operator=(const AccountDeletion &) = delete;

    // Over the back end's deletion endpoints in turn, signing out when one deletes; throws UserError with the
    // text to show otherwise (AccountRestrictionException as it comes).
    QCoro::Task<> deleteAccount();

private:
    QCoro::Task<HttpResponse> sendAccountDeletionRequest(
        std::optional<ordered_json> body, QString path, QByteArray method, bool allowRefresh = true);

    UserService &m_users;
};
