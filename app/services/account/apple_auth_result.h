#pragma once

#include "app/models/account/user_model.h"

#include <QString>
#include <optional>

enum class AppleAuthStatus { success, canceled, failure };

// How one run of the Apple flow ended: a user with success, a message to show with failure, nothing when the
// reader cancelled.
class AppleAuthResult {
public:
    static AppleAuthResult success(UserModel user) { return {AppleAuthStatus::success, std::move(user), {}}; }
    static AppleAuthResult failure(QString message) { return {AppleAuthStatus::failure, {}, std::move(message)}; }
    static AppleAuthResult canceled() { return {AppleAuthStatus::canceled, {}, {}}; }

    AppleAuthStatus status() const { return m_status; }
    const std::optional<UserModel> &user() const { return m_user; }
    const std::optional<QString> &message() const { return m_message; }

private:
    AppleAuthResult(AppleAuthStatus status, std::optional<UserModel> user, std::optional<QString> message)
        : m_status(status)
        , m_user(std::move(user))
        , m_message(std::move(message))
    {
    }

    AppleAuthStatus m_status;
    std::optional<UserModel> m_user;
    std::optional<QString> m_message;
};
