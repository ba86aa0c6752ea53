#pragma once

#include "app/platform/http/http_client.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ApiConfig;

// Uploads one picture to the back end's image store and answers where it was stored. The owner hands it the
// client chain to the back end and disposes of it when its screen closes.
class ImageUploadService {
public:
    static inline const QString kPath = QStringLiteral("/api/Uploads/image");

    ImageUploadService(std::shared_ptr<HttpClient> client, const ApiConfig &api);

    // Closes the client: later uploads fail.
    void dispose();

    // The stored picture's path or address ("filePath", else "imageUrl", else "fileName" of the answer), or none.
    // Throws AuthRequiredException for a blank token and for 401 or 403, and UserError for other statuses
    // (any server text in it sanitised) and for a 200 answer that is not JSON.
    QCoro::Task<std::optional<QString>> uploadImage(QByteArray bytes, std::optional<QString> fileName, QString token);

private:
    std::shared_ptr<HttpClient> m_client;
    const ApiConfig &m_api;
};
