#pragma once

#include "app/models/media/uploaded_media_item.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// Opens media library items. The audio and video players are not part of the program yet, so every item, playable
// or not, gets the note that it is not available now.
class MediaCatalogNavigation {
public:
    static inline const QString kUnavailable = QStringLiteral("Бұл медиа қазір қолжетімсіз");

    static QCoro::Task<> openUpload(
        QWidget *context, UploadedMediaItem item, std::optional<QString> countryCode, QString label);
};
