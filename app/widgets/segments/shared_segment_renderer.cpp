/*
 * Turns one segment into one child view inside a margin. The constructor fixes m_kind through
 * kindOf, picks the margin for it and then calls build, which switches on the same m_kind, so this
 * order has to stay. A segment that matches no other kind is drawn as text. The address helpers
 * are static, and playableVideoUrl serves twice: it decides whether a video can be played and
 * later gives the player its address. Heights are left to the column layout, which adds the margin
 * to the content.
 */
#include "app/widgets/segments/shared_segment_renderer.h"

#include "app/config/api_settings.h"
#include "app/models/segments/segment_media_urls.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/theme/material_icons.h"
#include "app/utils/network/openable_media_url.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/segments/article_book_card.h"
#include "app/widgets/segments/article_video_player.h"
#include "app/widgets/segments/decorated_box.h"
#include "app/widgets/segments/rich_text_segment.h"
#include "app/widgets/segments/segment_image_block.h"
#include "app/widgets/segments/segment_media_texts.h"
#include "app/widgets/segments/table_segment.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr QMargins kMediaSpacing {0, 12, 0, 12};

// Skips unset and empty values alike, so an empty "url" does not hide a filled "source". With
// nothing present the result is an empty string.
QString firstPresent(std::initializer_list<std::optional<QString>> values)
{
    for (const std::optional<QString> &value : values) {
        if (value && !value->isEmpty())
            return *value;
    }
    return {};
}

QWidget *dividerLine()
{
    auto *line = new QWidget;
    line->setObjectName(u"segment-divider"_s);
    line->setFixedHeight(1);
    // A plain widget paints its palette's Window colour only with this on; without it the line
    // would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    QColor color = QColor::fromRgba(0xFFBDCCBF);
    color.setAlphaF(0.6f);
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    return line;
}

// A display dimension goes before the plain one. Both sides must be present and above zero,
// otherwise the size counts as unknown and the image block waits for the loaded picture to learn
// it.
std::optional<QSizeF> knownImageSize(const Segment &segment)
{
    const std::optional<double> width = segment.displayWidth() ? segment.displayWidth() : segment.width();
    const std::optional<double> height = segment.displayHeight() ? segment.displayHeight() : segment.height();
    if (!width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    return QSizeF(*width, *height);
}

} // namespace

SharedSegmentRenderer::SharedSegmentRenderer(
    Segment segment, SharedSegmentOptions options, SegmentMediaServices services, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"shared-segment"_s);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    m_kind = kindOf(segment, services.siteOriginUrl());
    QMargins padding;
    switch (m_kind) {
    case Kind::Divider:
        padding = options.dividerPadding;
        break;
    case Kind::Image:
        padding = options.imagePadding;
        break;
    case Kind::Video:
    case Kind::BookCard:
        padding = kMediaSpacing;
        break;
    // No margin here: the placeholder's box brings its own padding of 16.
    case Kind::VideoPlaceholder:
        break;
    case Kind::Table:
        padding = options.tablePadding;
        break;
    case Kind::Text:
        padding = options.textPadding;
        break;
    }
    column->setContentsMargins(padding);
    m_content = build(segment, options, services);
    // The card is centred at its own width, while the other views fill the column.
    if (m_kind == Kind::BookCard)
        column->addWidget(m_content, 0, Qt::AlignHCenter);
    else
        column->addWidget(m_content);
}

SharedSegmentRenderer::Kind SharedSegmentRenderer::kindOf(const Segment &segment, QStringView siteOrigin)
{
    if (segment.isDivider())
        return Kind::Divider;
    if (segment.isImage())
        return Kind::Image;
    // A video segment ends here either way, so one without a playable address never falls through
    // to the text view.
    if (segment.baseType() == u"video")
        return playableVideoUrl(segment, siteOrigin) ? Kind::Video : Kind::VideoPlaceholder;
    // A card without book data goes on to the checks below; build relies on this when it
    // dereferences the book.
    if (segment.isBookCard() && segment.book())
        return Kind::BookCard;
    if (segment.baseType() == u"table")
        return Kind::Table;
    return Kind::Text;
}

std::optional<QUrl> SharedSegmentRenderer::playableVideoUrl(const Segment &segment, QStringView siteOrigin)
{
    const QString resolved = segmentMediaUrls::resolve(firstPresent({segment.url(), segment.source()}), siteOrigin);
    if (resolved.isEmpty())
        return std::nullopt;
    // Strict parsing makes a malformed address an invalid URL, where the tolerant mode would try
    // to correct it.
    const QUrl url(resolved, QUrl::StrictMode);
    if (openableMediaUrl::isOpenable(url, ApiSettings::current().regionalHttpBaseUrl))
        return url;
    return std::nullopt;
}

QString SharedSegmentRenderer::imageAddress(const Segment &segment)
{
    return firstPresent({segment.url(), segment.imagePath(), segment.source()});
}

QWidget *SharedSegmentRenderer::buildPlaceholder(bool flatRendering, const SegmentRenderOptions &render)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new MaterialIcon(MaterialIcons::imageNotSupported, 24, QColor::fromRgba(0xFF7D8E82)));
    auto *text = new ZazeText(render.applyTextTransform(SegmentMediaTexts::videoNotFound),
        TextStyle {.color = QColor::fromRgba(0xFF65786B), .fontSize = 15});
    text->setPreferredDirection(render.textDirection);
    layout->addWidget(text, 1);
    // The padding is set outside the flat check, so the row keeps the same inset in both drawings.
    DecoratedBox::Options box {.padding = {16, 16, 16, 16}};
    if (!flatRendering)
        box.decoration = {.color = QColor::fromRgba(0xFFEEEEEE), .radius = 12};
    auto *placeholder = new DecoratedBox(row, box);
    placeholder->setObjectName(u"video-placeholder"_s);
    return placeholder;
}

QWidget *SharedSegmentRenderer::build(
    const Segment &segment, const SharedSegmentOptions &options, const SegmentMediaServices &services)
{
    switch (m_kind) {
    case Kind::Divider:
        return dividerLine();
    case Kind::Image:
        return new SegmentImageBlock(segmentMediaUrls::candidates(imageAddress(segment), services.siteOriginUrl()),
            {.knownSize = knownImageSize(segment),
                .alignment = options.imageAlignment,
                .maxHeightFactor = options.imageMaxHeightFactor,
                .cornerRadius = options.imageBorderRadius},
            services);
    case Kind::Video:
        // The dereference holds because kindOf chose this kind only after the same call, with the
        // same origin, gave a value.
        return new ArticleVideoPlayer(
            *playableVideoUrl(segment, services.siteOriginUrl()), services.videoPlayerFactory());
    case Kind::VideoPlaceholder:
        return buildPlaceholder(options.render.flatRendering, options.render);
    case Kind::BookCard: {
        std::function<void()> onTap;
        if (options.onBookTap) {
            // The action and the book are captured by copy: a tap comes after construction, when
            // the segment and options passed in are gone.
            onTap = [onBookTap = options.onBookTap, book = *segment.book()] {
                GlobalErrorHandler::startGuarded(onBookTap(book));
            };
        }
        return new ArticleBookCard(*segment.book(), std::move(onTap), services, options.render.textTransform);
    }
    case Kind::Table:
        return new TableSegment(segment, options.render);
    case Kind::Text:
        break;
    }
    // Only the text view receives the highlight and the karaoke state. The bare break above leads
    // here, so the function still returns a view after the switch.
    RichTextSegmentOptions text;
    text.render = options.render;
    text.isHighlighted = options.isHighlighted;
    text.karaokeState = options.karaokeState;
    return new RichTextSegment(segment, text);
}

bool SharedSegmentRenderer::hasHeightForWidth() const
{
    return layout()->hasHeightForWidth();
}

// The layout's own margins are part of the result: a picture 200 high with the default image
// padding of 12 above and below gives 224. The value is meaningful only while hasHeightForWidth is
// true.
int SharedSegmentRenderer::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}
