#pragma once

#include "app/models/account/user_model.h"

#include <QWidget>
#include <optional>

// The profile's header: avatar, name, the reader tag, e-mail, the copyable user id and the version pill.
class ProfileHeaderCard : public QWidget {
public:
    static constexpr std::chrono::seconds kCopiedNoticeTime {2};

    // versionLabel: empty while the version is unknown, which hides the pill.
    ProfileHeaderCard(const std::optional<UserModel> &user, const QString &versionLabel, bool updateAvailable,
        QWidget *parent = nullptr);

    // The name line: "Кірмеген" for a guest, else the user name, the e-mail or "未登录".
    static QString displayName(const std::optional<UserModel> &user);
    // Puts the id on the clipboard and confirms it for 2 s.
    static void copyUserId(QWidget *context, const QString &id);

private:
    QWidget *buildAvatar(const std::optional<UserModel> &user, bool signedIn);
};
