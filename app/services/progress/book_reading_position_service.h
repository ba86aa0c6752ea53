#pragma once

#include "app/models/progress/book_page_position.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class KvStore;

// Stores, loads and resolves the page-mode reading position of a book. The reader calls the save inside its own
// "book:" write of the position queue; store failures reach the caller.
class BookReadingPositionService {
public:
    static constexpr qint64 kMaxPosition = 1073741824; // 2^30: every stored and loaded value is clamped to it
    static inline const QString kPageKeyPrefix = QStringLiteral("book_page_position_");
    static inline const QString kSegmentKeyPrefix = QStringLiteral("book_page_segment_");

    // store may be null: the process's store is used.
    explicit BookReadingPositionService(std::shared_ptr<KvStore> store = nullptr);

    // Writes the page and, when one is given, the segment position; without one the stored segment stays.
    QCoro::Task<> savePagePosition(QString bookId, qint64 page, std::optional<qint64> segmentPosition);
    // None when neither value is stored; a segment position stored alone gives page 0.
    QCoro::Task<std::optional<BookPagePosition>> loadPagePosition(QString bookId);

    // The page to open in `pages` (each page the segment positions it shows, in reading order): the first page
    // that shows the segment position, else the saved page clamped to the pages; 0 when there are none.
    static int resolvePageIndex(int savedPage, const QList<QList<int>> &pages, std::optional<int> segmentPosition);

private:
    std::shared_ptr<KvStore> m_store;
};
