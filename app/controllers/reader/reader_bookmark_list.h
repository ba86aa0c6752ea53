#pragma once

#include "app/models/progress/bookmark_model.h"
#include "app/models/segments/segment_model.h"

#include <QList>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class BookBookmarks;
class KvStore;
class ReadingPlaceController;
class ReadingPlaceServices;
struct ReaderPanels;

// The reader's bookmarks of one book: the list read from the reader's store, where a new one points (the first
// segment of the page in page mode, the scroll offset otherwise), opening one, the bookmark dialog's new list,
// and the ribbon of a bookmarked page.
class ReaderBookmarkList {
public:
    struct Dependencies {
        std::shared_ptr<KvStore> store;
        std::shared_ptr<ReadingPlaceServices> services;
        ReadingPlaceController &place;
        ReaderPanels &panels;
        std::function<const QList<Segment> &()> segments;
        // False once the reader went; disposed: it is closing.
        std::shared_ptr<bool> alive;
        std::function<bool()> disposed;
        // The screen shows the state again: always, or (changed) unless disposed.
        std::function<void()> show;
        std::function<void()> changed;
        // Opens the bookmark dialog at a position; false where the screen has none.
        std::function<bool(double position, std::function<void(QList<BookmarkModel>)> saved)> showDialog;
    };

    explicit ReaderBookmarkList(Dependencies dependencies);
    ~ReaderBookmarkList();

    QCoro::Task<> load();
    const QList<BookmarkModel> &bookmarks() const { return m_bookmarks; }
    // Opens a bookmark by its scroll position; false (the panel stays open) when nothing could move.
    bool open(const BookmarkModel &bookmark);
    // The top bar's "add bookmark": the dialog at the place being read.
    void add();
    double position() const;
    // The dialog's list after a save; a longer list records the interest and the save event.
    void onSaved(QList<BookmarkModel> bookmarks);
    bool isPageBookmarked(int pageIndex, int pageCount) const;

private:
    Dependencies m_deps;
    std::unique_ptr<BookBookmarks> m_store;
    QList<BookmarkModel> m_bookmarks;
};
