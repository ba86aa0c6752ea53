/*
 * Builds one request from an edited book and lets the status of the reply alone decide whether it
 * was accepted. The pictures are read whole into memory, and nothing is sent until the last of
 * them has been read, so a local failure leaves the server's copy as it was. Refusals end in an
 * exception whose text is picked by status code.
 */
#include "app/services/books/book_content_upload_service.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/multipart_body.h"
#include "app/security/secure_app_uri.h"
#include "app/services/books/book_content_upload_exception.h"
#include "app/services/books/book_content_upload_texts.h"
#include "app/storage/token_store.h"
#include "app/utils/books/book_id.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

BookContentUploadService::BookContentUploadService(Context context)
    : m_context(context)
{
}

QCoro::Task<> BookContentUploadService::uploadBookContent(
    QString bookId, QStringList imageFiles, QString fileName, QByteArray segments)
{
    // The identifier becomes part of the endpoint's address, so it is checked before that address
    // is built.
    requireValidBookId(bookId);
    const ApiConfig &api = m_context.api;
    const QUrl url = secureAppUri(QUrl(api.apiUrl(ApiConfig::bookContentUploadEndpoint(bookId))), api);
    qDebug().noquote() << u"📤 上传书籍内容: "_s + url.toString();

    QCoro::Task<QString> reading = TokenStore::trimmedAccessToken(m_context.tokens);
    const QString token = co_await std::move(reading);
    // A missing token gives the same message as a 401 reply, without a request being made.
    if (token.isEmpty())
        throw BookContentUploadException(messageForStatus(401));

    MultipartBody multipart;
    multipart.addField(u"bookId"_s, bookId.toUtf8());
    multipart.addField(u"replace"_s, "true");
    multipart.addFile(u"segments"_s, fileName, segments);
    for (const QString &path : imageFiles) {
        const QFileInfo info(path);
        if (!info.isFile())
            continue; // removed since it was added: the rest still goes
        QFile file(path);
        QByteArray content;
        if (file.open(QIODevice::ReadOnly))
            content = file.readAll();
        // A picture that is there but cannot be read fails the upload: the server would replace the book's
        // content without it.
        if (file.error() != QFileDevice::NoError)
            throw BookContentUploadException(BookContentUploadTexts::couldNotSend);
        multipart.addFile(u"images"_s, info.fileName(), content);
    }

    HttpRequest request("POST", url);
    request.setMultipart(multipart);
    request.headers.set("Accept", "application/json");
    request.headers.set("Authorization", "Bearer " + token.toUtf8());
    // A 303 turns a POST into a GET that a page answers 200: followed, a refused upload would read as success.
    request.redirects = HttpRequest::Redirects::Return;
    QCoro::Task<HttpResponse> sending = m_context.client.send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    if (!response.isSuccess())
        throw BookContentUploadException(messageForStatus(response.status));
}

QString BookContentUploadService::messageForStatus(int status)
{
    // Redirects and server errors have no case of their own: a returned 303 or a 500 gives the
    // general message.
    switch (status) {
    case 400:
    case 422:
        return BookContentUploadTexts::checkContent;
    case 401:
        return BookContentUploadTexts::signInAgain;
    case 403:
        return BookContentUploadTexts::adminRequired;
    case 404:
        return BookContentUploadTexts::bookNotFound;
    case 413:
        return BookContentUploadTexts::tooLarge;
    case 429:
        return BookContentUploadTexts::tooManyRequests;
    default:
        return BookContentUploadTexts::couldNotSend;
    }
}
