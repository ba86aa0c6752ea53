/*
 * Arranges an author's books as a grid of glass tiles, each with a cover, a title and an author
 * line. Column count, tile width and cover height come from AuthorProfileController, and both the
 * height calculation and the tile building use them, so the two must stay in step. Tiles are not
 * made in the constructor: the first resize to a new width builds them, and later width changes
 * replace them all. A tap on a tile or its cover hands the book's entry to the callback.
 */
#include "app/widgets/authors/author_books_grid.h"

#include "app/controllers/authors/author_profile_controller.h"
#include "app/widgets/authors/author_profile_tiles.h"
#include "app/widgets/books/book_thumbnail.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int kGap = 12;
constexpr int kInner = 9;
// Two lines of title and one of author under the cover.
constexpr int kTextBlock = 62;

} // namespace

AuthorBooksGrid::AuthorBooksGrid(Clock &clock, QList<Entry> entries, DiscoveryColors colors,
    std::function<void(const Entry &)> onOpen, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_entries(std::move(entries))
    , m_colors(colors)
    , m_onOpen(std::move(onOpen))
{
    setObjectName(u"author-books-grid"_s);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The padding counts twice, for top and bottom: a cover of 150.2 gives 151 + 18 + 62 = 231.
int AuthorBooksGrid::tileHeight(double coverHeight)
{
    return int(std::ceil(coverHeight)) + 2 * kInner + kTextBlock;
}

int AuthorBooksGrid::heightForWidth(int width) const
{
    // Without this, zero rows would count as minus one gap and give a negative height.
    if (m_entries.isEmpty())
        return 0;
    const int columns = AuthorProfileController::booksGridColumns(width);
    const double tile = AuthorProfileController::booksGridTileWidth(width, columns);
    // Rounds up, so a part-filled last row counts: 7 books in 3 columns make (7 + 2) / 3 = 3 rows.
    // With tiles 231 high that is 693 plus two gaps of 12, or 717. The division needs at least one
    // column.
    const qsizetype rows = (m_entries.size() + columns - 1) / columns;
    return int(rows * tileHeight(AuthorProfileController::booksGridCoverHeight(tile)) + (rows - 1) * kGap);
}

QSize AuthorBooksGrid::sizeHint() const
{
    return {360, heightForWidth(360)};
}

void AuthorBooksGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Tiles depend on the width alone. Ignoring changes of height also keeps the updateGeometry()
    // at the end of rebuild() from causing another rebuild when only the height is adjusted.
    if (event->size().width() != m_builtWidth)
        rebuild(event->size().width());
}

void AuthorBooksGrid::rebuild(int width)
{
    qDeleteAll(m_tiles);
    m_tiles.clear();
    m_builtWidth = width;
    m_columns = AuthorProfileController::booksGridColumns(width);
    const double tileWidth = AuthorProfileController::booksGridTileWidth(width, m_columns);
    const double coverHeight = AuthorProfileController::booksGridCoverHeight(tileWidth);
    const int height = tileHeight(coverHeight);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry entry = m_entries[i];
        // Shared by the tile body and the cover, so a tap on either opens the same book; the entry
        // is captured by value.
        const auto open = [this, entry] {
            if (m_onOpen)
                m_onOpen(entry);
        };
        auto *body = new Pressable(open);
        body->setObjectName(u"author-book-"_s + entry.item.id);
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        // Keeps the cover at least one pixel wide when the tile is narrower than its padding.
        const QSize coverSize(std::max(1, int(tileWidth) - 2 * kInner), int(coverHeight));
        auto *cover = new BookThumbnail(entry.book, coverSize, m_clock, {}, body);
        cover->setOnTap(open);
        column->addWidget(cover, 0, Qt::AlignHCenter);
        column->addWidget(authorProfileTiles::text(entry.item.title, 12, QFont::DemiBold, m_colors.text(), 2, body));
        column->addWidget(
            authorProfileTiles::text(entry.item.author, 11, QFont::Normal, m_colors.secondaryText(), 1, body));
        column->addStretch(1);
        auto *tile = new DiscoveryGlass(body,
            DiscoveryGlassOptions {.padding = {kInner, kInner, kInner, kInner}, .radius = 16, .blur = false}, this);
        const qsizetype row = i / m_columns;
        qsizetype slot = i % m_columns;
        // Mirrors the slot within its row: with 3 columns, book 3 is in row 1, slot 0, and moves
        // to slot 2. The direction is read during a rebuild, so the tiles keep their places until
        // the next one.
        if (rightToLeft)
            slot = m_columns - 1 - slot;
        tile->setGeometry(
            int(std::round(slot * (tileWidth + kGap))), int(row * (height + kGap)), int(tileWidth), height);
        // Children added to a parent that is already visible stay hidden until they are shown.
        tile->show();
        m_tiles += tile;
    }
    updateGeometry();
}
