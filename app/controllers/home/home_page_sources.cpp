#include "app/controllers/home/home_page_sources.h"

#include "app/services/account/user_service.h"
#include "app/services/progress/book_continue_reading_service.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/recommendation_service.h"

namespace {

// Closes the page's own user service when the page goes.
struct HomeOwnedServices {
    UserService user;

    ~HomeOwnedServices() { user.dispose(); }
};

// Keeps the services alive until the task ends, even when the page goes meanwhile.
template<typename T>
QCoro::Task<T> keepingHomeServices([[maybe_unused]] std::shared_ptr<HomeOwnedServices> services, QCoro::Task<T> task)
{
    T value = co_await std::move(task);
    co_return value;
}

} // namespace

HomePageController::Dependencies processHomePageDependencies()
{
    auto services = std::make_shared<HomeOwnedServices>();
    HomePageController::Dependencies deps;
    HomePageController::Account &account = deps.account;
    account.loadLocalUser = [services] { return keepingHomeServices(services, services->user.loadLocalUserData()); };
    account.currentUser = [services] { return keepingHomeServices(services, services->user.getCurrentUser()); };
    account.listenSessionChanges = [services](std::function<void()> onChange) {
        return services->user.sessionChanges().listen(
            [onChange = std::move(onChange)](const SessionChange &) { onChange(); });
    };
    account.setInterestOwner = [](const QString &owner) { HomeInterestService::instance().setOwner(owner); };
    account.continueReadingOf
        = [](QString ownerId) { return BookContinueReadingService::instance().load(std::move(ownerId)); };
    account.trackBookOpen = [](BookModel book, QString source) {
        return RecommendationService::instance().trackBookOpen(std::move(book), std::move(source));
    };
    deps.listenContinueReadingChanges = [](std::function<void()> onChange) {
        return BookContinueReadingService::instance().changes().listen(
            [onChange = std::move(onChange)](const std::monostate &) { onChange(); });
    };
    return deps;
}
