#pragma once

#include "app/models/books/book_model.h"
#include "app/widgets/kit/discovery_glass.h"

#include <functional>

class Clock;

// A book of a discovery shelf: its cover (with the badge of books not downloaded yet), title and author on a
// glass card. The card opens the book; the author, when there is one, opens the author's profile.
class DiscoveryBookCard : public DiscoveryGlass {
public:
    DiscoveryBookCard(Clock &clock, BookModel book, qreal cardWidth, std::function<void()> onOpen,
        std::function<void(QString)> onAuthor, bool dark, QWidget *parent = nullptr);

    // The height of every card of a width: cover, two title lines and two author lines.
    static int heightFor(qreal cardWidth);
};
