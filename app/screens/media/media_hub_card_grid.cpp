#include "app/screens/media/media_hub_card_grid.h"

#include "app/widgets/zaze_text/script_texts.h"

#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

using namespace Qt::StringLiterals;

MediaHubCardGrid::MediaHubCardGrid(int count, std::function<QWidget *(int index)> makeCard, QWidget *parent)
    : QWidget(parent)
    , m_makeCard(std::move(makeCard))
{
    setObjectName(u"media-hub-grid"_s);
    m_cards.resize(std::max(0, count), nullptr);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

MediaHubCardGrid::MediaHubCardGrid(QList<QWidget *> cards, QWidget *parent)
    : MediaHubCardGrid(
        int(cards.size()), [cards](int index) { return cards[index]; }, parent)
{
    // Made already: they join the grid at once.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        m_cards[i] = cards[i];
        m_cards[i]->setParent(this);
    }
}

int MediaHubCardGrid::heightForWidth(int width) const
{
    if (m_cards.isEmpty())
        return 0;
    const int columns = MediaHubLayout::gridColumns(width);
    const double ratio = MediaHubLayout::gridAspectRatio(width);
    const int cardWidth = std::max(1, (width - kSpacing * (columns - 1)) / columns);
    const int cardHeight = int(cardWidth / ratio);
    const int rows = int((m_cards.size() + columns - 1) / columns);
    return rows * cardHeight + (rows - 1) * kSpacing;
}

QSize MediaHubCardGrid::sizeHint() const
{
    const int width = std::max(this->width(), 600);
    return {width, heightForWidth(width)};
}

int MediaHubCardGrid::builtCount() const
{
    return int(std::count_if(m_cards.begin(), m_cards.end(), [](QWidget *card) { return card != nullptr; }));
}

QRect MediaHubCardGrid::cardRect(int index) const
{
    const int columns = this->columns();
    const int cardWidth = std::max(1, (width() - kSpacing * (columns - 1)) / columns);
    const int cardHeight = int(cardWidth / aspectRatio());
    const int column = index % columns;
    const int row = index / columns;
    int x = column * (cardWidth + kSpacing);
    if (layoutDirection() == Qt::RightToLeft)
        x = width() - x - cardWidth;
    return {x, row * (cardHeight + kSpacing), cardWidth, cardHeight};
}

void MediaHubCardGrid::buildAhead()
{
    // The scrolling page the grid sits in; the page builds its sections before they join it.
    QScrollArea *area = nullptr;
    for (QWidget *above = parentWidget(); above && !area; above = above->parentWidget())
        area = qobject_cast<QScrollArea *>(above);
    follow(area);
    // Outside a page nothing is made while hidden, and every card once shown; so too in a page whose viewport has
    // no size yet (drawn unshown into a picture). Otherwise the viewport's place says what is visible.
    int limit = isVisible() || area ? std::numeric_limits<int>::max() : -1;
    if (area && area->viewport()->height() > 0) {
        QWidget *viewport = area->viewport();
        limit = mapFrom(viewport, QPoint(0, viewport->height())).y() + kBuildAhead;
    }
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const QRect place = cardRect(int(i));
        if (!m_cards[i]) {
            if (place.top() > limit)
                break;
            m_cards[i] = m_makeCard(int(i));
            m_cards[i]->setParent(this);
            ScriptTexts::refresh(m_cards[i]); // in the script of the page it joins
            m_cards[i]->show();
        }
        m_cards[i]->setGeometry(place);
        // The cover keeps 16:9 inside the card's padding.
        if (auto *cover = m_cards[i]->findChild<QWidget *>(u"media-hub-card-cover"_s))
            cover->setFixedHeight(std::max(1, (place.width() - 20) * 9 / 16));
    }
}

void MediaHubCardGrid::follow(QScrollArea *area)
{
    if (area == m_followed)
        return;
    disconnect(m_scrolling);
    m_followed = area;
    if (area)
        m_scrolling = connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildAhead(); });
}

void MediaHubCardGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    buildAhead();
}

void MediaHubCardGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    buildAhead();
    if (height() != heightForWidth(width()))
        updateGeometry();
}
