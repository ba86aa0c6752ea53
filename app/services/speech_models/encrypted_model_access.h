#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

// Where model archives, catalogues and commands are fetched from: the primary API server only, over https, so
// that the credentials those requests carry go nowhere else.
class EncryptedModelAccess {
public:
    // "https://" + host (+ ":" + port when not 443) + path on the primary base; throws
    // FormatError("Models require the primary HTTPS server") when the base is not https with a host and without
    // credentials. The one-argument form takes the installed settings' base.
    static QUrl primaryEndpoint(QStringView path);
    static QUrl primaryEndpoint(const QString &primaryBaseUrl, QStringView path);
};
