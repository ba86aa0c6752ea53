#pragma once

#include <QList>
#include <QWidget>

class AuthorCircleTile;

// The circles in a wrapping row: six a row with a gap of 8 from 420 wide (else 4) and 12 between rows; each circle
// takes a sixth of what is left.
class AuthorCirclesGrid : public QWidget {
public:
    explicit AuthorCirclesGrid(QWidget *parent = nullptr);

    // Owned; replaces the circles shown before.
    void setTiles(QList<AuthorCircleTile *> tiles);
    const QList<AuthorCircleTile *> &tiles() const { return m_tiles; }
    double gap() const;
    double tileWidth() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Places the tiles for the width when asked to, and returns the height they take.
    int arrange(int width, bool place) const;

    QList<AuthorCircleTile *> m_tiles;
};
