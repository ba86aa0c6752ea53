#pragma once

#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"
#include "app/platform/files/asset_bundle.h"
#include "app/utils/json/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Chooses the books a snapshot keeps for its preview: only books whose cover is on the device or among the bundled
// pictures, one per identifier, at most kMaxPreviewBooks. Remembers which bundled pictures exist. UI thread only.
class PreviewBookSelection {
public:
    static constexpr int kMaxPreviewBooks = 60;
    static inline const QString kBookImagesFolder = QStringLiteral("assets/offline/images/books/");

    explicit PreviewBookSelection(AssetBundle assets);

    // The given books in the home discovery's preview order, each completed from its stored copy when it lacks an
    // offline cover, then the stored books, while there is room.
    QCoro::Task<QList<BookModel>> prepareBooksForPreview(
        QList<BookCategory> categories, ordered_json rawBooks, QList<BookModel> givenBooks);
    // The book with a bundled cover as its addresses, or as it is with a local cover; none without either or with
    // an identifier that cannot name a book folder.
    std::optional<BookModel> normalizeBookForReadyPreview(const BookModel &book);

private:
    friend struct OfflineSnapshotServiceTesting;

    bool assetExists(const QString &assetPath);

    AssetBundle m_assets;
    QHash<QString, bool> m_assetExistsCache;
};
