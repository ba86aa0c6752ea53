/*
 * Builds the profile callbacks over one heap-held copy of the given data. They share that copy, so
 * what one changes the others see: after logout both user loaders answer with none, while the
 * overview, the local lists and the version stay as given.
 */
#include "tests/support/fake_profile_sources.h"

// Every answer is a copy: QCoro moves from a named value it is given.
ProfileController::Sources fakeProfileSources(FakeProfileData data)
{
    // Shared ownership keeps the data alive for as long as a callback holds it, past this
    // function's return.
    auto shared = std::make_shared<FakeProfileData>(std::move(data));
    ProfileController::Sources s;
    s.loadLocalUser
        = [shared]() -> QCoro::Task<std::optional<UserModel>> { co_return std::optional<UserModel>(shared->user); };
    s.fetchCurrentUser
        = [shared]() -> QCoro::Task<std::optional<UserModel>> { co_return std::optional<UserModel>(shared->user); };
    s.loadLocalStats = [shared]() -> QCoro::Task<ProfileLocalStats> { co_return ProfileLocalStats(shared->local); };
    s.loadCachedOverview = [shared]() -> QCoro::Task<std::optional<ProfileOverview>> {
        co_return std::optional<ProfileOverview>(shared->overview);
    };
    s.fetchOverview = [shared]() -> QCoro::Task<ProfileOverview> { co_return ProfileOverview(shared->overview); };
    s.package = [shared] { return std::pair(shared->version, shared->build); };
    s.checkForUpdates = [shared](bool) -> QCoro::Task<std::optional<UpdateInfo>> {
        co_return std::optional<UpdateInfo>(shared->update);
    };
    s.logout = [shared]() -> QCoro::Task<> {
        shared->user.reset();
        co_return;
    };
    // Captures and changes nothing: unlike after logout, the user loaders still answer with the
    // user.
    s.deleteAccount = []() -> QCoro::Task<> { co_return; };
    return s;
}

UserModel fakeProfileUser()
{
    UserModel user;
    user.id = QStringLiteral("u1");
    user.username = QStringLiteral("Асел");
    user.email = QStringLiteral("asel@example.kz");
    return user;
}
