/*
 * Builds the book reader in two steps: a coroutine gathers the dependencies, waiting for the store
 * and the stored user, and a plain function then makes the screen from them. Most dependencies are
 * closures, so narration, read-aloud and picture files are made for a book when the reader asks
 * for them. The closures keep bare pointers to the owner's services and to the clock, which
 * therefore have to outlive the reader. The editing controller, its exports and the upload service
 * are held through shared pointers instead.
 */
#include "app/shell/pages/reader_pages.h"

#include "app/config/api_config.h"
#include "app/controllers/book_editing/book_editing_controller.h"
#include "app/controllers/book_editing/book_export_controller.h"
#include "app/models/account/user_model.h"
#include "app/platform/files/asset_bundle.h"
#include "app/platform/files/qt_file_dialogs.h"
#include "app/screens/reader/word_viewer_editing.h"
#include "app/screens/reader/word_viewer_screen.h"
#include "app/services/account/user_service.h"
#include "app/services/books/book_content_upload_service.h"
#include "app/services/books/book_repository.h"
#include "app/services/books/book_service.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/downloads/image_downloader.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/read_aloud/word_listener.h"
#include "app/services/read_aloud/word_listener_downloads.h"
#include "app/services/read_aloud/zelmora_tts_book_reader.h"
#include "app/services/read_aloud/zelmora_tts_runtime.h"
#include "app/services/read_aloud/zelmora_tts_voice_preferences.h"
#include "app/services/reader/process_reading_place_services.h"
#include "app/services/reader/tts_book_reader_read_aloud.h"
#include "app/services/reader/word_listener_narration.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/server_access/account_security_client.h"
#include "app/shell/app_services.h"
#include "app/shell/pages/media_insert_pages.h"
#include "app/storage/kv_store_factory.h"
#include "app/storage/storage_paths.h"

namespace {

// Turns a refresh that yields an optional string into a plain task, the form readAloudOf hands to
// startGuarded. The string is dropped here.
QCoro::Task<> refreshPopularVoices()
{
    QCoro::Task<std::optional<QString>> refreshing = AppServices::current().ttsVoices().refreshPopular();
    co_await std::move(refreshing);
}

// Each call makes a new listener, so two narrations of the same book do not share one.
std::unique_ptr<ReaderNarration> narrationOf(Clock &clock, QString bookId)
{
    return std::make_unique<WordListenerNarration>(
        std::make_shared<WordListener>(bookId, processWordListenerDependencies(clock)));
}

std::unique_ptr<ReaderReadAloud> readAloudOf(Clock &clock, QString bookId)
{
    // The voice chosen in this book is remembered under its identifier.
    auto reader = std::make_shared<ZelmoraTtsBookReader>(
        ZelmoraTtsBookReader::Options {.voiceMemoryKey = bookId}, ZelmoraTtsBookReader::Dependencies::process(clock));
    // Started and not awaited: the engine is returned without waiting for the popular voices to
    // arrive.
    GlobalErrorHandler::startGuarded(refreshPopularVoices());
    return std::make_unique<TtsBookReaderReadAloud>(std::move(reader));
}

// The pointer is a parameter, so the coroutine's frame has its own copy and does not depend on the
// lambda that made the call. The service itself is not owned and must live until the token has
// been read.
QCoro::Task<std::optional<QString>> accessTokenOf(UserService *users)
{
    QCoro::Task<std::optional<QString>> asking = users->getAuthToken();
    const std::optional<QString> token = co_await std::move(asking);
    co_return token;
}

// Holds the service for the whole upload, which may outlive the reader.
QCoro::Task<> uploadWith(std::shared_ptr<BookContentUploadService> service, QString bookId, QStringList images,
    QString fileName, QByteArray bytes)
{
    QCoro::Task<> uploading
        = service->uploadBookContent(std::move(bookId), std::move(images), std::move(fileName), std::move(bytes));
    // Awaiting here, rather than returning the service's task, keeps this frame and the shared
    // pointer in it alive until the upload ends.
    co_await std::move(uploading);
}

// The editing tools and the administrators' exports; the reader hands them its book when its screen is built.
QCoro::Task<std::shared_ptr<BookEditingController>> bookEditingFor(
    Clock &clock, UserService *users, std::shared_ptr<KvStore> store)
{
    // Made at the first call and kept for the rest of the process, so later editing controllers
    // work with the same export service and dialogs, and none of them has to own these.
    static BookPdfExportService pdf(AssetBundle::root().rootDir());
    static QtFileDialogs fileDialogs;
    // The user is read once. The exports and the editing controller get this result, while the
    // access token is asked for again at each call of its closure.
    QCoro::Task<std::optional<UserModel>> loading = users->loadLocalUserData();
    std::optional<UserModel> user = co_await std::move(loading);
    QCoro::Task<std::optional<QString>> locating = getSupportPathOrNull();
    const QString support = (co_await std::move(locating)).value_or(QString());
    // An empty support folder must give an empty cache folder too, since appending to it would
    // name "/image_cache" at the file system's root. With a support folder "/data/app" the exports
    // get "/data/app/image_cache" and "/data/app". `user` is not moved here because the editing
    // controller below still takes it.
    auto exports = std::make_shared<BookExportController>(
        BookExportController::Dependencies {clock, pdf, GalleryExportService::instance(), fileDialogs, user,
            support.isEmpty() ? QString() : support + QStringLiteral("/image_cache"), support});
    // Owned by the upload closure below and, while an upload runs, by that upload's frame as well.
    auto uploads = std::make_shared<BookContentUploadService>(
        BookContentUploadService::Context {AppServices::current().http(), ApiConfig::instance()});
    co_return std::make_shared<BookEditingController>(BookEditingController::Dependencies {
        .clock = clock,
        .fileDialogs = fileDialogs,
        .upload =
            [uploads](QString bookId, QStringList images, QString fileName, QByteArray bytes) {
                return uploadWith(uploads, std::move(bookId), std::move(images), std::move(fileName), std::move(bytes));
            },
        .store = std::move(store),
        .user = std::move(user),
        .accessToken = [users] { return accessTokenOf(users); },
        .exports = std::move(exports),
    });
}

} // namespace

namespace readerPages {

// Waits first for the store and then for the editing tools, which are built over it. `owner` and
// `clock` are references used after these waits, so both must still exist when the coroutine
// resumes, not only when it is called.
QCoro::Task<WordViewerState::Dependencies> wordViewerDependencies(AppServices &owner, Clock &clock)
{
    // The owner's book and user services; only the reader's own state is made here.
    AppServices *services = &owner;
    // The closures below capture these pointers by value, so they do not refer into this
    // coroutine's frame, which is gone once the dependencies have been returned.
    BookService *books = &owner.books();
    UserService *users = &owner.users();
    QCoro::Task<std::shared_ptr<KvStore>> opening = createStore();
    std::shared_ptr<KvStore> store = co_await std::move(opening);
    ReaderContentLoader::Dependencies content {
        .bookDirectory = [books](QString bookId) { return books->getBookDirectory(bookId); },
        .downloadBook =
            [books](BookModel book) {
                // The id is copied out first: the order in which call arguments are evaluated is
                // not fixed, and the same call moves `book` away.
                const QString bookId = book.id;
                return books->downloadBook(bookId, {}, std::move(book));
            },
        .updateDownloadStatus
        = [books](QString bookId, bool downloaded) { return books->updateDownloadStatus(bookId, downloaded); },
        .recordDownloaded =
            [services](QString bookId, QString path) {
                // The repository is looked up when a download is recorded, not when the closure is
                // made.
                return services->repository().updateBookLocalState(std::move(bookId), true, std::move(path));
            },
    };
    // One slot shared by two closures: loadOwnerId writes it after reading the stored user, and
    // currentOwnerId reads it without waiting. It is empty until the first load ends, keeps the
    // previous id while a later load runs, and becomes empty again when a load finds no user.
    auto currentOwner = std::make_shared<std::optional<QString>>();
    auto loadOwnerId = [users, currentOwner]() -> QCoro::Task<std::optional<QString>> {
        // Held in the frame: the lambda, and its captures, may be gone when the wait ends.
        UserService *const service = users;
        const std::shared_ptr<std::optional<QString>> owner = currentOwner;
        QCoro::Task<std::optional<UserModel>> loading = service->loadLocalUserData();
        const std::optional<UserModel> user = co_await std::move(loading);
        *owner = user ? user->id : std::nullopt;
        // A copy: co_return would move out of the shared value.
        const std::optional<QString> id = *owner;
        co_return id;
    };
    Clock *processClock = &clock;
    // The store is copied into this call and used again below, so the editing tools and the
    // reader's own state work over the same one.
    QCoro::Task<std::shared_ptr<BookEditingController>> makingEditing = bookEditingFor(clock, users, store);
    std::shared_ptr<BookEditingController> editing = co_await std::move(makingEditing);
    co_return WordViewerState::Dependencies {
        .clock = clock,
        .store = store,
        .services
        = std::make_shared<ProcessReadingPlaceServices>(ProcessReadingPlaceServices::Services {.books = *books,
            .repository = services->repository(),
            .goals = services->dailyGoals(),
            .journey = services->journey(),
            .continueReading = services->continueReading(),
            .reminders = services->readingReminders(),
            .interests = HomeInterestService::instance(),
            .recommendations = services->recommendations()}),
        .editing = editing,
        .content = std::move(content),
        .loadOwnerId = loadOwnerId,
        .currentOwnerId = [currentOwner] { return *currentOwner; },
        .typography =
            [] {
                // Constant: each call gives 18.0 and 1.6, whatever the book or the display
                // settings.
                return std::pair {18.0, 1.6};
            },
        .makeNarration = [processClock](QString bookId) { return narrationOf(*processClock, bookId); },
        .makeReadAloud = [processClock](QString bookId) { return readAloudOf(*processClock, bookId); },
        .onSessionRevoked =
            [](std::function<void()> listener) {
                // Adapts a listener without arguments to the revocation event, whose contents are
                // dropped. What listen() returns goes back to the caller of the closure.
                return AccountSecurityClient::sessionRevocations().listen(
                    [listener = std::move(listener)](const SessionRevocation &) { listener(); });
            },
        .makeImageFiles = [](QString bookId, QString bookDir) -> std::shared_ptr<BookImageFiles> {
            return std::make_shared<ImageDownloader>(bookId, bookDir, ImageDownloader::Dependencies::process());
        },
    };
}

WordViewerReadAloudEngines readAloudEngines(Clock &clock)
{
    Clock *processClock = &clock;
    return WordViewerReadAloudEngines {
        .ensureRuntime = [] { static_cast<void>(AppServices::current().ttsRuntime()); },
        .makeDemoReader
        = [processClock](QString voice, std::chrono::milliseconds pause) -> std::unique_ptr<ReaderReadAloud> {
            // Unlike readAloudOf, this sets a starting voice and a pause between segments instead
            // of a memory key, and it starts no refresh of the popular voices.
            auto reader = std::make_shared<ZelmoraTtsBookReader>(
                ZelmoraTtsBookReader::Options {.initialVoiceName = std::move(voice), .interSegmentPause = pause},
                ZelmoraTtsBookReader::Dependencies::process(*processClock));
            return std::make_unique<TtsBookReaderReadAloud>(std::move(reader));
        },
    };
}

WordViewerScreen *makeWordViewer(Clock &clock, BookModel book, WordViewerState::Dependencies dependencies)
{
    // No parent is given, so the caller has to put the screen into a widget tree or delete it.
    auto *screen = new WordViewerScreen(std::move(book), clock, std::move(dependencies), readAloudEngines(clock));
    // The opener is not among the dependencies, so it is set on the finished screen before the
    // caller receives it.
    screen->editing()->setMediaInsertOpener(mediaInsertPages::desktopMediaInsert(clock));
    return screen;
}

} // namespace readerPages
