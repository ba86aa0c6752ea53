/*
 * Builds the address for model requests from the host and port of the configured base, after
 * checking that base. A path in the base is dropped, and the requested path is appended directly,
 * so it must bring its own leading slash.
 */
#include "app/services/speech_models/encrypted_model_access.h"

#include "app/config/api_settings.h"
#include "app/utils/errors/format_error.h"

QUrl EncryptedModelAccess::primaryEndpoint(QStringView path)
{
    return primaryEndpoint(ApiSettings::current().primaryBaseUrl, path);
}

QUrl EncryptedModelAccess::primaryEndpoint(const QString &primaryBaseUrl, QStringView path)
{
    const QUrl base(primaryBaseUrl, QUrl::StrictMode);
    if (!base.isValid() || base.scheme() != u"https" || base.host().isEmpty() || !base.userInfo().isEmpty())
        throw FormatError("Models require the primary HTTPS server");
    QString host = base.host(QUrl::FullyEncoded);
    if (host.contains(u':'))
        host = u'[' + host + u']'; // an IPv6 literal keeps its brackets
    QString origin = QStringLiteral("https://") + host;
    // port() is -1 when the base names none; 8443 is kept.
    if (base.port() != -1 && base.port() != 443)
        origin += u':' + QString::number(base.port());
    return QUrl(origin + path.toString());
}
