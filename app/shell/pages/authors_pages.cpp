/*
 * Turns the application's services into the callbacks that the author widgets call, so those
 * widgets never see the service container. Data requests go through lambdas holding plain pointers
 * to services, which must therefore outlive the widgets; navigation goes through lambdas that find
 * the destinations from the calling widget at click time. The profile screen's dependencies
 * include a factory for a circles section, so the circles wiring serves both the profile and other
 * pages.
 */
#include "app/shell/pages/authors_pages.h"

#include "app/controllers/navigation/destinations.h"
#include "app/platform/files/desktop_url_opener.h"
#include "app/services/account/user_service.h"
#include "app/services/authors/author_service.h"
#include "app/services/books/book_repository.h"
#include "app/shell/app_services.h"

namespace {

// Takes one value from the repository's watch stream and then lets the stream go, so later library
// changes don't reach the caller. The stream is held in the coroutine while it waits for that
// value.
QCoro::Task<QList<BookModel>> firstLibraryList(BookRepository *repository)
{
    const std::shared_ptr<BookRepository::BookStream> stream = repository->watchBooks();
    QCoro::Task<std::optional<BookRepository::BookList>> next = stream->next();
    const std::optional<BookRepository::BookList> books = co_await std::move(next);
    // A stream that ends without giving a list counts as an empty library, not as an error.
    if (!books)
        co_return QList<BookModel>();
    const QList<BookModel> list(books->begin(), books->end());
    co_return list;
}

} // namespace

namespace authorPages {

AuthorProfileSources authorProfileSources(AppServices &owner)
{
    // The lambdas run long after this call returns, so they copy these pointers instead of
    // referring to locals.
    AuthorService *authors = &owner.authors();
    BookRepository *repository = &owner.repository();
    UserService *users = &owner.users();
    return AuthorProfileSources {[authors](QString name, QList<BookModel> books, bool forceRefresh) {
                                     return authors->fetchAuthorProfile(
                                         std::move(name), std::move(books), forceRefresh);
                                 },
        [authors](AuthorProfileResponse profile) { return authors->fetchAuthorMedia(std::move(profile)); },
        [repository] { return firstLibraryList(repository); }, [users] { return users->getCurrentUser(); },
        [authors] { return authors->detectCountryCode(); }};
}

AuthorCirclesSectionDependencies authorCircles(AppServices &owner, Clock &clock, Destinations *destinations)
{
    // Stays empty when no destinations are given; the section then has to test it before calling.
    std::function<QCoro::Task<>(AuthorProfileOpening)> openProfile;
    if (destinations != nullptr) {
        openProfile = [destinations](AuthorProfileOpening opening) {
            return destinations->openAuthorProfileWith(std::move(opening));
        };
    }
    AuthorService *authors = &owner.authors();
    return AuthorCirclesSectionDependencies {clock,
        [authors](std::optional<QString> category, int count, QList<BookModel> books, int seed) {
            return authors->fetchAuthorCircles(std::move(category), count, std::move(books), seed);
        },
        [authors](QString name) { return authors->resolveAuthorAvatar(std::move(name)); }, std::move(openProfile)};
}

AuthorProfileScreenDependencies authorProfileDependencies(AppServices &owner, Clock &clock)
{
    // Captured as a pointer because the circles factory below runs later, once for each section
    // the profile asks for.
    AppServices *services = &owner;
    return AuthorProfileScreenDependencies {clock, authorProfileSources(owner),
        [&clock](QWidget *context, BookModel book) {
            return Destinations::openFrom(context, clock,
                [book = std::move(book)](Destinations &destinations) { return destinations.openBookReader(book); });
        },
        [&clock](QWidget *context, ArticleModel article) {
            // The article moves into the inner step, which hands over a copy, since a lambda that
            // isn't mutable can't move its captures out.
            return Destinations::openFrom(context, clock, [article = std::move(article)](Destinations &destinations) {
                return destinations.openArticle(article);
            });
        },
        [&clock](QWidget *context, UploadedMediaItem item, std::optional<QString> country, QString label) {
            return Destinations::openFrom(context, clock, [item, country, label](Destinations &destinations) {
                return destinations.openMediaItem(item, country, label);
            });
        },
        [](const QUrl &address) { return DesktopUrlOpener().open(address); },
        [services, &clock](std::optional<QString> scope, QList<BookModel> books) -> QWidget * {
            // Made without a parent, so the caller must place or own it. No destinations are
            // passed, which leaves its profile opener empty.
            return new AuthorCirclesSection(authorCircles(*services, clock), std::move(scope), std::move(books));
        }};
}

AuthorProfileScreen *makeAuthorProfile(AppServices &owner, Clock &clock, AuthorProfileOpening opening)
{
    return new AuthorProfileScreen(authorProfileDependencies(owner, clock), std::move(opening));
}

} // namespace authorPages
