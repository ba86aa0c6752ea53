#pragma once

#include "app/models/progress/bookmark_model.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class KvStore;
class PrefsStore;

// The stored bookmarks of one book as the bookmark dialog adds to them. The stored list is rewritten whole, so an
// addition waits until the list has been read, and elements that do not read as bookmarks are written back as
// they were stored: a save never loses an earlier bookmark. An addition the store refuses leaves the list again,
// so that trying once more does not store it twice. The operations may outlive the object. UI thread only.
class BookBookmarks {
public:
    // Hands over the store once it is ready (the process's store is chosen once, early in a run).
    using StoreSource = std::function<QCoro::Task<std::shared_ptr<KvStore>>()>;

    static inline const QString kKeyPrefix = QStringLiteral("bookmarks_");

    // A null source takes the process's store.
    BookBookmarks(QString bookId, StoreSource store);

    // Reads the stored list; calls while a read runs share it. A failed read is tried again by the next call.
    QCoro::Task<> load();
    bool isLoaded() const;
    // The elements that read as bookmarks, oldest first.
    QList<BookmarkModel> bookmarks() const;

    // Appends the bookmark once the list has been read and stores the whole list; answers the bookmarks as
    // stored. Throws when the store fails or refuses (StoreWriteError), with the bookmark removed again.
    QCoro::Task<QList<BookmarkModel>> add(BookmarkModel bookmark);

private:
    struct State;

    static QCoro::Task<PrefsStore> open(std::shared_ptr<State> state);
    static QCoro::Task<> read(std::shared_ptr<State> state);
    static QCoro::Task<> ensureLoaded(std::shared_ptr<State> state);
    static QCoro::Task<QList<BookmarkModel>> append(std::shared_ptr<State> state, BookmarkModel bookmark);
    static QList<BookmarkModel> readable(const State &state);

    std::shared_ptr<State> m_state;
};
