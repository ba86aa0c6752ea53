#include "app/widgets/home/discovery_card_grid.h"

#include "app/services/home/discovery_shelf_layout.h"

#include <QResizeEvent>
#include <cmath>

namespace {

constexpr int kGap = int(DiscoveryShelfLayout::kGap);

int cardHeight(const QWidget *card, int width)
{
    if (!card)
        return 0;
    return card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
}

} // namespace

DiscoveryCardGrid::DiscoveryCardGrid(Columns columns, Make make, QWidget *parent)
    : QWidget(parent)
    , m_columnsFor(std::move(columns))
    , m_make(std::move(make))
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

int DiscoveryCardGrid::heightForWidth(int width) const
{
    // The layout asks before it places the grid: the cards for that width are made now, so the first pass
    // already knows how tall the grid is.
    if (width > 0 && width != m_builtWidth) {
        auto *self = const_cast<DiscoveryCardGrid *>(this);
        self->rebuild(width);
        // A trial width the grid is not given in the end leaves cards for the wrong width: checked once the
        // layout has settled.
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (self->width() > 0 && self->width() != self->m_builtWidth) {
                    self->rebuild(self->width());
                    self->updateGeometry();
                }
                self->place();
            },
            Qt::QueuedConnection);
    }
    const int columns = m_columns > 0 ? m_columns : std::max(1, m_columnsFor(width));
    const int rows = int((m_cards.size() + columns - 1) / columns);
    const int cardWidth = int(std::round(DiscoveryShelfLayout::cardWidth(width, columns)));
    int total = 0;
    for (int row = 0; row < rows; ++row) {
        int tallest = 0;
        for (int column = 0; column < columns && row * columns + column < m_cards.size(); ++column)
            tallest = std::max(tallest, cardHeight(m_cards[row * columns + column], cardWidth));
        total += tallest + (row > 0 ? kGap : 0);
    }
    return total;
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
    if (event->size().width() != m_builtWidth) {
        rebuild(event->size().width());
        updateGeometry();
    }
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
}

void DiscoveryCardGrid::place()
{
    if (m_columns < 1)
        return;
    const qreal cardWidth = DiscoveryShelfLayout::cardWidth(width(), m_columns);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int top = 0;
    for (qsizetype start = 0; start < m_cards.size(); start += m_columns) {
        int tallest = 0;
        for (qsizetype i = start; i < std::min(m_cards.size(), start + m_columns); ++i)
            tallest = std::max(tallest, cardHeight(m_cards[i], int(std::round(cardWidth))));
        for (qsizetype i = start; i < std::min(m_cards.size(), start + m_columns); ++i) {
            const int column = int(i - start);
            const int left = int(std::round(column * (cardWidth + kGap)));
            const int x = rtl ? width() - left - int(std::round(cardWidth)) : left;
            if (m_cards[i])
                m_cards[i]->setGeometry(x, top, int(std::round(cardWidth)), tallest);
        }
        top += tallest + kGap;
    }
}
