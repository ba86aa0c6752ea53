#include "segment_pages.h"

#include "app/theme/app_colors.h"
#include "app/widgets/segments/decorated_box.h"
#include "app/widgets/segments/rich_text_segment.h"
#include "app/widgets/segments/table_segment.h"
#include "app/widgets/shell/widget_snapshot.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPageMargin = 16;

QWidget *labelledBox(const Segment &segment, const RichTextSegmentOptions &options)
{
    const SegmentSettings &settings = options.render.settings;
    QString label = segment.baseType();
    if (const std::optional<QString> path = segment.imagePath())
        label += u": "_s + *path;
    else if (segment.book())
        label += u": "_s + segment.book()->title.value_or(QString());
    auto *text = new ZazeText(
        label, TextStyle {.color = withOpacity(settings.textColor, 70), .fontSize = settings.fontSize * 0.8});
    text->setTextAlign(TextAlign::Center);
    return new DecoratedBox(text,
        {.margin = {0, 8, 0, 8},
            .padding = {12, 24, 12, 24},
            .decoration = {.border = BoxDecoration::Side {withOpacity(settings.textColor, 30), 1}, .radius = 8}});
}

QWidget *pageWidget(const SegmentSettings &settings, Qt::LayoutDirection direction)
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, settings.backgroundColor);
    page->setPalette(palette);
    page->setLayoutDirection(direction);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    column->setSpacing(0);
    return page;
}

int heightAt(QWidget *widget, int width)
{
    if (QLayout *layout = widget->layout())
        layout->activate();
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

} // namespace

QWidget *segmentPages::segmentView(const Segment &segment, const RichTextSegmentOptions &options)
{
    if (segment.isTable())
        return new TableSegment(segment, options.render);
    if (segment.isImage() || segment.isVideo() || segment.isDivider() || segment.isBookCard())
        return labelledBox(segment, options);
    return new RichTextSegment(segment, options);
}

QList<QImage> segmentPages::renderPages(const QList<Segment> &segments, const RichTextSegmentOptions &options,
    int width, int pageHeight, qreal devicePixelRatio)
{
    const Qt::LayoutDirection direction = options.render.textDirection.value_or(Qt::LeftToRight);
    const int inner = width - 2 * kPageMargin;
    const int room = pageHeight - 2 * kPageMargin;
    QList<QImage> pages;
    std::unique_ptr<QWidget> page;
    int used = 0;
    const auto flush = [&] {
        if (page)
            pages += renderWidgetImage(*page, width, devicePixelRatio, options.render.settings.backgroundColor);
        page.reset();
        used = 0;
    };
    for (const Segment &segment : segments) {
        QWidget *view = segmentView(segment, options);
        view->setLayoutDirection(direction);
        const int height = heightAt(view, inner);
        if (page && used + height > room)
            flush();
        if (!page)
            page.reset(pageWidget(options.render.settings, direction));
        page->layout()->addWidget(view);
        used += height;
    }
    flush();
    return pages;
}
