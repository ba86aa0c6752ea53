/*
 * Turns content segments into page images without a network. A view is built for each segment from
 * one shared set of offline media services, the pictures are given time to load, and only then are
 * the views measured and placed on pages. The order matters, since a picture can change its view's
 * height once its size is known. A page owns the views placed on it and is deleted as soon as it
 * has been drawn.
 */
#include "segment_pages.h"

#include "app/platform/system/system_clock.h"
#include "app/services/images/picture_source_loader.h"
#include "app/shell/widget_snapshot.h"
#include "app/widgets/segments/shared_segment_renderer.h"
#include "offline_media.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Applied on all four sides, so a page loses 32 pixels in width and in height.
constexpr int kPageMargin = 16;

// The tool draws offline: pictures from "data:" addresses, videos as still frames (or loading, for an address
// whose path holds "loading").
struct ToolMedia {
    SystemClock clock;
    offlineMedia::OfflineClient network;
    offlineMedia::FileCovers covers;
    // Must stay below `network` and `clock`: members are built in the order they are declared, and
    // the loader is built from those two.
    PictureSourceLoader loader {network, clock, [](const QString &) { return QString(); }};

    // Hands out pointers into this object, so it must outlive the views that receive them. The
    // page height takes the place of the screen height.
    SegmentMediaServices services(int pageHeight)
    {
        return {.pictures = &loader,
            .covers = &covers,
            .clock = &clock,
            .videoPlayers = offlineMedia::stillVideoPlayers(),
            .siteOrigin = {},
            .screenHeight = qreal(pageHeight)};
    }
};

// Builds the media on the first call and gives the same object from then on, so the views share
// one loader. It is never deleted, which keeps the pointers from services() valid until the
// process ends.
ToolMedia &toolMedia()
{
    static auto *media = new ToolMedia; // lives while pictures load
    return *media;
}

// Lets pictures decode on their workers and the views take their sizes.
void settlePictures()
{
    // One pass may not be enough: waitForDone lets the workers finish, then processEvents delivers
    // their results, and handling those can start new work. The number of rounds is fixed, so this
    // ends even if events keep coming.
    for (int round = 0; round < 30; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

// Returns a page without a parent, so the caller must own it; renderPages puts it in a unique_ptr.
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

// Activating the layout first brings it up to date with the current contents. Widgets whose height
// does not depend on their width are measured by their size hint instead.
int heightAt(QWidget *widget, int width)
{
    if (QLayout *layout = widget->layout())
        layout->activate();
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

} // namespace

// The view has no parent, so it belongs to the caller until it is put into a layout.
QWidget *segmentPages::segmentView(const Segment &segment, const RichTextSegmentOptions &options, int pageHeight)
{
    SharedSegmentOptions shared;
    shared.render = options.render;
    shared.isHighlighted = options.isHighlighted;
    shared.karaokeState = options.karaokeState;
    // The book reader's spacing.
    shared.dividerPadding = {0, 16, 0, 16};
    return new SharedSegmentRenderer(segment, shared, toolMedia().services(pageHeight));
}

// Fills pages from top to bottom and breaks only between segments. With a page height of 900 the
// room is 868: segments of 400, 400 and 300 put the first two on one page (800), and the third
// would make 1100, so it starts the next.
QList<QImage> segmentPages::renderPages(const QList<Segment> &segments, const RichTextSegmentOptions &options,
    int width, int pageHeight, qreal devicePixelRatio)
{
    const Qt::LayoutDirection direction = options.render.textDirection.value_or(Qt::LeftToRight);
    const int inner = width - 2 * kPageMargin;
    const int room = pageHeight - 2 * kPageMargin;
    QList<QImage> pages;
    std::unique_ptr<QWidget> page;
    int used = 0;
    // Draws the current page and deletes it together with its views, then starts the count again.
    // Without a page it adds no image, so calling it for an empty list is harmless.
    const auto flush = [&] {
        if (page)
            pages += renderWidgetImage(*page, width, devicePixelRatio, options.render.settings.backgroundColor);
        page.reset();
        used = 0;
    };
    // All the views are made before the wait below, so their pictures load together and one wait
    // serves them all.
    QList<QWidget *> views;
    for (const Segment &segment : segments)
        views << segmentView(segment, options, pageHeight);
    settlePictures();
    for (QWidget *view : views) {
        view->setLayoutDirection(direction);
        const int height = heightAt(view, inner);
        // The test for a page lets a segment taller than the room through when it comes first on a
        // page. Such a segment gets its page, and the one after it no longer fits and goes to a
        // new page, with no blank page between.
        if (page && used + height > room)
            flush();
        if (!page)
            page.reset(pageWidget(options.render.settings, direction));
        // Adding the view makes it a child of the page, which passes its ownership on from here.
        page->layout()->addWidget(view);
        used += height;
    }
    // The last page is still open when the loop ends, as a page is otherwise drawn only when the
    // next segment does not fit.
    flush();
    return pages;
}
