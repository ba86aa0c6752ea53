#include "gallery_profile.h"

#include "app/platform/system_clock.h"
#include "app/screens/profile/profile_screen.h"

using namespace Qt::StringLiterals;

namespace galleryProfile {

namespace {

struct Fixture {
    std::optional<UserModel> user;
    ProfileLocalStats local;
    ProfileOverview overview;
    std::optional<UpdateInfo> update;
};

// Every answer is a copy: QCoro moves from a named value it is given.
ProfileController::Sources fixtureSources(std::shared_ptr<Fixture> data)
{
    ProfileController::Sources s;
    s.loadLocalUser
        = [data]() -> QCoro::Task<std::optional<UserModel>> { co_return std::optional<UserModel>(data->user); };
    s.fetchCurrentUser = s.loadLocalUser;
    s.loadLocalStats = [data]() -> QCoro::Task<ProfileLocalStats> { co_return ProfileLocalStats(data->local); };
    s.loadCachedOverview = [data]() -> QCoro::Task<std::optional<ProfileOverview>> {
        co_return std::optional<ProfileOverview>(data->overview);
    };
    s.fetchOverview = [data]() -> QCoro::Task<ProfileOverview> { co_return ProfileOverview(data->overview); };
    s.package = [] { return std::pair(u"1.4.2"_s, u"57"_s); };
    s.checkForUpdates
        = [data](bool) -> QCoro::Task<std::optional<UpdateInfo>> { co_return std::optional<UpdateInfo>(data->update); };
    s.logout = []() -> QCoro::Task<> { co_return; };
    s.deleteAccount = []() -> QCoro::Task<> { co_return; };
    return s;
}

} // namespace

QWidget *page(State state)
{
    static SystemClock clock;
    auto data = std::make_shared<Fixture>();
    if (state != State::Guest) {
        UserModel user;
        user.id = u"u1"_s;
        user.username = u"Әсел Нұрланқызы"_s;
        data->user = user;
        data->overview.readingBookCount = 3;
        data->overview.likedCount = 12;
        BookModel book;
        book.id = u"abai"_s;
        book.title = u"Абай жолы"_s;
        data->local.downloadedBooks = {book};
        SavedArticleEntry article;
        article.articleId = u"a1"_s;
        article.articleTitle = u"Қазақ тілінің дыбыстары"_s;
        data->local.savedArticles = {article};
    }
    if (state == State::SignedInWithUpdate) {
        UpdateInfo update;
        update.version = u"1.5.0"_s;
        update.buildNumber = 60;
        data->update = update;
    }
    auto *screen = new ProfileScreen(clock, fixtureSources(data));
    screen->start();
    return screen;
}

} // namespace galleryProfile
