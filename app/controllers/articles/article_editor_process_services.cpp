/*
 * Connects the article editor to the running program by filling its Services with functions over
 * the account, article, book and token singletons. Most entries only forward their arguments;
 * reading a file, uploading and the token work go through small coroutines that take their
 * arguments by value. The upload client is the one object made here, and the upload and dispose
 * functions share it. Calling dispose closes that client, so it belongs at the end of the editor's
 * life.
 */
#include "app/config/api_config.h"
#include "app/controllers/articles/article_editor_state.h"
#include "app/services/account/user_service.h"
#include "app/services/articles/article_service.h"
#include "app/services/books/book_local_db.h"
#include "app/services/books/book_service.h"
#include "app/services/media/image_upload_service.h"
#include "app/services/media/upload_clients.h"
#include "app/storage/token_store.h"
#include "engine/thread_hand_off.h"

#include <QFile>

namespace {

// Each call keeps what it needs for as long as it waits, so it may outlive the editor that started it.

QCoro::Task<std::optional<QString>> readProcessToken()
{
    QCoro::Task<TokenStore *> opening = TokenStore::getInstance();
    TokenStore *store = co_await std::move(opening);
    QCoro::Task<std::optional<QString>> reading = store->readToken();
    std::optional<QString> token = co_await std::move(reading);
    co_return token;
}

// The two tokens are deleted one after the other, the access token first. If that deletion throws,
// the refresh token is not touched.
QCoro::Task<> clearProcessSignIn()
{
    QCoro::Task<TokenStore *> opening = TokenStore::getInstance();
    TokenStore *store = co_await std::move(opening);
    QCoro::Task<> access = store->deleteToken();
    co_await std::move(access);
    QCoro::Task<> refresh = store->deleteRefreshToken();
    co_await std::move(refresh);
}

// The shared pointer is a by-value parameter and so lives in the coroutine's frame. The client
// therefore exists until the upload ends, even when the Services that started it are already
// destroyed.
QCoro::Task<std::optional<QString>> uploadKeeping(
    std::shared_ptr<ImageUploadService> uploads, QByteArray bytes, QString fileName, QString token)
{
    QCoro::Task<std::optional<QString>> uploading = uploads->uploadImage(std::move(bytes), std::move(fileName), token);
    std::optional<QString> url = co_await std::move(uploading);
    co_return url;
}

// A file that cannot be opened and an empty file both give empty bytes; pickThumbnail reports
// either as unreadable. The path is copied into the function, which then depends on nothing of the
// caller.
QCoro::Task<QByteArray> readWholeFile(QString path)
{
    auto reading = threadHandOff::run([path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    });
    const QByteArray bytes = co_await std::move(reading);
    co_return bytes;
}

} // namespace

ArticleEditorState::Services ArticleEditorState::Services::process()
{
    const ApiConfig &api = ApiConfig::instance();
    // The editor's own upload client over the program's chain (restriction codes and revoked sessions act), closed
    // when the editor goes.
    auto uploads = std::shared_ptr<ImageUploadService>(UploadClients::make().imageUploads());
    Services services;
    services.getAuthToken = [] { return UserService::instance().getAuthToken(); };
    services.readStoredToken = [] { return readProcessToken(); };
    services.clearStoredSignIn = [] { return clearProcessSignIn(); };
    services.createArticle = [](QString title, QString contentJson, QString thumbnailUrl, QString token) {
        return ArticleService::instance().createArticle(
            std::move(title), std::move(contentJson), std::move(thumbnailUrl), std::move(token));
    };
    services.uploadImage = [uploads](QByteArray bytes, QString fileName, QString token) {
        return uploadKeeping(uploads, std::move(bytes), std::move(fileName), std::move(token));
    };
    services.getBooks = [] { return BookService::instance().getBooks(); };
    services.getStoredBook = [](QString bookId) { return BookLocalDb::instance().getBookById(std::move(bookId)); };
    services.checkBookDownloaded
        = [](QString bookId) { return BookService::instance().checkBookDownloaded(std::move(bookId)); };
    services.readFile = [](QString path) { return readWholeFile(std::move(path)); };
    // The address is read once here, so an open editor keeps the value it started with.
    services.primaryBaseUrl = api.primaryBaseUrl();
    // This copy of the pointer refers to the same client as the one in uploadImage, so closing it
    // here affects uploads started there.
    services.dispose = [uploads] { uploads->dispose(); };
    return services;
}
