/*
 * Draws the article pages and the picture viewer from fixtures: pictures painted at run time, a
 * handful of segments and a one-book library. The builders share one set of fixtures, created on
 * first use, whose services the segment widgets point into. The two page builders fill a column
 * with segment widgets and wait for the pictures before they return. Work that finishes on worker
 * threads comes back through the event loop, so the helpers here turn that loop themselves, with a
 * limit on the rounds. The widgets are returned without a parent, so the caller has to take them
 * over.
 */
#include "gallery_media.h"

#include "app/platform/system/system_clock.h"
#include "app/services/articles/article_book_links.h"
#include "app/services/images/picture_source_loader.h"
#include "app/widgets/books/full_screen_image_viewer.h"
#include "app/widgets/segments/article_segments_view.h"
#include "app/widgets/segments/shared_segment_renderer.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"
#include "gallery_books.h"
#include "offline_media.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Encodes the picture in memory, so a segment can carry it in its own url without a file. Base64
// is plain ASCII, which makes the Latin-1 conversion lossless.
QString dataUrl(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return u"data:image/png;base64,"_s + QString::fromLatin1(bytes.toBase64());
}

// The loader is declared after the network and the clock it is built with. Members are destroyed
// in reverse order, so it would go before them; keep that order when adding members.
struct MediaFixtures {
    QTemporaryDir folder;
    SystemClock clock;
    offlineMedia::OfflineClient network;
    offlineMedia::FileCovers covers;
    std::unique_ptr<PictureSourceLoader> loader;

    MediaFixtures()
    {
        loader = std::make_unique<PictureSourceLoader>(network, clock, [](const QString &) { return QString(); });
        offlineMedia::landscape({1200, 800}, QColor(0x6F, 0xA8, 0xDC), QColor(0x5B, 0x8C, 0x3A))
            .save(folder.filePath(u"steppe.png"_s), "PNG");
        offlineMedia::landscape({200, 300}, QColor(0x2F, 0x65, 0x4B), QColor(0x12, 0x30, 0x22))
            .save(folder.filePath(u"cover-abai.png"_s), "PNG");
        // The key is the book id that both the article's last card and the linked library book
        // carry. The card with the id "first" has no entry here.
        covers.files.insert(u"abai"_s, folder.filePath(u"cover-abai.png"_s));
        // The file exists and can be read but holds text, so the viewer fails at decoding and not
        // at finding the file.
        QFile broken(folder.filePath(u"broken.png"_s));
        if (broken.open(QIODevice::WriteOnly))
            broken.write("not a picture");
    }

    // Hands out pointers into this object, not copies, so the fixtures have to outlive every
    // widget built with them. The casts are needed because the method is const while the services
    // take pointers to non-const objects.
    SegmentMediaServices services() const
    {
        return {.pictures = loader.get(),
            .covers = const_cast<offlineMedia::FileCovers *>(&covers),
            .clock = const_cast<SystemClock *>(&clock),
            .videoPlayers = offlineMedia::stillVideoPlayers(),
            .siteOrigin = u"https://zelmora.kz"_s,
            .screenHeight = 900};
    }
};

// Created at the first call and kept by a pointer that is never deleted. A plain static object
// would run the destructor of QTemporaryDir at exit, which removes the folder with the pictures.
MediaFixtures &mediaFixtures()
{
    static auto *made = new MediaFixtures; // the files stay while the gallery draws
    return *made;
}

QList<Segment> articleSegments()
{
    // Static, so the picture is painted and encoded once, although the article is built anew for
    // each look.
    static const QString picture
        = dataUrl(offlineMedia::landscape({800, 450}, QColor(0xE8, 0x9F, 0x5C), QColor(0x6B, 0x7B, 0x3A)));
    // The doubled braces matter: nlohmann json reads a list of pairs that each start with a string
    // as an object, so the divider becomes an object with the single key "type".
    const ordered_json items = ordered_json::array({
        {{"type", "paragraph"}, {"text", "Дала кеңістігі туралы қысқа мақала: сурет, бейне, кесте және кітап."}},
        {{"type", "image"}, {"url", picture.toStdString()}, {"width", 800}, {"height", 450}},
        {{"type", "video"}, {"source", "file:///home/reader/video.mp4"}},
        {{"type", "video"}, {"url", "https://zelmora.kz/uploads/loading.mp4"}},
        {{"type", "video"}, {"url", "https://zelmora.kz/uploads/steppe.mp4"}},
        {{"type", "table"}, {"text", "| Ақын | Туған жылы |\n|---|---|\n| Абай | 1845 |\n| Мағжан | 1893 |"}},
        {{"type", "book_card"}, {"book", {{"id", "first"}, {"title", "Бірінші кітап"}}}},
        {{"type", "divider"}},
        {{"type", "book_card"},
            {"book",
                {{"id", "abai"}, {"title", "Абай жолы"}, {"author", "Мұхтар Әуезов"},
                    {"subtitle", "Роман-эпопея, төрт кітап"}}}},
    });
    QList<Segment> segments;
    for (const ordered_json &item : items)
        segments << Segment::fromJson(item);
    return segments;
}

// Taking the list by value puts it into the coroutine's own frame. The source lambda that calls
// this can therefore go away without taking the books along.
QCoro::Task<QList<BookModel>> readyBooks(QList<BookModel> books)
{
    co_return books;
}

// The links object is held by reference and must outlive the task. The result goes through a
// shared pointer, which the coroutine's frame keeps alive until the assignment is done.
QCoro::Task<> materializeInto(ArticleBookLinks &links, QList<Segment> segments, std::shared_ptr<QList<Segment>> into)
{
    *into = co_await links.materializeBookLinks(std::move(segments));
}

// An article body whose second paragraph links a book of a one-book library, through the reader's own link step.
QList<Segment> linkedArticleSegments()
{
    BookModel abai {.id = u"abai"_s, .title = u"Абай жолы"_s};
    // The last path part of both links below, "/books/abai-joly" and "/app/books/abai-joly". It
    // differs from the id, "abai", under which the cover is filed.
    abai.slug = u"abai-joly"_s;
    abai.author = u"Мұхтар Әуезов"_s;
    abai.category = BookCategory {.name = u"Роман-эпопея"_s};
    ArticleBookLinks::Sources sources;
    sources.libraryBooks = [abai] { return readyBooks({abai}); };
    ArticleBookLinks links(std::move(sources));
    const QList<Segment> given {
        Segment(SegmentFields {.type = u"paragraph"_s, .index = 0, .text = u"Қазақ прозасының биік шыңдары туралы."_s}),
        Segment(SegmentFields {.type = u"paragraph"_s,
            .index = 1,
            .text = u"Мұхтар Әуезовтің [LINK url=\"/books/abai-joly\"]Абай жолы[/LINK] романы ақынның өмірін "
                    u"суреттейді."_s}),
        Segment(
            SegmentFields {.type = u"paragraph"_s, .index = 2, .text = u"[LINK url=/app/books/abai-joly][/LINK]"_s}),
        Segment(SegmentFields {.type = u"paragraph"_s, .index = 3, .text = u"Роман төрт кітаптан тұрады."_s}),
    };
    // An empty list stands for "no answer yet", which works because the article given has four
    // paragraphs.
    auto shown = std::make_shared<QList<Segment>>();
    // A QCoro task starts at the call, so the work is already under way before the loop begins.
    QCoro::Task<> building = materializeInto(links, given, shown);
    // The slug index is built on a worker; the answer comes back through the event loop.
    for (int round = 0; round < 100 && shown->isEmpty(); ++round) {
        // The wait comes first so that the worker's answer is already queued when the events are
        // processed. With event rounds alone, all 100 could pass before the worker is done.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    // If no answer came within the rounds, the page shows the paragraphs as given, link tags
    // included, and not an empty column.
    return shown->isEmpty() ? given : *shown;
}

} // namespace

namespace galleryMedia {

SegmentSettings readingSettings(bool dark)
{
    // The colours are written as AARRGGBB and fromRgba keeps the alpha byte, so the leading FF is
    // what makes them opaque.
    return {.fontSize = 17,
        .lineHeight = 1.6,
        .isDarkMode = dark,
        .textColor = dark ? QColor::fromRgba(0xFFE5E7EB) : QColor::fromRgba(0xFF1F2937),
        .backgroundColor = QColor::fromRgba(dark ? 0xFF111827 : 0xFFFFFFFF)};
}

QWidget *bookLinksPage(gallerySegments::Look look)
{
    MediaFixtures &f = mediaFixtures();
    auto *page = new QWidget;
    // A child widget does not paint its Window colour unless this is set; without it the dark look
    // would lose its background once the page has a parent.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, readingSettings(look.dark).backgroundColor);
    page->setPalette(palette);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    SharedSegmentOptions options;
    options.render = {.settings = readingSettings(look.dark)};
    if (look.zaze) {
        options.render.textTransform = [](const QString &text) { return ZazeTextTransformer::convert(text); };
        options.render.textDirection = Qt::RightToLeft;
    }
    options.onBookTap = [](BookCardData) -> QCoro::Task<> { co_return; };
    // Each segment gets a renderer of its own, unlike in articlePage, where one view takes the
    // whole list. The temporary list lives until the loop ends.
    for (const Segment &segment : linkedArticleSegments())
        column->addWidget(new SharedSegmentRenderer(segment, options, f.services()));
    galleryBooks::waitForPictures();
    return page;
}

QWidget *articlePage(gallerySegments::Look look)
{
    MediaFixtures &f = mediaFixtures();
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, readingSettings(look.dark).backgroundColor);
    page->setPalette(palette);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    SegmentRenderOptions::TextTransform transform;
    // Left unset for Cyrillic, so no direction is forced on the segments; the Zaze look sets both
    // the text conversion and right to left.
    std::optional<Qt::LayoutDirection> direction;
    if (look.zaze) {
        transform = [](const QString &text) { return ZazeTextTransformer::convert(text); };
        direction = Qt::RightToLeft;
    }
    column->addWidget(new ArticleSegmentsView(
        articleSegments(), readingSettings(look.dark), transform, direction,
        [](BookCardData) -> QCoro::Task<> { co_return; }, f.services()));
    SharedSegmentOptions options;
    options.render = {.settings = readingSettings(look.dark), .textTransform = transform, .textDirection = direction};
    // The title is present but made of spaces only, and the author is absent.
    column->addWidget(new SharedSegmentRenderer(
        Segment::fromJson({{"type", "book_card"}, {"book", {{"id", "blank"}, {"title", "   "}}}}), options,
        f.services()));
    galleryBooks::waitForPictures();
    return page;
}

// Qt polishes a widget once, before it is first shown, so a text that moved under another parent
// gets no second Polish event by itself. The event is sent, not posted: it is handled before the
// call returns and can live on the stack. The root itself is not among its children and is left
// out.
void followScript(QWidget *root)
{
    for (ZazeText *text : root->findChildren<ZazeText *>()) {
        QEvent polish(QEvent::Polish);
        QCoreApplication::sendEvent(text, &polish);
    }
}

QWidget *imageViewer(bool broken)
{
    MediaFixtures &f = mediaFixtures();
    auto *viewer = new FullScreenImageViewer(f.folder.filePath(broken ? u"broken.png"_s : u"steppe.png"_s), f.clock);
    viewer->setMinimumHeight(560);
    // Ends as soon as the viewer leaves Loading, whether the picture was read or refused, and
    // after 100 rounds at the latest.
    for (int round = 0; round < 100 && viewer->state() == FullScreenImageViewer::State::Loading; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    // A still picture: the opening fade at its end.
    viewer->finishOpening();
    return viewer;
}

} // namespace galleryMedia
