/*
 * Lays out author circles six to a row, each row as high as its tallest circle. One routine,
 * arrange, serves both measuring and placing: it gives each tile its width, asks for the height
 * that follows, and moves the tiles only when told to. Measuring therefore changes the tiles, and
 * heightForWidth has to put their shown width back afterwards.
 */
#include "app/widgets/authors/author_circles_grid.h"

#include "app/widgets/authors/author_circle_geometry.h"
#include "app/widgets/authors/author_circle_tile.h"
#include "app/widgets/kit/retire_widget.h"

#include <cmath>

AuthorCirclesGrid::AuthorCirclesGrid(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("author-circles-grid"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void AuthorCirclesGrid::setTiles(QList<AuthorCircleTile *> tiles)
{
    for (AuthorCircleTile *old : m_tiles)
        retireWidget(old);
    m_tiles = std::move(tiles);
    for (AuthorCircleTile *tile : m_tiles) {
        tile->setParent(this);
        tile->show();
    }
    arrange(width(), true);
    // The height hint depends on the tiles, so the surrounding layout has to ask for it again.
    updateGeometry();
}

double AuthorCirclesGrid::gap() const
{
    return authorCircleGeometry::gapFor(width());
}

double AuthorCirclesGrid::tileWidth() const
{
    return authorCircleGeometry::tileWidthFor(width());
}

int AuthorCirclesGrid::arrange(int width, bool place) const
{
    using namespace authorCircleGeometry;
    const double gap = gapFor(width);
    const double tile = tileWidthFor(width);
    double top = 0;
    for (qsizetype rowStart = 0; rowStart < m_tiles.size(); rowStart += kPerRow) {
        int rowHeight = 0;
        for (qsizetype i = rowStart; i < std::min<qsizetype>(rowStart + kPerRow, m_tiles.size()); ++i) {
            // The width goes first: the tile's height, its pill included, is worked out from it.
            m_tiles[i]->setTileWidth(tile);
            rowHeight = std::max(rowHeight, m_tiles[i]->heightForTileWidth());
        }
        for (qsizetype i = rowStart; place && i < std::min<qsizetype>(rowStart + kPerRow, m_tiles.size()); ++i) {
            const qsizetype column = i - rowStart;
            // Both edges are rounded from the exact position, so rounding errors do not add up
            // along the row. At 420 wide a tile is 63.33 and a step 71.33: the first spans 0 to
            // 63, the second 71 to 135, and the sixth ends at 420.
            const int left = int(std::round(double(column) * (tile + gap)));
            const int right = int(std::round(double(column) * (tile + gap) + tile));
            m_tiles[i]->setGeometry(left, int(top), std::max(1, right - left), rowHeight);
        }
        top += rowHeight + kRowGap;
    }
    // The gap after the last row is taken off again: rows of 90 and 80 give 90 + 12 + 80 + 12 - 12
    // = 182.
    return m_tiles.isEmpty() ? 0 : int(std::ceil(top - kRowGap));
}

int AuthorCirclesGrid::heightForWidth(int width) const
{
    const int height = arrange(width, false);
    if (width != this->width())
        arrange(this->width(), false); // the tiles keep the widths they are shown at
    return height;
}

QSize AuthorCirclesGrid::sizeHint() const
{
    // Before the first layout there may be no width yet, so the hint is worked out for 420.
    const int width = this->width() > 0 ? this->width() : 420;
    return {width, heightForWidth(width)};
}

void AuthorCirclesGrid::resizeEvent(QResizeEvent *)
{
    arrange(width(), true);
}
