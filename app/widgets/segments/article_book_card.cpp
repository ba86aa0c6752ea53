/*
 * Builds and paints a fixed-width book card: cover on top, then title, author and a row with an
 * icon and optional subtitle. The constructor turns the card data into a BookModel for the cover,
 * while the texts take their fallbacks first and then the host's transform. The widget is larger
 * than the visible card by kShadowRoom on each side, so the layout margins and paintEvent() must
 * both allow for that same room.
 */
#include "app/widgets/segments/article_book_card.h"

#include "app/theme/material_icons.h"
#include "app/utils/async/clock.h"
#include "app/widgets/books/book_thumbnail.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/kit_painting.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/segments/segment_media_services.h"
#include "app/widgets/segments/segment_media_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Space between the card's visible edge and its content; kShadowRoom is added outside that edge.
constexpr int kPadding = 10;
constexpr qreal kRadius = 14;
constexpr qreal kCoverRadius = 10;
// Room around the card for its shadow, which a widget cannot paint outside itself.
constexpr int kShadowRoom = 8;

// fromRgba() reads alpha from the top byte, so the leading FF makes these colours opaque.
const QColor kTitleColor = QColor::fromRgba(0xFF23382E);
const QColor kMutedColor = QColor::fromRgba(0xFF65786B);
const QColor kIconColor = QColor::fromRgba(0xFF7D8E82);

// Absent, empty and whitespace-only values all give the fallback; " Abc " gives "Abc".
QString trimmedOr(const std::optional<QString> &value, const QString &fallback)
{
    const QString text = value.value_or(QString()).trimmed();
    return text.isEmpty() ? fallback : text;
}

ZazeText *cardText(const QString &text, qreal size, const QColor &color, int maxLines, bool bold = false)
{
    TextStyle style {.color = color, .fontSize = size};
    if (bold)
        style.fontWeight = 700;
    // Created without a parent; the card becomes its parent once the label's layout belongs to the
    // card.
    auto *label = new ZazeText(text, style);
    label->setMaxLines(maxLines);
    label->setOverflow(RichTextLayout::Overflow::Ellipsis);
    return label;
}

} // namespace

ArticleBookCard::ArticleBookCard(BookCardData book, std::function<void()> onTap, const SegmentMediaServices &services,
    std::function<QString(const QString &)> textTransform, int width, QWidget *parent)
    : Pressable(std::move(onTap), parent)
{
    // Calling an empty std::function throws, so a missing transform returns the text as it is. The
    // reference capture is fine because the lambda is used only within this constructor.
    const auto shown = [&textTransform](const QString &text) { return textTransform ? textTransform(text) : text; };
    setObjectName(u"article-book-card"_s);
    // width is that of the visible card: the default 176 makes a widget of 176 + 2 * 8 = 192.
    setFixedWidth(width + 2 * kShadowRoom);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(
        kShadowRoom + kPadding, kShadowRoom + kPadding, kShadowRoom + kPadding, kShadowRoom + kPadding);
    column->setSpacing(0);

    // The cover fills the content width at a 2:3 ratio: 176 - 20 = 156 wide and 234 high. This
    // equals the widget's 192 less the two 18 margins, so the two sums must change together.
    const int coverWidth = width - 2 * kPadding;
    const QSize coverSize(coverWidth, qRound(coverWidth * 3.0 / 2.0));
    Clock &clock = services.givenClock();
    m_cover = new BookThumbnail(
        toBookModel(book, clock), coverSize, clock, {}, nullptr, services.covers, &services.pictureLoader());
    m_cover->image()->setCornerRadius(kCoverRadius);
    // Presses on the cover pass through to the card, so that it reacts as a whole.
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_cover);

    column->addSpacing(8);
    m_title = cardText(shown(shownTitle(book)), 13, kTitleColor, 4, true);
    column->addWidget(m_title);
    column->addSpacing(4);
    m_author = cardText(shown(shownAuthor(book)), 11, kMutedColor, 1);
    column->addWidget(m_author);
    column->addSpacing(6);

    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new MaterialIcon(MaterialIcons::downloadDone, 14, kIconColor), 0, Qt::AlignTop);
    const QString subtitle = book.subtitle.value_or(QString()).trimmed();
    // A blank subtitle creates no label and leaves m_subtitle null, so callers of subtitleText()
    // must check it. The stretch then keeps the icon at the start of the row.
    if (!subtitle.isEmpty()) {
        m_subtitle = cardText(shown(subtitle), 11, kMutedColor, 4);
        row->addWidget(m_subtitle, 1);
    } else {
        row->addStretch(1);
    }
    column->addLayout(row);
}

// The creation time comes from the given clock, not the system's: 0 ms gives
// "1970-01-01T00:00:00.000Z". An absent id becomes an empty string.
BookModel ArticleBookCard::toBookModel(const BookCardData &book, const Clock &clock)
{
    return BookModel {.id = book.id.value_or(QString()),
        .title = book.title.value_or(SegmentMediaTexts::bookFallbackTitle),
        .thumbnailUrl = book.thumbnailUrl,
        .coverUrl = book.thumbnailUrl,
        .updatedAt = 0,
        .deleted = false,
        .isActive = true,
        .author = book.author,
        .createdAt = QDateTime::fromMSecsSinceEpoch(clock.nowUtcMs(), Qt::UTC).toString(Qt::ISODateWithMs),
        .imagePaths = {},
        .downloadStatus = 0,
        .readingStatus = 0,
        .progressPercentage = 0,
        .description = book.description,
        .isDownloaded = false,
        .readingProgress = 0};
}

QString ArticleBookCard::shownTitle(const BookCardData &book)
{
    return trimmedOr(book.title, SegmentMediaTexts::bookFallbackTitle);
}

QString ArticleBookCard::shownAuthor(const BookCardData &book)
{
    return trimmedOr(book.author, SegmentMediaTexts::unknownAuthor);
}

void ArticleBookCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
    // Shadows are painted first, so the white fill then covers whatever falls inside the card.
    KitPainting::paintShadows(
        painter, box, kRadius, {BoxShadow {QColor::fromRgbF(0.098, 0.165, 0.129, 0.035), {0, 4}, 10}});
    QPainterPath path;
    // A pen 1 wide reaches half a unit to each side of its path. With the box starting at 8, the
    // path at 8.5 puts the border exactly over 8 to 9, inside the box.
    path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(path, Qt::white);
    QColor border = QColor::fromRgba(0xFFCFDBD0);
    border.setAlphaF(0.6f);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}
