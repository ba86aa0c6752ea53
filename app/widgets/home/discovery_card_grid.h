#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

// Cards in as many columns as the width holds, 12 apart both ways, each exactly the card width. The cards are
// made anew whenever the column count or the card width changes, since how many are shown depends on it.
class DiscoveryCardGrid : public QWidget {
public:
    // The column count for a width.
    using Columns = std::function<int(qreal width)>;
    // The cards for this column count and card width, parented to the grid.
    using Make = std::function<QList<QWidget *>(int columns, qreal cardWidth, QWidget *grid)>;

    // How many cards a column count shows, and how tall a card of a width is, known before any card is made.
    using Count = std::function<qsizetype(int columns)>;
    using CardHeight = std::function<int(qreal cardWidth)>;

    DiscoveryCardGrid(Columns columns, Make make, Count count, CardHeight cardHeight, QWidget *parent = nullptr);
    ~DiscoveryCardGrid() override;

    int columns() const { return m_columns; }
    QList<QWidget *> cards() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild(int width);
    void place();

    Columns m_columnsFor;
    Make m_make;
    Count m_count;
    CardHeight m_cardHeight;
    // Guarded: the cards are the grid's children, and Qt may delete them first when the grid goes.
    QList<QPointer<QWidget>> m_cards;
    int m_columns = 0;
    int m_builtWidth = -1;
};
