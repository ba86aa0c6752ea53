/*
 * Shows the book's segments on one of two stacked surfaces, a scroll list or a page-turning area,
 * and keeps them in step with the viewer state. After a change refresh() takes a signature of what
 * the drawing depends on, compares it with the last one in m_shown and rebuilds as little as it
 * can. Both surfaces get their content through buildSegment() and buildBookPage(), which share
 * factory(). refreshSegment() and refreshKaraoke() replace a single segment outside that
 * comparison, and showSegmentActions() turns a long press into calls on the state.
 */
#include "app/widgets/reader/reader_reading_area.h"

#include "app/controllers/reader/word_viewer_state.h"
#include "app/controllers/settings_controller.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/reader/reader_editing_state.h"
#include "app/services/reader/reader_read_aloud.h"
#include "app/services/reader/reader_segment_actions.h"
#include "app/services/reader/reader_segment_text.h"
#include "app/services/reader/reader_texts.h"
#include "app/widgets/kit/draggable_bottom_sheet.h"
#include "app/widgets/kit/snack_bar.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/reader/book_page_turn_view.h"
#include "app/widgets/reader/book_page_view.h"
#include "app/widgets/reader/reader_book_area.h"
#include "app/widgets/reader/reader_scroll_list.h"
#include "app/widgets/reader/reader_scroll_surface.h"
#include "app/widgets/reader/reader_segment_action_sheet.h"
#include "app/widgets/reader/reader_segment_factory.h"
#include "app/widgets/reader/reader_segment_view.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The height a segment is given before it is built: the reader's scroll estimate for one segment.
int estimatedHeight(const Segment &segment, double fontSize, double lineHeight)
{
    const QString base = segment.baseType();
    if (base == u"image"_s)
        return 220;
    if (base == u"heading"_s)
        return 50;
    const int characters = segment.text() ? int(segment.text()->size()) : ReaderSegmentText::textLength(segment);
    // Counts 40 characters to a line: 100 characters at size 18 and line height 1.6 give 3 lines
    // of 28.8, so 86.4 + 16, cut to 102. A text without characters still gets 16.
    return int(std::ceil(characters / 40.0) * fontSize * lineHeight + 16);
}

const SettingsController *areaSettings(const QWidget *widget)
{
    // Null when no settings are found or when they are plain DisplaySettings; look() tells the two
    // apart.
    return qobject_cast<const SettingsController *>(DisplaySettings::find(widget));
}

} // namespace

ReaderReadingArea::ReaderReadingArea(WordViewerState &state, Services services, QWidget *parent)
    : QStackedWidget(parent)
    , m_state(state)
    , m_services(std::move(services))
    , m_scrollSurface(new ReaderScrollSurface(this))
    , m_bookArea(nullptr)
{
    setObjectName(u"reader-reading-area"_s);
    // The hooks are gathered before the book area is made because its constructor takes them; that
    // is why m_bookArea starts as null.
    ReaderBookArea::Hooks hooks;
    hooks.layout = [this](double height, double width) { m_state.ensurePagination(height, width); };
    hooks.pageCount = [this] { return int(m_state.place().bookPages().size()); };
    hooks.currentPage = [this] { return m_state.place().currentBookPage(); };
    hooks.makePage = [this](int index) { return buildBookPage(index); };
    hooks.pageChanged = [this](int index) { m_state.onBookPageChanged(index); };
    hooks.contentTap = [this] { m_state.handleContentTap(); };
    m_bookArea = new ReaderBookArea(
        m_services.clock, m_services.players, &m_state.pageTurnController(), std::move(hooks), this);
    // The first widget added becomes the current one, so the scroll surface shows until refresh()
    // chooses.
    addWidget(m_scrollSurface);
    addWidget(m_bookArea);
}

ReaderReadingArea::~ReaderReadingArea() = default;

ReaderScrollList *ReaderReadingArea::scrollList() const
{
    return m_scrollSurface->list();
}

ReaderReadingArea::Look ReaderReadingArea::look() const
{
    Look look;
    const SettingsController *settings = areaSettings(this);
    if (settings) {
        look.settings = SegmentSettings::of(*settings);
        look.rightToLeft = settings->useZaze();
        look.soundOn = settings->navigationSoundEnabled();
    } else {
        // Display settings without the reading ones (pictures, tests): their flags on the default reading look.
        look.settings.fontSize = 18;
        look.settings.lineHeight = 1.6;
        if (const DisplaySettings *display = DisplaySettings::find(this)) {
            look.settings.isDarkMode = display->isDarkMode();
            look.rightToLeft = display->useZaze();
            look.settings.backgroundColor = QColor::fromRgba(
                display->isDarkMode() ? SettingsController::kDarkSurface : SettingsController::kWhite);
            look.settings.textColor = display->isDarkMode() ? QColor(Qt::white) : QColor(Qt::black);
        }
    }
    // Comes last because the palette is derived from the dark flag and the background that the
    // branches above have set.
    look.palette = ReaderPalette::of(look.settings.isDarkMode, look.settings.backgroundColor);
    return look;
}

ReaderSegmentFactory ReaderReadingArea::factory(qreal contentWidth) const
{
    // The flags, positions and colours gathered here are a snapshot. A factory kept over a change
    // would go on building with the old ones, so the callers make a new one for each build.
    const Look now = look();
    ReaderSegmentFactory::Inputs inputs;
    inputs.render.settings = now.settings;
    if (now.rightToLeft) {
        // Book text goes through the reader's memo, which the search and copies share.
        inputs.render.textTransform = m_state.zazeTransform();
        inputs.render.textDirection = Qt::RightToLeft;
    }
    inputs.media = m_services.media;
    if (inputs.media.clock == nullptr)
        inputs.media.clock = &m_services.clock;
    // Services given to the area win over the state's own, here as with the clock above.
    inputs.imageFiles = m_services.imageFiles ? m_services.imageFiles : m_state.imageFiles();
    inputs.clock = &m_services.clock;
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // A height given by the services comes first, then the screen's, and 800 when there is no
    // screen.
    inputs.screenHeight
        = m_services.media.screenHeight > 0 ? m_services.media.screenHeight : (screen ? screen->size().height() : 800);
    inputs.contentWidth = contentWidth;
    inputs.ttsPosition = m_state.ttsActiveSegmentPosition();
    // Without a read-aloud object the karaoke and the reader state keep their defaults.
    if (const ReaderReadAloud *readAloud = m_state.readAloud()) {
        inputs.karaoke = readAloud->karaoke();
        inputs.readerState = readAloud->state();
    }
    inputs.narrationIndex = m_state.narrationHighlightIndex();
    inputs.searchHit = m_state.searchHitPosition();
    inputs.pdfExport = m_state.editing().isExportingOrCapturing();
    inputs.canEdit = m_state.editing().canEdit();
    inputs.isAdmin = m_state.editing().isAdmin();
    inputs.userId = m_state.currentUser();
    inputs.editing = &m_state.editing();
    // Building is const but opening the sheet is not, hence the cast. The weak pointer makes a
    // long press that comes after the area is gone do nothing.
    QPointer<ReaderReadingArea> self = const_cast<ReaderReadingArea *>(this);
    inputs.longPress = [self](int position) {
        if (self)
            self->showSegmentActions(position);
    };
    return ReaderSegmentFactory(std::move(inputs));
}

// Returns null for a position outside the list. The width is the viewport's less 48 but at least
// 200: 600 gives 552, and 230 gives 200 instead of 182. The result is wrapped by m_captureKeys,
// which visibleSegmentPositions() later asks for the positions in view.
QWidget *ReaderReadingArea::buildSegment(int position) const
{
    const QList<Segment> &segments = m_state.segments();
    if (position < 0 || position >= segments.size())
        return nullptr;
    return m_captureKeys.wrap(
        position, factory(std::max(scrollList()->viewport()->width() - 48, 200)).build(segments[position], position));
}

QWidget *ReaderReadingArea::buildBookPage(int index) const
{
    const QList<QList<int>> &pages = m_state.place().bookPages();
    if (index < 0 || index >= pages.size())
        return nullptr;
    const Look now = look();
    const QList<Segment> &segments = m_state.segments();
    // One factory serves the whole page, so its segments are all drawn from the same snapshot.
    const ReaderSegmentFactory make = factory(std::max(m_bookArea->width() - 80, 200));
    QList<QWidget *> body;
    for (const int position : pages[index]) {
        // The pages hold positions, not segments, so one that the current list does not have is
        // skipped.
        if (position >= 0 && position < segments.size())
            body.append(m_captureKeys.wrap(position, make.build(segments[position], position)));
    }
    BookPageView::Content content;
    content.bookTitle = m_state.book().title;
    content.chapterTitle = m_state.chapterTitleForPage(pages[index]);
    // Pages are counted from 0 in the code and from 1 for the reader: index 3 is page 4.
    content.number = index + 1;
    content.count = int(pages.size());
    content.bookmarked = m_state.isPageBookmarked(index, int(pages.size()));
    content.rightToLeft = now.rightToLeft;
    content.dark = now.settings.isDarkMode;
    content.paper = now.palette.bookPaper;
    content.text = now.settings.textColor;
    if (now.rightToLeft)
        content.transform = [](const QString &text) { return ZazeTextTransformer::transformText(text, true); };
    return new BookPageView(content, body);
}

ReaderReadingArea::Signature ReaderReadingArea::signatureNow() const
{
    const Look now = look();
    Signature s;
    // The storage's address stands for the list's identity and spares a comparison of its
    // segments. It also changes when the list merely moves in memory, which refreshSegment()
    // allows for.
    s.segments = m_state.segments().constData();
    s.count = m_state.segments().size();
    s.settings = now.settings;
    s.rightToLeft = now.rightToLeft;
    s.pageMode = m_state.place().isBookPageTurnMode();
    s.ttsPosition = m_state.ttsActiveSegmentPosition();
    s.narrationIndex = m_state.narrationHighlightIndex();
    s.searchHit = m_state.searchHitPosition();
    s.exporting = m_state.editing().isExportingOrCapturing();
    s.canEdit = m_state.editing().canEdit();
    s.editing = m_state.editing().viewGeneration();
    s.userId = m_state.currentUser();
    s.bookmarks = m_state.bookmarks().size();
    return s;
}

void ReaderReadingArea::refresh()
{
    const Look now = look();
    const Signature next = signatureNow();
    const bool readAloudActive = m_state.readAloud() && m_state.readAloud()->state().isActive();
    // The read-aloud object may not exist at the first refresh, so each refresh tries until it
    // does. The flag keeps later ones from subscribing again, which would rebuild the segment
    // several times for one event.
    if (!m_karaokeBound && m_state.readAloud()) {
        m_karaokeBound = true;
        QPointer<ReaderReadingArea> self = this;
        m_karaoke = m_state.readAloud()->onKaraoke([self] {
            if (self)
                self->refreshKaraoke();
        });
    }
    m_scrollSurface->setColours(now.palette.outerSurface, now.palette.paper, now.palette.shadow);
    m_bookArea->setLook({now.palette.outerSurface, now.palette.bookPaper, now.palette.shadow, now.settings.isDarkMode,
        now.rightToLeft, now.soundOn});
    if (next.pageMode) {
        setCurrentWidget(m_bookArea);
        // Page mode compares the whole signature, so a moved highlight or another count of
        // bookmarks also rebuilds the pages. A missing view means that nothing has been built yet.
        if (!m_shown || *m_shown != next || !m_bookArea->view())
            m_bookArea->refresh();
        else
            m_bookArea->relayout(); // the current page or the count may have moved; the pages' content has not
        // Stored in page mode too: on the way back to scrolling pageMode differs, and the list
        // gets its whole content anew.
        m_shown = next;
        return;
    }
    setCurrentWidget(m_scrollSurface);
    ReaderScrollList *list = scrollList();
    list->setBottomSpace(readAloudActive ? kReadAloudBottomSpace : kBottomSpace);
    list->setCacheExtent(next.exporting ? ReaderScrollList::kExportCacheExtent : ReaderScrollList::kDefaultCacheExtent);
    // These reach every item or their estimates, so the list starts again with new content. The
    // spoken position, the search hit, editing and exporting are left out because the narrower
    // branches below handle them.
    const bool whole = !m_shown || m_shown->segments != next.segments || m_shown->count != next.count
        || m_shown->settings != next.settings || m_shown->rightToLeft != next.rightToLeft
        || m_shown->pageMode != next.pageMode || m_shown->canEdit != next.canEdit || m_shown->userId != next.userId
        || m_shown->narrationIndex != next.narrationIndex;
    if (whole) {
        const double fontSize = now.settings.fontSize;
        const double lineHeight = now.settings.lineHeight;
        QPointer<ReaderReadingArea> self = this;
        // The callbacks outlive this call, so they hold the area weakly and give no widget, or a
        // height of 60, once it is gone. The font size and line height are copied; a change of
        // settings makes whole true and brings new callbacks.
        list->setContent(
            int(m_state.segments().size()),
            [self](int position) { return self ? self->buildSegment(position) : nullptr; },
            [self, fontSize, lineHeight](int position) {
                return self ? estimatedHeight(self->m_state.segments()[position], fontSize, lineHeight) : 60;
            });
    } else if (m_shown->editing != next.editing || m_shown->exporting != next.exporting) {
        // An export's flat drawing keeps the measured heights and the place: the page image starts where the
        // reader is and the reader stays there, which new estimates for the whole list would move.
        list->rebuildBuiltItems();
    } else {
        // The old place has to lose its mark and the new one to gain it: when reading moves from
        // segment 4 to 5, both are rebuilt. Absent positions are skipped.
        for (const std::optional<int> &position :
            {m_shown->ttsPosition, next.ttsPosition, m_shown->searchHit, next.searchHit}) {
            if (position)
                list->rebuildItem(*position);
        }
    }
    m_shown = next;
}

void ReaderReadingArea::refreshSegment(int position)
{
    // Changing one segment may have moved the list's storage, not what the other segments show.
    if (m_shown)
        m_shown->segments = m_state.segments().constData();
    if (currentWidget() != m_bookArea) {
        scrollList()->rebuildItem(position);
        return;
    }
    const QList<QList<int>> &pages = m_state.place().bookPages();
    // The segment is looked up in the pages, and the search ends at the first that holds it; a
    // position on no page changes nothing.
    for (int index = 0; index < pages.size(); ++index) {
        if (pages[index].contains(position)) {
            m_bookArea->refreshPage(index);
            return;
        }
    }
}

// Runs for each karaoke event, so it touches only the segment being read and leaves m_shown alone.
void ReaderReadingArea::refreshKaraoke()
{
    const std::optional<int> position = m_state.ttsActiveSegmentPosition();
    if (!position)
        return;
    if (currentWidget() == m_scrollSurface) {
        scrollList()->rebuildItem(*position);
        return;
    }
    // In a page: the one segment view is replaced where it stands.
    QWidget *page = m_bookArea->view()
        ? m_bookArea->view()->findChild<QWidget *>(u"book-page-%1"_s.arg(m_state.place().currentBookPage() + 1))
        : nullptr;
    // Pages are named by a number from 1, segments by their position from 0: with page index 3 and
    // position 17 this finds reader-segment-17 inside book-page-4. Nothing is found when the
    // spoken segment is not on the current page, and the call ends below.
    auto *old = page ? page->findChild<ReaderSegmentView *>(u"reader-segment-%1"_s.arg(*position)) : nullptr;
    if (!old || !old->parentWidget() || !old->parentWidget()->layout())
        return;
    // Built to the width of the view it replaces, not to the width that buildBookPage() works out.
    QWidget *fresh
        = m_captureKeys.wrap(*position, factory(old->width()).build(m_state.segments()[*position], *position));
    // replaceWidget() hands back the layout item of the old view, which the caller must delete;
    // the view itself is not deleted with it. It goes by deleteLater(), so it stays valid until
    // control is back in the event loop.
    delete old->parentWidget()->layout()->replaceWidget(old, fresh);
    old->deleteLater();
}

void ReaderReadingArea::showSegmentActions(int position)
{
    const QList<Segment> &segments = m_state.segments();
    // In bulk-delete mode a long press opens no sheet.
    if (position < 0 || position >= segments.size() || m_state.editing().isBulkDeleteMode())
        return;
    // A sheet still open from an earlier press is closed first, so that m_sheet refers to the
    // newest one.
    if (m_sheet)
        m_sheet->dismiss();
    const Look now = look();
    QList<ReaderSegmentActions::Item> items
        = ReaderSegmentActions::itemsFor(segments[position], m_state.editing().canEdit());
    if (!m_state.isContentLoaded()) {
        // The error paragraph of a book that did not load can be copied, never marked.
        items.removeIf([](const ReaderSegmentActions::Item &item) {
            return item.action == ReaderSegmentActions::Action::Underline
                || item.action == ReaderSegmentActions::Action::RemoveUnderline;
        });
    }
    QPointer<ReaderReadingArea> self = this;
    std::function<QString(const QString &)> transform;
    if (now.rightToLeft)
        transform = [](const QString &text) { return ZazeTextTransformer::transformText(text, true); };
    // The action gets the position from the time of the press, not the segment; the calls below
    // look the segment up again when an item is chosen.
    auto *list = new ReaderSegmentActionSheet(items, now.rightToLeft, transform, [self, position](auto action) {
        if (!self)
            return;
        if (self->m_sheet)
            self->m_sheet->dismiss(); // every item closes the sheet before acting
        using A = ReaderSegmentActions::Action;
        switch (action) {
        case A::Copy:
            self->copySegment(position);
            break;
        case A::Underline:
        case A::RemoveUnderline:
            // One call serves both items, as it toggles the underline.
            GlobalErrorHandler::startGuarded(self->m_state.toggleUnderlineSegment(position));
            break;
        case A::Edit:
            self->m_state.editing().startEditingSegment(position);
            break;
        case A::ReplaceImage:
            self->m_state.editing().toggleImageEditMode(position);
            break;
        case A::Delete:
            GlobalErrorHandler::startGuarded(self->m_state.editing().deleteSegment(position));
            break;
        case A::BulkDelete:
            self->m_state.editing().enterBulkDeleteMode();
            break;
        }
    });
    // The sheet belongs to the whole window, so it is not confined to the reading area.
    QWidget *host = window();
    m_sheet = new DraggableBottomSheet(host, list, {0.2, 0.32, 0.6});
    m_sheet->setObjectName(u"segment-actions"_s);
    m_sheet->show();
}

// While scrolling these are the segments in the list's viewport; in page mode they are all those
// of the current page, or none when the page index lies outside the pages.
QList<int> ReaderReadingArea::visibleSegmentPositions() const
{
    if (currentWidget() != m_bookArea)
        return m_captureKeys.shownIn(scrollList()->viewport());
    const QList<QList<int>> &pages = m_state.place().bookPages();
    const int page = m_state.place().currentBookPage();
    return page >= 0 && page < pages.size() ? pages[page] : QList<int>();
}

void ReaderReadingArea::copySegment(int position)
{
    const QList<Segment> &segments = m_state.segments();
    if (position < 0 || position >= segments.size())
        return;
    std::function<QString(const QString &)> zaze;
    // The same transform that factory() gives the views, so the copy is in the script the reader
    // sees.
    if (look().rightToLeft)
        zaze = m_state.zazeTransform();
    const QString text = ReaderSegmentActions::copyText(segments[position], zaze).trimmed();
    // A segment that yields only white space leaves the clipboard as it was and shows no message.
    if (text.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text);
    // The text is already copied here; without a host only the message is missing.
    if (SnackBarHost *host = SnackBarHost::of(this)) {
        host->enqueue({ReaderTexts::textCopied, SnackBarContent::Icon::CheckCircle, QColor(0x2E, 0x7D, 0x32),
            std::chrono::seconds(2)});
    }
}
