#include "app/widgets/home/discovery_card_grid.h"

#include "app/services/home/discovery_shelf_layout.h"

#include <QResizeEvent>
#include <cmath>

namespace {

constexpr int kGap = int(DiscoveryShelfLayout::kGap);

} // namespace

DiscoveryCardGrid::DiscoveryCardGrid(Columns columns, Make make, Count count, CardHeight cardHeight, QWidget *parent)
    : QWidget(parent)
    , m_columnsFor(std::move(columns))
    , m_make(std::move(make))
    , m_count(std::move(count))
    , m_cardHeight(std::move(cardHeight))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

DiscoveryCardGrid::~DiscoveryCardGrid()
{
    // Nothing is made while Qt deletes the children below.
    m_make = {};
}

// Known from the width alone, so the first layout pass is right and no card is made for a width only tried.
int DiscoveryCardGrid::heightForWidth(int width) const
{
    // The first layout pass makes the cards, so they are there when the grid is first shown; later passes only
    // measure, and a resize to another width makes them again.
    if (m_builtWidth < 0 && width > 0)
        const_cast<DiscoveryCardGrid *>(this)->rebuild(width);
    const int columns = std::max(1, m_columnsFor(width));
    const qsizetype count = m_count(columns);
    const int rows = int((count + columns - 1) / columns);
    if (rows == 0)
        return 0;
    return rows * m_cardHeight(DiscoveryShelfLayout::cardWidth(width, columns)) + (rows - 1) * kGap;
}

QList<QWidget *> DiscoveryCardGrid::cards() const
{
    QList<QWidget *> cards;
    for (const QPointer<QWidget> &card : m_cards) {
        if (card)
            cards += card.data();
    }
    return cards;
}

QSize DiscoveryCardGrid::sizeHint() const
{
    return {width(), heightForWidth(width())};
}

void DiscoveryCardGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() != m_builtWidth)
        rebuild(event->size().width());
    place();
}

void DiscoveryCardGrid::rebuild(int width)
{
    if (!m_make)
        return;
    m_builtWidth = width;
    const int columns = m_columnsFor(width);
    const qreal cardWidth = DiscoveryShelfLayout::cardWidth(width, columns);
    for (const QPointer<QWidget> &card : std::exchange(m_cards, {}))
        delete card.data();
    m_columns = columns;
    for (QWidget *card : m_make(columns, cardWidth, this)) {
        card->setVisible(true);
        m_cards += card;
    }
    place();
}

void DiscoveryCardGrid::place()
{
    if (m_columns < 1)
        return;
    const qreal cardWidth = DiscoveryShelfLayout::cardWidth(width(), m_columns);
    const int cardHeight = m_cardHeight(cardWidth);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        if (!m_cards[i])
            continue;
        const int row = int(i / m_columns);
        const int column = int(i % m_columns);
        const int left = int(std::round(column * (cardWidth + kGap)));
        const int x = rtl ? width() - left - int(std::round(cardWidth)) : left;
        m_cards[i]->setGeometry(x, row * (cardHeight + kGap), int(std::round(cardWidth)), cardHeight);
    }
}
