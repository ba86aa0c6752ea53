/*
 * Draws a tappable card for one article, with a fixed-size thumbnail beside a column holding the
 * title and, if there is one, a meta line. The constructor builds the children from the card's own
 * copy of the article and the given colours, and they are not updated later. The panel and its
 * border are painted by the card itself, beneath the children.
 */
#include "app/widgets/articles/related_article_card.h"

#include "app/models/articles/article_texts.h"
#include "app/models/segments/segment_tag_utils.h"
#include "app/services/articles/related_articles.h"
#include "app/widgets/articles/article_thumbnail.h"
#include "app/widgets/articles/article_thumbnail_placeholder.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRelatedCardPadding = 10;
constexpr qreal kRelatedCardRadius = 14;
constexpr int kRelatedMaxLines = 4;

// The label is made without a parent; the layout it is added to gives it one.
ZazeText *relatedCardText(const QString &text, qreal size, const QColor &color, bool bold)
{
    TextStyle style {.color = color, .fontSize = size, .height = 1.3};
    if (bold)
        style.fontWeight = 700;
    auto *label = new ZazeText(text, style);
    label->setMaxLines(kRelatedMaxLines);
    label->setOverflow(RichTextLayout::Overflow::Ellipsis);
    return label;
}

} // namespace

RelatedArticlesLook RelatedArticlesLook::forDarkMode(bool dark)
{
    // The light colours are the struct's member defaults, so an empty initialiser is enough here.
    if (!dark)
        return {};
    return {.text = QColor::fromRgba(0xFFE2E8F0),
        .muted = QColor::fromRgba(0xFF9AA7B4),
        .panel = QColor::fromRgba(0xE61E2633),
        .border = QColor::fromRgba(0x26FFFFFF)};
}

RelatedArticleCard::RelatedArticleCard(ArticleModel article, std::function<void()> onTap, RelatedArticlesLook look,
    QWidget *parent, ArticleThumbnailCacheService *cache, PictureSourceLoader *loader)
    : Pressable(std::move(onTap), parent)
    , m_article(std::move(article))
    , m_look(look)
{
    setObjectName(u"relatedArticleCard"_s);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kRelatedCardPadding, kRelatedCardPadding, kRelatedCardPadding, kRelatedCardPadding);
    row->setSpacing(12);

    // Reads m_article, because the parameter has already been moved into it.
    m_thumbnail = new ArticleThumbnail(
        m_article, m_article.getThumbnailUrlCandidates(), new ArticleThumbnailPlaceholder, {}, this, cache, loader);
    m_thumbnail->setFixedSize(kThumbnailWidth, kThumbnailHeight);
    row->addWidget(m_thumbnail, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    m_title = relatedCardText(shownTitle(m_article), 15, m_look.text, true);
    m_title->setObjectName(u"relatedArticleTitle"_s);
    column->addWidget(m_title);
    const QString meta = RelatedArticles::meta(m_article);
    // An empty meta line gets no label, so it takes up no spacing and m_meta stays null.
    if (!meta.isEmpty()) {
        m_meta = relatedCardText(meta, 12.5, m_look.muted, false);
        m_meta->setObjectName(u"relatedArticleMeta"_s);
        column->addWidget(m_meta);
    }
    // Takes the spare height, so short texts stay at the top beside the picture.
    column->addStretch(1);
    row->addLayout(column, 1);
}

QString RelatedArticleCard::shownTitle(const ArticleModel &article)
{
    // The fallback is chosen after sanitising, so a title that sanitising leaves empty also gets
    // it.
    const QString title = SegmentTagUtils::sanitizePreviewText(article.title);
    return title.isEmpty() ? ArticleTexts::untitledArticle : title;
}

void RelatedArticleCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // A one-pixel pen is centred on the path, so insetting by half a pixel puts the stroke between
    // 0 and 1 at the left and top edges, where it is neither clipped nor blurred over two pixels.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRelatedCardRadius, kRelatedCardRadius);
    painter.fillPath(outline, m_look.panel);
    painter.setPen(QPen(m_look.border, 1));
    painter.drawPath(outline);
}
