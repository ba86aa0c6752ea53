/*
 * Declines each transfer, whatever the arguments, so nothing is written to destination.
 */
#include "app/services/speech_models/model_background_downloader.h"

bool ModelBackgroundDownloader::downloadToFile(
    const QUrl &, const QString &, const HttpHeaders &, const QString &, const QString &, qint64)
{
    return false;
}
