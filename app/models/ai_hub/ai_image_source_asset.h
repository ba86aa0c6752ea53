#pragma once

#include <QByteArray>
#include <QString>

// One reference image ready for upload.
struct AiImageSourceAsset {
    QByteArray bytes;
    QString fileName;
    QString mediaType = QStringLiteral("image/jpeg");
};
