/*
 * Builds one card for a book being read: a glass panel whose child is a single pressable column of
 * cover, title, optional author, progress bar, percent and the words to go on reading. Everything
 * happens in the constructor, from the entry, the card width and the theme flag. The card keeps no
 * members of its own, so new progress or another width needs a new card.
 */
#include "app/widgets/home/discovery_continue_card.h"

#include "app/services/home/discovery_shelf_layout.h"
#include "app/services/home/home_discovery_texts.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/widgets/books/book_thumbnail.h"
#include "app/widgets/home/discovery_parts.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

DiscoveryContinueCard::DiscoveryContinueCard(Clock &clock, const BookContinueReadingEntry &entry, qreal cardWidth,
    std::function<void()> onOpen, bool dark, QWidget *parent)
    : DiscoveryGlass(nullptr, DiscoveryGlassOptions {.padding = {10, 10, 10, 10}, .radius = 18, .blur = false}, parent)
{
    const DiscoveryColors colors(dark);
    const BookModel &book = entry.book;
    // Worked out once, so that the spoken text and the visible percent label always agree.
    const int percent = DiscoveryShelfLayout::progressPercent(entry.progress);
    setObjectName(u"home-continue-"_s + book.id);
    setFixedWidth(int(std::round(cardWidth)));
    DiscoveryParts::setAccessibleText(this,
        book.title + u", "_s + QString::number(percent) + HomeDiscoveryTexts::percentRead + u". "_s
            + HomeDiscoveryTexts::continueReading);

    // `onOpen` is copied here, not moved, because the cover below is given the same callback.
    auto *body = new Pressable(onOpen);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    // The 20 is the glass padding of 10 on both sides. A card 160 wide gives a cover 140 wide and
    // 1.35 * 140 = 189 high; the floor of 1 keeps the size valid for widths of 20 or less.
    const int coverWidth = std::max(1, int(std::round(cardWidth - 20)));
    auto *cover = new BookThumbnail(book, QSize(coverWidth, int(std::round(1.35 * coverWidth))), clock, {}, body);
    cover->setOnTap(onOpen);
    column->addWidget(cover, 0, Qt::AlignHCenter);
    column->addWidget(DiscoveryParts::label(body, book.title, colors.text(), 0.95, true, 2));
    // The trimmed copy only decides whether there is an author line. A missing, empty or blank
    // author adds no label, so `*book.author` is read only when it holds a value.
    const QString author = book.author.value_or(QString()).trimmed();
    if (!author.isEmpty())
        column->addWidget(DiscoveryParts::label(body, *book.author, colors.secondaryText(), 0.85, false, 1));
    auto *bar = new QProgressBar(body);
    bar->setObjectName(u"home-continue-progress-"_s + book.id);
    // QProgressBar counts in whole numbers, so the fraction is spread over 1000 steps: 0.256
    // becomes 256.
    bar->setRange(0, 1000);
    bar->setValue(int(std::round(DiscoveryShelfLayout::progressBarValue(entry.progress) * 1000)));
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    // The track colour is written as HexArgb because the plain colour name would drop its alpha.
    bar->setStyleSheet(
        u"QProgressBar { background: %1; border: none; border-radius: 3px; }"
        " QProgressBar::chunk { background: %2; border-radius: 3px; }"_s.arg(
            DiscoveryParts::withAlpha(colors.accent(), 0.18).name(QColor::HexArgb), colors.accent().name()));
    column->addWidget(bar);
    QLabel *shown = DiscoveryParts::label(
        body, QString::number(percent) + HomeDiscoveryTexts::percentRead, colors.accent(), 0.85, true, 1);
    shown->setObjectName(u"home-continue-percent-"_s + book.id);
    column->addWidget(shown);
    auto *more = new QHBoxLayout;
    more->setSpacing(4);
    more->addWidget(DiscoveryParts::label(body, HomeDiscoveryTexts::continueReading, colors.text(), 0.85, false, 1), 1);
    more->addWidget(new MaterialIcon(MaterialIcons::arrowForward, 14, colors.text(), body));
    column->addLayout(more);
    setChild(body);
}
