/*
 * Saves a book's page and optional segment position under two keys and turns them back into a page
 * index. Loading clamps again, so a stored value outside the range is brought back into it.
 * resolvePageIndex prefers the segment, which still finds its page when the book is divided into
 * pages differently.
 */
#include "app/services/progress/book_reading_position_service.h"

#include "app/services/progress/progress_prefs.h"

#include <algorithm>

namespace {

int clampPosition(qint64 value)
{
    // Clamping in 64 bits before the cast keeps the result within int: -3 becomes 0 and 5000000000
    // becomes 1073741824.
    return int(std::clamp<qint64>(value, 0, BookReadingPositionService::kMaxPosition));
}

} // namespace

BookReadingPositionService::BookReadingPositionService(std::shared_ptr<KvStore> store)
    : m_store(std::move(store))
{
}

QCoro::Task<> BookReadingPositionService::savePagePosition(
    QString bookId, qint64 page, std::optional<qint64> segmentPosition)
{
    PrefsStore prefs = co_await progressPrefs::open(m_store);
    const QString pageKey = kPageKeyPrefix + bookId;
    // The page goes first: if the store refuses it, the throw leaves the stored segment untouched.
    progressPrefs::requireWritten(co_await prefs.setInt(pageKey, clampPosition(page)), pageKey);
    if (!segmentPosition)
        co_return;
    const QString segmentKey = kSegmentKeyPrefix + bookId;
    progressPrefs::requireWritten(co_await prefs.setInt(segmentKey, clampPosition(*segmentPosition)), segmentKey);
}

QCoro::Task<std::optional<BookPagePosition>> BookReadingPositionService::loadPagePosition(QString bookId)
{
    const PrefsStore prefs = co_await progressPrefs::open(m_store);
    const std::optional<qint64> page = prefs.getInt(kPageKeyPrefix + bookId);
    const std::optional<qint64> segment = prefs.getInt(kSegmentKeyPrefix + bookId);
    if (!page && !segment)
        co_return std::nullopt;
    BookPagePosition position {.page = clampPosition(page.value_or(0))};
    if (segment)
        position.segmentPosition = clampPosition(*segment);
    co_return position;
}

int BookReadingPositionService::resolvePageIndex(
    int savedPage, const QList<QList<int>> &pages, std::optional<int> segmentPosition)
{
    if (pages.isEmpty())
        return 0;
    if (segmentPosition) {
        for (qsizetype index = 0; index < pages.size(); ++index) {
            if (pages[index].contains(*segmentPosition))
                return int(index);
        }
    }
    // With 10 pages, a saved page of 25 gives 9.
    return std::clamp(savedPage, 0, int(pages.size()) - 1);
}
