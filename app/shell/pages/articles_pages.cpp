/*
 * Wires the article reader, the article editor and the special articles lists to the program's
 * services. Each page receives a struct of closures, and these forward to a service of the owner,
 * to a process-wide instance or to the window's destinations. The owner's services are borrowed,
 * while the editor's upload client is shared by the closures that use it. Small coroutines carry
 * the service pointers and arguments while a call waits. The reader is put together in steps: the
 * page comes first, because its links, progress feature and media dialog all refer to it.
 */
#include "app/shell/pages/articles_pages.h"

#include "app/config/api_config.h"
#include "app/controllers/navigation/destinations.h"
#include "app/screens/articles/article_editor_screen.h"
#include "app/screens/articles/article_reader_progress_feature.h"
#include "app/services/account/user_service.h"
#include "app/services/articles/article_service.h"
#include "app/services/books/book_local_db.h"
#include "app/services/books/book_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/media/image_upload_service.h"
#include "app/services/media/upload_clients.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/services/progress/daily_reading_goal_service.h"
#include "app/services/progress/reader_journey_service.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/shell/app_services.h"
#include "app/shell/pages/media_insert_pages.h"
#include "app/storage/token_store.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "engine/thread_hand_off.h"

#include <QFile>
#include <QPointer>

namespace {

// A service of the owner as a shared pointer that owns nothing: the owner outlives every page and every call.
template<typename Service>
std::shared_ptr<Service> borrowed(Service &service)
{
    // The aliasing constructor joins an empty owner to the service's address: get() returns the
    // service, use_count() is 0 and dropping the last copy deletes nothing. A weak_ptr taken from
    // such a pointer cannot be locked, so callees have to hold the shared pointer itself.
    return std::shared_ptr<Service>(std::shared_ptr<void>(), &service);
}

// Each call below keeps what it needs for as long as it waits, so it may outlive the page that started it.

QCoro::Task<QList<ArticleModel>> relatedListOf(std::shared_ptr<ArticleService> service, int take)
{
    // Parameters are copied into the coroutine's frame, whereas the captures of a coroutine lambda
    // die with the lambda object. That is why the closures further down call functions like this
    // one instead of awaiting in their own bodies. For a borrowed service the frame keeps the
    // address, not the object, alive.
    QList<ArticleModel> articles = co_await service->fetchArticles(take, ArticleListQuery {});
    co_return articles;
}

QCoro::Task<QList<BookModel>> cachedBooksOf(std::shared_ptr<BookService> service)
{
    QList<BookModel> books = co_await service->loadCachedBooks();
    co_return books;
}

QCoro::Task<QList<BookModel>> serverBooksOf(std::shared_ptr<BookService> service)
{
    QList<BookModel> books = co_await service->getBooks();
    co_return books;
}

QCoro::Task<QList<ArticleModel>> familyPageOf(std::shared_ptr<ArticleService> service, int take, int skip, QString type)
{
    // Paging is done with take and skip: take 20 with skip 40 asks for the third page of twenty.
    // The contents are requested along with the list, so the articles arrive with their text.
    QCoro::Task<QList<ArticleModel>> fetching
        = service->fetchArticles(take, ArticleListQuery {.skip = skip, .includeContent = true, .type = type});
    co_return co_await std::move(fetching);
}

QCoro::Task<> prefetchWith(std::shared_ptr<ArticleService> service, int detailLimit, QList<ArticleModel> seed, int pool)
{
    // The number the prefetch yields is dropped; the caller learns only that it has ended.
    QCoro::Task<int> prefetching = service->prefetchNewArticlesInBackground(detailLimit, std::move(seed), pool);
    co_await std::move(prefetching);
}

QCoro::Task<std::optional<QString>> readStoredToken()
{
    // Goes straight to the token store without the user service, and passes on a missing token as
    // an empty optional.
    QCoro::Task<TokenStore *> opening = TokenStore::getInstance();
    TokenStore *store = co_await std::move(opening);
    QCoro::Task<std::optional<QString>> reading = store->readToken();
    std::optional<QString> token = co_await std::move(reading);
    co_return token;
}

QCoro::Task<> clearStoredSignIn()
{
    QCoro::Task<TokenStore *> opening = TokenStore::getInstance();
    TokenStore *store = co_await std::move(opening);
    // The deletions run one after the other: the refresh token is touched only once the access
    // token's deletion has finished, and an exception from the first ends the coroutine before the
    // second starts.
    QCoro::Task<> access = store->deleteToken();
    co_await std::move(access);
    QCoro::Task<> refresh = store->deleteRefreshToken();
    co_await std::move(refresh);
}

QCoro::Task<std::optional<QString>> uploadKeeping(
    std::shared_ptr<ImageUploadService> uploads, QByteArray bytes, QString fileName, QString token)
{
    // The frame's copy of the client pointer keeps the client in existence until the upload
    // answers, even when the editor has already dropped its closures.
    QCoro::Task<std::optional<QString>> uploading = uploads->uploadImage(std::move(bytes), std::move(fileName), token);
    std::optional<QString> url = co_await std::move(uploading);
    co_return url;
}

QCoro::Task<QByteArray> readWholeFile(QString path)
{
    // The work gets its own copy of the path, so it does not depend on this coroutine's parameter.
    auto reading = threadHandOff::run([path] {
        QFile file(path);
        // A file that cannot be opened yields an empty array, the same result as an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    });
    const QByteArray bytes = co_await std::move(reading);
    co_return bytes;
}

// The signed-in user's token for uploads, trimmed; none when blank.
QCoro::Task<std::optional<QString>> uploadTokenOf(UserService *users)
{
    QCoro::Task<std::optional<QString>> asking = users->getAuthToken();
    const std::optional<QString> token = co_await std::move(asking);
    // For example, " abc " is returned as "abc", while "   " and a missing token both end here
    // with none.
    if (!token || token->trimmed().isEmpty())
        co_return std::nullopt;
    co_return token->trimmed();
}

} // namespace

namespace articlePages {

ArticleReaderState::Sources articleReaderSources(AppServices &owner)
{
    // Both pointers are borrowed, so the owner has to outlive the state that reads through them.
    return ArticleReaderState::Sources::over(borrowed(owner.articles()), borrowed(owner.users()));
}

ArticleReaderSinks articleReaderSinks(AppServices &owner)
{
    // The sinks find their services in two ways. Offline progress and recommendation events use
    // the owner passed in, while the journey and daily goal sinks look up AppServices::current()
    // at the moment of the call. If the given owner is not the current one, the two groups
    // therefore write to different owners.
    ArticleService *articles = &owner.articles();
    AppServices *services = &owner;
    ArticleReaderSinks sinks;
    sinks.updateOfflineReadProgress = [articles](QString articleId, int percent) {
        return articles->updateOfflineReadProgress(std::move(articleId), percent);
    };
    sinks.markArticleRead = [](QString articleId, QString title, ordered_json metadata) {
        return AppServices::current().journey().markArticleRead(std::move(articleId), title, std::move(metadata));
    };
    sinks.recordSessionProgress = [](QString contentId, QString contentType, qint64 seconds, QDateTime startedAt) {
        return AppServices::current().dailyGoals().recordSessionProgress(
            std::move(contentId), std::move(contentType), seconds, std::move(startedAt));
    };
    sinks.recordLocalAction
        = [](QString action, QString articleId, QString title, ordered_json metadata, QString reason) {
              return AppServices::current().journey().recordLocalAction(
                  std::move(action), std::move(articleId), title, std::move(metadata), reason);
          };
    // This closure returns nothing, so the reader gets no task to wait for and no result to check.
    sinks.recordInterest = [](const ArticleModel &article, int weight) {
        HomeInterestService::instance().recordArticle(article, weight);
    };
    sinks.trackEvent = [services](QString contentId, QString contentType, QString eventType, ordered_json metadata,
                           QString source, RecommendationEventValues values) {
        return services->recommendations().trackEvent(std::move(contentId), std::move(contentType),
            std::move(eventType), std::move(metadata), std::move(source), std::move(values));
    };
    sinks.setLikedLocal = [](QString articleId, QString title, bool value, ordered_json metadata) {
        return AppServices::current().journey().setArticleLikedLocal(
            std::move(articleId), title, value, std::move(metadata));
    };
    sinks.setSavedLocal = [](QString articleId, QString title, bool value, ordered_json metadata) {
        return AppServices::current().journey().setArticleSavedLocal(
            std::move(articleId), title, value, std::move(metadata));
    };
    // The toggles carry only the id and the value, whereas the two local setters above also take
    // the title and metadata.
    sinks.toggleLike = [](QString articleId, bool value) {
        return AppServices::current().journey().toggleArticleLike(std::move(articleId), value);
    };
    sinks.toggleSave = [](QString articleId, bool value) {
        return AppServices::current().journey().toggleArticleSave(std::move(articleId), value);
    };
    return sinks;
}

ArticleBookLinks::Sources bookLinkSources(AppServices &owner)
{
    std::shared_ptr<BookService> books = borrowed(owner.books());
    ArticleBookLinks::Sources sources;
    // Inactive books are requested too, so an article's book link can be matched against them as
    // well as the active ones.
    sources.libraryBooks = [] { return BookLocalDb::instance().getBooks(BookQuery {.includeInactive = true}); };
    // Each closure holds its own copy of the borrowed pointer and passes it to a coroutine, which
    // keeps it while the answer is awaited.
    sources.cachedBooks = [books] { return cachedBooksOf(books); };
    sources.serverBooks = [books] { return serverBooksOf(books); };
    sources.libraryBook = [](QString id) { return BookLocalDb::instance().getBookById(std::move(id)); };
    return sources;
}

RelatedArticles::Sources relatedArticleSources(AppServices &owner)
{
    std::shared_ptr<ArticleService> articles = borrowed(owner.articles());
    AppServices *services = &owner;
    RelatedArticles::Sources sources;
    // The recommendations are reached through the owner on each call, so the owner must outlive
    // these sources.
    sources.nextToRead
        = [services](QString articleId) { return services->recommendations().fetchNextToReadArticles(articleId); };
    sources.articles = [articles](int take) { return relatedListOf(articles, take); };
    sources.loadInterests = [] { return HomeInterestService::instance().ensureLoaded(); };
    sources.homePreview = [] { return OfflineSnapshotService::instance().readHomePreview(); };
    // Asks the same interest service that loadInterests prepares, so that load should have
    // finished before the candidates are passed here.
    sources.preferredIds = [](const QList<ArticleModel> &candidates) {
        return HomeInterestService::instance().localRecommendedArticleIds(candidates);
    };
    return sources;
}

ArticleBookCardOpener::Openers bookCardOpeners(Clock &clock)
{
    // The openers capture the clock's address by value, so the clock has to outlive the links that
    // hold them.
    Clock *shared = &clock;
    ArticleBookCardOpener::Openers openers;
    openers.openReader = [shared](QWidget *context, BookModel book) {
        // The book is moved into the inner closure, which may run after this one has returned.
        // Inside it the capture is const, so openBookReader receives a copy.
        return Destinations::openFrom(context, *shared,
            [book = std::move(book)](Destinations &destinations) { return destinations.openBookReader(book); });
    };
    openers.openDownload = [shared](QWidget *context, BookModel book) {
        return Destinations::openFrom(context, *shared,
            [book = std::move(book)](Destinations &destinations) { return destinations.openBookDownload(book); });
    };
    openers.showMessage = [](QWidget *context, QString message) {
        // The duration is the card opener's own constant, so the time this message stays up is
        // changed there.
        showInfoSnackBar(context, message, std::nullopt, ArticleBookCardOpener::kNotFoundDuration);
    };
    return openers;
}

ArticleReaderLinks::Parts readerLinkParts(AppServices &owner, Clock &clock)
{
    AppServices *services = &owner;
    ArticleReaderLinks::Parts parts;
    parts.books = bookLinkSources(owner);
    parts.related = relatedArticleSources(owner);
    parts.openers = bookCardOpeners(clock);
    // The report is started and not awaited, so opening an article does not wait for it; the
    // global handler guards the task.
    parts.trackOpen = [services](const ArticleModel &article, const QString &source) {
        GlobalErrorHandler::startGuarded(services->recommendations().trackArticleOpen(article, source));
    };
    return parts;
}

ArticleEditorState::Services articleEditorServices(AppServices &owner)
{
    AppServices *services = &owner;
    // The editor's own upload client over the program's chain (restriction codes and revoked sessions act), closed
    // when the editor goes.
    auto uploads = std::shared_ptr<ImageUploadService>(UploadClients::make().imageUploads());
    ArticleEditorState::Services editor;
    // The editor gets two routes to a token: this one goes through the user service, the next
    // reads the store directly.
    editor.getAuthToken = [services] { return services->users().getAuthToken(); };
    editor.readStoredToken = [] { return readStoredToken(); };
    editor.clearStoredSignIn = [] { return clearStoredSignIn(); };
    editor.createArticle = [services](QString title, QString contentJson, QString thumbnailUrl, QString token) {
        return services->articles().createArticle(
            std::move(title), std::move(contentJson), std::move(thumbnailUrl), std::move(token));
    };
    // The client is captured as a shared pointer and handed on to uploadKeeping, so each upload in
    // progress holds a share of its own.
    editor.uploadImage = [uploads](QByteArray bytes, QString fileName, QString token) {
        return uploadKeeping(uploads, std::move(bytes), std::move(fileName), std::move(token));
    };
    editor.getBooks = [services] { return services->books().getBooks(); };
    editor.getStoredBook = [](QString bookId) { return BookLocalDb::instance().getBookById(std::move(bookId)); };
    editor.checkBookDownloaded
        = [services](QString bookId) { return services->books().checkBookDownloaded(std::move(bookId)); };
    editor.readFile = [](QString path) { return readWholeFile(std::move(path)); };
    // Read once while the services are put together, so an editor already open keeps the address
    // it started with.
    editor.primaryBaseUrl = ApiConfig::instance().primaryBaseUrl();
    // Closing the client and freeing it are separate: this call closes it, and the object goes
    // when the last closure or waiting upload lets go of its share.
    editor.dispose = [uploads] { uploads->dispose(); };
    return editor;
}

SpecialArticlesState::Sources specialArticlesSources(AppServices &owner)
{
    std::shared_ptr<ArticleService> articles = borrowed(owner.articles());
    SpecialArticlesState::Sources sources;
    sources.fetchArticles
        = [articles](int take, int skip, QString type) { return familyPageOf(articles, take, skip, std::move(type)); };
    // The snapshot and interest sources use process-wide instances, so they need nothing from the
    // owner; only the fetch and the prefetch depend on its article service.
    sources.readHomePreview = [] { return OfflineSnapshotService::instance().readHomePreview(); };
    sources.readHomeSnapshot = [] { return OfflineSnapshotService::instance().readHomeSnapshot(); };
    sources.ensureInterestLoaded = [] { return HomeInterestService::instance().ensureLoaded(); };
    sources.localRecommendedArticleIds = [](const QList<ArticleModel> &list) {
        return HomeInterestService::instance().localRecommendedArticleIds(list);
    };
    sources.prefetch = [articles](int detailLimit, QList<ArticleModel> seed, int pool) {
        return prefetchWith(articles, detailLimit, std::move(seed), pool);
    };
    // The article service is borrowed, so a closing list has nothing to release. An empty function
    // is set so that calling dispose remains valid.
    sources.dispose = [] {};
    return sources;
}

ArticleReaderScreen *makeArticleReader(AppServices &owner, Clock &clock, ArticleReaderState::Opening opening,
    ArticleReaderLinks::OpenArticle openRelated, ArticleReaderScreen::AuthorOpener openAuthor)
{
    // No parent is given here, so the caller has to place the page in a window or delete it.
    auto *page = new ArticleReaderScreen(clock, articleReaderSources(owner), std::move(opening));
    // The links take the page's address and are then handed to the page, so they cannot be made
    // before it and they end with it.
    page->setLinks(std::make_unique<ArticleReaderLinks>(page, std::move(openRelated), readerLinkParts(owner, clock)));
    page->setAuthorOpener(std::move(openAuthor));
    // The bar's actions, progress and position, over the desktop's clipboard and file opener; owned by the page.
    ArticleReaderProgressFeature::Platform platform;
    // Only the sinks are set; the other fields of the platform keep their defaults.
    platform.sinks = articleReaderSinks(owner);
    new ArticleReaderProgressFeature(clock, *page, std::move(platform));
    // The page stores the dialog closure, which refers back to the page. The guarded pointer
    // becomes null when the page is destroyed, so a late call passes a null context instead of a
    // dangling one.
    QPointer<ArticleReaderScreen> dialogContext = page;
    UserService *users = &owner.users();
    // The opener is made once with the page, but the options are new for each opening. The token
    // is fetched when the resolver is called, so a sign-in made after the page was opened still
    // counts.
    page->setMediaDialog([dialogContext, open = mediaInsertPages::desktopMediaInsert(clock), users] {
        MediaInsertOptions options;
        options.tokenResolver = [users] { return uploadTokenOf(users); };
        return open(dialogContext, std::move(options));
    });
    return page;
}

ArticleEditorScreen *makeArticleEditor(AppServices &owner, Clock &clock)
{
    // Each editor is given its own set of services, upload client included, so disposing of one
    // editor's client leaves the others' uploads alone.
    return new ArticleEditorScreen(clock, articleEditorServices(owner));
}

SpecialArticlesScreen *makeSpecialArticles(AppServices &owner, QList<ArticleModel> initialArticles, QString family,
    SpecialArticlesScreen::ArticleOpener openArticle)
{
    // The list comes before the family here, the reverse of the order in openSpecialArticles, so
    // take care when passing arguments from one to the other.
    return new SpecialArticlesScreen(
        specialArticlesSources(owner), std::move(initialArticles), std::move(family), std::move(openArticle));
}

} // namespace articlePages
