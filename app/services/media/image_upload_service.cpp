/*
 * Posts one picture as a multipart form with a bearer token and reads from the JSON answer where
 * it was stored. Token and client are checked before anything is sent; then the status decides
 * between a sign-in error, a general error and reading the body. After dispose() a new upload
 * fails at the client check.
 */
#include "app/services/media/image_upload_service.h"

#include "app/config/api_config.h"
#include "app/config/installed_sanitizers.h"
#include "app/platform/http/multipart_body.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/media/media_upload_texts.h"
#include "app/utils/errors/diagnostic_sanitizer.h"
#include "app/utils/json/json.h"

#include <QDebug>

ImageUploadService::ImageUploadService(std::shared_ptr<HttpClient> client, const ApiConfig &api)
    : m_client(std::move(client))
    , m_api(api)
{
}

void ImageUploadService::dispose()
{
    m_client.reset();
}

QCoro::Task<std::optional<QString>> ImageUploadService::uploadImage(
    QByteArray bytes, std::optional<QString> fileName, QString token)
{
    const QString trimmedToken = token.trimmed();
    if (trimmedToken.isEmpty())
        throw AuthRequiredException(MediaUploadTexts::authorizationRequired);
    // A local copy keeps the client alive when dispose() resets the member while the request is
    // under way.
    const std::shared_ptr<HttpClient> client = m_client;
    if (!client)
        throw UserError(MediaUploadTexts::imageUploadFailed + u"closed"_s);
    MultipartBody form;
    form.addFile(u"file"_s, fileName.value_or(u"thumbnail.jpg"_s), bytes);
    HttpRequest request("POST", QUrl(m_api.apiUrl(kPath)));
    request.setMultipart(form);
    request.headers.set("Authorization", "Bearer " + trimmedToken.toUtf8());
    const HttpResponse reply = co_await client->send(std::move(request));
    if (reply.status == 401 || reply.status == 403)
        throw AuthRequiredException(MediaUploadTexts::authorizationRequired);
    // Only 200 counts as success; a 201 or 204 also ends here. The log and the user's message each
    // get their own sanitised form of the body.
    if (reply.status != 200) {
        const QString body = QString::fromUtf8(reply.body);
        qWarning().noquote() << "Image upload answered" << reply.status << sanitizeDiagnosticText(body);
        throw UserError(MediaUploadTexts::imageUploadFailed + QString::number(reply.status) + u' '
            + sanitizeUserVisibleError(body.trimmed(), {}));
    }
    const std::optional<ordered_json> root = json::parse(std::string_view(reply.body.constData(), reply.body.size()));
    if (!root)
        throw UserError(MediaUploadTexts::unreadableAnswer);
    // Valid JSON of another shape, such as a list, is no error: the picture was accepted but its
    // place is unknown.
    if (!root->is_object())
        co_return std::nullopt;
    // The order is the preference, and a null counts as missing: with "filePath" null and
    // "imageUrl" set, the latter is returned.
    for (const char *key : {"filePath", "imageUrl", "fileName"}) {
        const auto found = root->find(key);
        if (found == root->end() || found->is_null())
            continue;
        co_return json::toString(*found);
    }
    co_return std::nullopt;
}
