#pragma once

#include "app/models/books/book_model.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class BookCoverSource;
class BookThumbnail;
class Clock;
class PictureSourceLoader;
class QLabel;
class QVBoxLayout;
class QProgressBar;
class QVariantAnimation;

// What one shelf card shows besides its book.
struct BookshelfCardState {
    bool downloading = false;
    double fraction = 0;
    QString statusText;
    // Unknown until the lookup answers; unknown shows as a book with content.
    bool noContent = false;
    // The page count the reader stored; none while it is read, 1 when there is none.
    std::optional<int> pageCount;

    bool operator==(const BookshelfCardState &) const = default;
};

// Where the covers come from; the process's services where null (tests and the gallery bring their own).
struct BookshelfCoverServices {
    BookCoverSource *covers = nullptr;
    PictureSourceLoader *loader = nullptr;
};

// One book on the shelf: its cover with the download overlay, title, author line, description and the status row
// (reading progress for a downloaded book, download progress, the no-content badge or the "Түсіру" button). Only a
// downloaded book's card opens on a tap; its author line opens the primary author's profile.
class BookshelfBookCard : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const BookModel &)> open;
        std::function<void(const BookModel &)> download;
        std::function<void(const BookModel &)> remove;
        // The author line, when it names a primary author, opens that author's profile.
        std::function<void(const QString &authorName)> openAuthor {};
    };

    // clock: where the cover's download animation runs; it outlives the card.
    BookshelfBookCard(
        Clock &clock, BookModel book, Actions actions, BookshelfCoverServices services = {}, QWidget *parent = nullptr);

    // The newer record of the same book and its state; rebuilds only the status row.
    void setBook(BookModel book, BookshelfCardState state);
    const BookModel &book() const { return m_book; }
    const BookshelfCardState &state() const { return m_state; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuildStatus();
    // The primary author the author line names, if any.
    std::optional<QString> primaryAuthor() const;
    QWidget *readingProgressRow();
    QWidget *downloadProgressRow();

    BookModel m_book;
    BookshelfCardState m_state;
    Actions m_actions;
    BookThumbnail *m_thumb;
    QLabel *m_title;
    QLabel *m_author;
    QLabel *m_description;
    QVBoxLayout *m_statusHolder;
    QPointer<QWidget> m_status;
    QPointer<QVariantAnimation> m_glide;
    double m_shownFraction = 0;
};
