/*
 * Lays out a book's cover, title and author in one column and works out the card's height from its
 * width without building a card. The two must agree: heightFor adds up the same paddings, gaps and
 * text sizes that the constructor uses.
 */
#include "app/widgets/home/discovery_book_card.h"

#include "app/services/home/discovery_shelf_layout.h"
#include "app/theme/discovery_colors.h"
#include "app/widgets/books/book_thumbnail.h"
#include "app/widgets/home/discovery_parts.h"
#include "app/widgets/kit/pressable.h"

#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

int DiscoveryBookCard::heightFor(qreal cardWidth)
{
    // Vertical padding, cover, gap, title, gap, author and 4 spare. With a cover 150 high and text
    // blocks of 40 and 34, that is 19 + 150 + 6 + 40 + 6 + 34 + 4 = 259.
    return 9 + 10 + int(std::round(DiscoveryShelfLayout::bookCover(cardWidth).height())) + 6
        + DiscoveryParts::linesHeight(0.95, true, 2) + 6 + DiscoveryParts::linesHeight(0.85, false, 2) + 4;
}

DiscoveryBookCard::DiscoveryBookCard(Clock &clock, BookModel book, qreal cardWidth, std::function<void()> onOpen,
    std::function<void(QString)> onAuthor, bool dark, QWidget *parent)
    : DiscoveryGlass(nullptr, DiscoveryGlassOptions {.padding = {9, 9, 9, 10}, .radius = 18, .blur = false}, parent)
{
    const DiscoveryColors colors(dark);
    setObjectName(u"home-book-"_s + book.id);
    DiscoveryParts::setAccessibleText(this, book.title);
    auto *body = new Pressable(onOpen);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QSizeF cover = DiscoveryShelfLayout::bookCover(cardWidth);
    auto *thumbnail = new BookThumbnail(book, QSize(int(std::round(cover.width())), int(std::round(cover.height()))),
        clock, BookThumbnailOptions {.showDownloadBadge = true}, body);
    // The cover gets the same action as the body around it.
    thumbnail->setOnTap(onOpen);
    column->addWidget(thumbnail, 0, Qt::AlignHCenter);
    column->addWidget(DiscoveryParts::label(body, book.title, colors.text(), 0.95, true, 2));
    const QString shownAuthor = book.author.value_or(QString());
    // The trimmed name decides the tap and is what onAuthor receives, while the label keeps the
    // name as given.
    const QString author = shownAuthor.trimmed();
    // An author of spaces alone is shown as it is, and a tap there opens the book.
    auto *authorArea = new Pressable(
        author.isEmpty() || !onAuthor ? onOpen : [onAuthor, author] { onAuthor(author); }, body);
    auto *authorLayout = new QVBoxLayout(authorArea);
    authorLayout->setContentsMargins(0, 0, 0, 0);
    authorLayout->addWidget(DiscoveryParts::label(authorArea, shownAuthor, colors.secondaryText(), 0.85, false, 2));
    authorArea->setObjectName(u"home-book-author-"_s + book.id);
    column->addWidget(authorArea);
    // Takes up the height that shorter titles or authors leave, keeping the content at the top.
    column->addStretch(1);
    setChild(body);
}
