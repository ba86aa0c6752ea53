#pragma once

#include "app/controllers/profile/profile_controller.h"

// Profile sources that answer at once from fixed values: the user (none: a guest) both stored and from the server,
// the local lists, the overview and the update. No service, no network.
struct FakeProfileData {
    std::optional<UserModel> user;
    ProfileLocalStats local {};
    ProfileOverview overview {};
    std::optional<UpdateInfo> update {};
    QString version = QStringLiteral("1.4.2");
    QString build = QStringLiteral("57");
};

ProfileController::Sources fakeProfileSources(FakeProfileData data);
// A signed-in reader named Асел.
UserModel fakeProfileUser();
