#pragma once

#include "app/models/authors/author_book_item.h"
#include "app/models/books/book_model.h"
#include "app/theme/discovery_colors.h"

#include <QList>
#include <QWidget>
#include <functional>

class Clock;

// The author profile's books: glass tiles of cover, title and author in rows of 3 (2 below 360 wide), 12 apart,
// the cover 1.35 times the tile's width held to 110..200 high. Tapping a tile, or its cover, opens its book.
class AuthorBooksGrid : public QWidget {
public:
    struct Entry {
        AuthorBookItem item;
        // The record the cover and the reader get.
        BookModel book;
    };

    AuthorBooksGrid(Clock &clock, QList<Entry> entries, DiscoveryColors colors,
        std::function<void(const Entry &)> onOpen, QWidget *parent = nullptr);

    int columns() const { return m_columns; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild(int width);
    static int tileHeight(double coverHeight);

    Clock &m_clock;
    QList<Entry> m_entries;
    DiscoveryColors m_colors;
    std::function<void(const Entry &)> m_onOpen;
    QList<QWidget *> m_tiles;
    int m_builtWidth = -1;
    int m_columns = 3;
};
