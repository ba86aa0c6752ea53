#pragma once

#include "app/models/progress/bookmark_model.h"
#include "app/widgets/reader/reader_floating_panel.h"

#include <QList>

// The bookmarks panel: "Бетбелгілер" and the book's bookmarks in stored order, each its title, its note in one
// line and a bookmark icon; "Бетбелгі жоқ" when there are none. It neither edits nor deletes bookmarks.
class ReaderBookmarksPanel : public ReaderFloatingPanel {
public:
    ReaderBookmarksPanel(
        std::function<void(const BookmarkModel &)> onOpen, std::function<void()> onClose, QWidget *parent = nullptr);

    void setBookmarks(const QList<BookmarkModel> &bookmarks);
    const QList<BookmarkModel> &bookmarks() const { return m_bookmarks; }

private:
    std::function<void(const BookmarkModel &)> m_onOpen;
    QList<BookmarkModel> m_bookmarks;
    bool m_built = false;
};
