/*
 * Shows the continue-reading cards in a strip that scrolls sideways and fixes its own height from
 * the tallest card. The constructor builds the strip once, with the card width for an available
 * width of 0; later resizes work the width out again and call `rebuild` only when it differs.
 * Entries and callback stay in members because `rebuild` makes every card from them again.
 */
#include "app/widgets/home/discovery_continue_row.h"

#include "app/services/home/discovery_shelf_layout.h"
#include "app/widgets/home/discovery_continue_card.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

DiscoveryContinueRow::DiscoveryContinueRow(Clock &clock, QList<BookContinueReadingEntry> entries,
    std::function<void(BookModel)> onOpen, bool dark, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_entries(std::move(entries))
    , m_onOpen(std::move(onOpen))
    , m_dark(dark)
    , m_strip(new QWidget)
    , m_layout(new QHBoxLayout(m_strip))
{
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    m_strip->setAutoFillBackground(false);
    m_layout->setContentsMargins(0, 0, 0, 4);
    m_layout->setSpacing(int(DiscoveryShelfLayout::kGap));
    scroll->setWidget(m_strip);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scroll);
    rebuild(DiscoveryShelfLayout::continueCardWidth(0));
}

void DiscoveryContinueRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const qreal width = DiscoveryShelfLayout::continueCardWidth(event->size().width());
    // A rebuild sets the row's height, which can bring another resize event. The card width is
    // then unchanged and the chain ends here.
    if (!qFuzzyCompare(width, m_cardWidth))
        rebuild(width);
}

void DiscoveryContinueRow::rebuild(qreal cardWidth)
{
    m_cardWidth = cardWidth;
    // `takeAt` hands the item over to the caller, so both the item and its card are deleted here.
    // The stretch at the end has no widget; deleting null does nothing.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int tallest = 0;
    for (const BookContinueReadingEntry &entry : m_entries) {
        // The callback and the book are captured by value, so a card does not point into
        // `m_entries`.
        auto *card = new DiscoveryContinueCard(
            m_clock, entry, cardWidth, [open = m_onOpen, book = entry.book] { open(book); }, m_dark, m_strip);
        m_layout->addWidget(card, 0, Qt::AlignTop);
        tallest = std::max(tallest, card->sizeHint().height());
    }
    m_layout->addStretch(1);
    ScriptTexts::refresh(m_strip);
    // The strip's bottom margin uses 4 of the 16. A tallest card of 300 makes the row 316 high;
    // with no entries it is 16.
    setFixedHeight(tallest + 16);
}
