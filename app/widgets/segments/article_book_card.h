#pragma once

#include "app/models/books/book_card_data.h"
#include "app/models/books/book_model.h"
#include "app/widgets/kit/pressable.h"

#include <functional>

class BookThumbnail;
class Clock;
class ZazeText;
struct SegmentMediaServices;

// The card of a book named inside content: its cover, title, author and subtitle in a small white card. With a
// tap action the whole card opens the book; without one it takes no taps.
class ArticleBookCard : public Pressable {
public:
    static constexpr int kWidth = 176;

    // textTransform: the host's script conversion of shown texts (content is converted by its host).
    ArticleBookCard(BookCardData book, std::function<void()> onTap, const SegmentMediaServices &services,
        std::function<QString(const QString &)> textTransform = {}, int width = kWidth, QWidget *parent = nullptr);

    // The record the cover view needs: the card's fields, "Кітап" for an absent title (a blank one is kept), the
    // thumbnail as both cover addresses, created now (UTC, ISO-8601), active and not downloaded.
    static BookModel toBookModel(const BookCardData &book, const Clock &clock);
    // The trimmed title, or "Кітап"; the trimmed author, or "Автор белгісіз".
    static QString shownTitle(const BookCardData &book);
    static QString shownAuthor(const BookCardData &book);

    BookThumbnail *cover() const { return m_cover; }
    ZazeText *titleText() const { return m_title; }
    ZazeText *authorText() const { return m_author; }
    // The subtitle beside the icon of the last row, none when the card has no subtitle.
    ZazeText *subtitleText() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BookThumbnail *m_cover = nullptr;
    ZazeText *m_title = nullptr;
    ZazeText *m_author = nullptr;
    ZazeText *m_subtitle = nullptr;
};
