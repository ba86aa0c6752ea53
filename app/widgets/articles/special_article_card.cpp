/*
 * Builds a tappable card with a picture on top and a title and optional summary below, in light or
 * dark colours fixed at construction. The card has no layout of its own: resizeEvent places the
 * picture and the text panel from the current size, and only the labels inside the panel are laid
 * out by Qt. paintEvent draws the rounded background under both.
 */
#include "app/widgets/articles/special_article_card.h"

#include "app/controllers/articles/article_reader_texts.h"
#include "app/models/segments/segment_tag_utils.h"
#include "app/widgets/articles/article_thumbnail.h"
#include "app/widgets/articles/article_thumbnail_placeholder.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kCardRadius = 14;

} // namespace

SpecialArticleCard::SpecialArticleCard(const ArticleModel &article, bool darkMode, std::function<void()> onPressed,
    ArticleThumbnailCacheService *cache, PictureSourceLoader *loader, QWidget *parent)
    : Pressable(std::move(onPressed), parent)
    , m_id(article.id)
    , m_dark(darkMode)
{
    setObjectName(u"special-article-"_s + article.id);
    setCursor(Qt::PointingHandCursor);
    // The picture and the texts are placed by hand: the picture's height follows the card's width.
    m_texts = new QWidget(this);
    auto *column = new QVBoxLayout(m_texts);
    column->setContentsMargins(10, 8, 10, 10);
    column->setSpacing(6);
    auto *thumbnail = new ArticleThumbnail(
        article, article.getThumbnailUrlCandidates(), new ArticleThumbnailPlaceholder, {}, this, cache, loader);
    thumbnail->setObjectName(u"special-article-thumb-"_s + article.id);
    m_thumbnail = thumbnail;
    const QColor ink = darkMode ? QColor::fromRgba(0xFFE2E8F0) : QColor::fromRgba(0xFF1F2D25);
    QString title = SegmentTagUtils::sanitizePreviewText(article.title).trimmed();
    // Tested after sanitising and trimming, so a title of nothing but spaces also gets the
    // fallback.
    if (title.isEmpty())
        title = ArticleReaderTexts::untitled;
    TextStyle titleStyle;
    titleStyle.fontSize = 14;
    titleStyle.fontWeight = 700;
    titleStyle.color = ink;
    auto *titleText = new ZazeText(title, titleStyle, m_texts);
    titleText->setObjectName(u"special-article-title"_s);
    titleText->setMaxLines(2);
    titleText->setOverflow(RichTextLayout::Overflow::Ellipsis);
    column->addWidget(titleText);
    // A missing summary and an empty one are treated alike: no label is made, so no empty line or
    // spacing is left.
    if (const std::optional<QString> summary = article.displaySummary(); summary && !summary->isEmpty()) {
        TextStyle summaryStyle;
        summaryStyle.fontSize = 12;
        summaryStyle.color = darkMode ? QColor::fromRgba(0xFF94A3B8) : QColor::fromRgba(0xFF5B6B61);
        auto *summaryText = new ZazeText(*summary, summaryStyle, m_texts);
        summaryText->setObjectName(u"special-article-summary"_s);
        summaryText->setMaxLines(2);
        summaryText->setOverflow(RichTextLayout::Overflow::Ellipsis);
        column->addWidget(summaryText);
    }
    // Collects spare height at the bottom, keeping the title directly under the picture.
    column->addStretch();
}

void SpecialArticleCard::resizeEvent(QResizeEvent *event)
{
    Pressable::resizeEvent(event);
    // A 16:9 frame whose top corners follow the panel's.
    const int pictureHeight = int(std::lround(width() * 9.0 / 16.0));
    // At a width of 320 the picture is 180 high; in a card 280 high the texts then get the
    // remaining 100. If the card is shorter than its picture, the texts get a height of 0 and not
    // a negative one.
    m_thumbnail->setGeometry(0, 0, width(), pictureHeight);
    m_texts->setGeometry(0, pictureHeight, width(), std::max(0, height() - pictureHeight));
    QPainterPath path;
    const QRectF frame(0, 0, width(), m_thumbnail->height());
    // The rounded shape reaches one radius below the picture, so its lower curves fall outside and
    // only the top corners are cut. For a picture 180 high the shape ends at 194, and the curves
    // lie between 180 and 194.
    path.addRoundedRect(frame.adjusted(0, 0, 0, kCardRadius), kCardRadius, kCardRadius);
    // The mask is in the thumbnail's own coordinates and depends on its size, so it is made anew
    // on each resize.
    m_thumbnail->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void SpecialArticleCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, m_dark ? 60 : 18), 1));
    painter.setBrush(m_dark ? QColor::fromRgba(0xFF1E293B) : QColor(Qt::white));
    // The half-pixel inset keeps the one-pixel outline inside the widget and sharp on its straight
    // edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
}
