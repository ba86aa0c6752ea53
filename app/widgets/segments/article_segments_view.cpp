/*
 * Lays out an article's segments in one column, building a SharedSegmentRenderer for each segment
 * that displaySegments() keeps. All renderers get the same options and services, and the settings
 * are resolved once, during construction.
 */
#include "app/widgets/segments/article_segments_view.h"

#include "app/controllers/settings_controller.h"
#include "app/widgets/segments/shared_segment_renderer.h"

#include <QVBoxLayout>

namespace {

// The cast gives null both when no display settings are found and when they are not a
// SettingsController; default settings are used then.
SegmentSettings providedSettings(const QWidget *parent)
{
    if (const auto *controller = qobject_cast<const SettingsController *>(DisplaySettings::find(parent)))
        return SegmentSettings::of(*controller);
    return {};
}

} // namespace

ArticleSegmentsView::ArticleSegmentsView(QList<Segment> segments, std::optional<SegmentSettings> settings,
    SegmentRenderOptions::TextTransform textTransform, std::optional<Qt::LayoutDirection> textDirection,
    SharedSegmentOptions::BookTap onBookTap, SegmentMediaServices services, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("article-segments"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // No spacing here: the gaps between segments come from the paddings in the options below.
    column->setSpacing(0);
    SharedSegmentOptions options {
        .render = {.settings = settings ? *settings : providedSettings(parent),
            .textTransform = std::move(textTransform),
            .textDirection = textDirection,
            .flatRendering = false},
        .isHighlighted = false,
        .karaokeState = std::nullopt,
        .onBookTap = std::move(onBookTap),
        .dividerPadding = {0, 12, 0, 12},
        .imagePadding = {0, 12, 0, 12},
        .tablePadding = {0, 8, 0, 8},
        .textPadding = {0, 0, 0, 10},
    };
    for (const Segment &segment : displaySegments(segments)) {
        auto *item = new SharedSegmentRenderer(segment, options, services);
        // addWidget() makes the view the renderer's parent, so m_items only refers to the
        // renderers and does not own them.
        column->addWidget(item);
        m_items << item;
    }
}

// For text1, cardA, text2, cardB the result is text1, text2, cardB. A book card without a book
// counts as an ordinary segment and keeps its place.
QList<Segment> ArticleSegmentsView::displaySegments(const QList<Segment> &segments)
{
    QList<Segment> shown;
    std::optional<Segment> lastCard;
    for (const Segment &segment : segments) {
        if (segment.isBookCard() && segment.book())
            lastCard = segment;
        else
            shown << segment;
    }
    if (lastCard)
        shown << *lastCard;
    return shown;
}

int ArticleSegmentsView::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}
