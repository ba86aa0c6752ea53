/*
 * Builds the book reader and its separate parts for the gallery from fixture books written to
 * temporary folders, with storage in memory and services that do nothing. One path makes a reader,
 * starts it and waits for its content in a single call. The other only builds the reader:
 * showFixtureBook then shows its page off screen, starts it and lets it settle, and openPanel can
 * follow. Loading is asynchronous, so these functions run the event loop with time limits and
 * carry on quietly when a limit is reached. They must therefore be called on the GUI thread, and
 * other pending events may be handled meanwhile.
 */
#include "gallery_reader.h"

#include "app/platform/system/system_clock.h"
#include "app/screens/reader/word_viewer_screen.h"
#include "app/services/downloads/book_image_files.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/reader/reading_place_services.h"
#include "app/storage/memory_store.h"
#include "app/widgets/reader/book_page_turn_view.h"
#include "app/widgets/reader/bookmark_ribbon_painter.h"
#include "app/widgets/reader/page_corner_cue_painter.h"
#include "app/widgets/reader/paper_grain_painter.h"
#include "app/widgets/reader/physical_book_frame_painter.h"
#include "app/widgets/reader/reader_book_area.h"
#include "app/widgets/reader/reader_bookmarks_panel.h"
#include "app/widgets/reader/reader_contents_panel.h"
#include "app/widgets/reader/reader_page_dock.h"
#include "app/widgets/reader/reader_paint_box.h"
#include "app/widgets/reader/reader_reading_area.h"
#include "app/widgets/reader/reader_search_panel.h"
#include "app/widgets/reader/reader_top_bar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Reports that go nowhere: the picture saves nothing.
class SilentReadingPlaceServices : public ReadingPlaceServices {
public:
    // The stored progress is always 0, so no earlier reading place comes from here.
    QCoro::Task<double> storedReadingProgress(QString) override { co_return 0.0; }
    QCoro::Task<> updateReadingProgress(QString, double) override { co_return; }
    QCoro::Task<> updateLibraryProgress(QString, double) override { co_return; }
    QCoro::Task<> recordSessionProgress(QString, qint64, QDateTime) override { co_return; }
    // Answers true although nothing is sent, so the caller sees a completed push.
    QCoro::Task<bool> pushContentReadProgress(QString, qint64, qint64) override { co_return true; }
    QCoro::Task<> recordContinueReading(BookModel, QString, double) override { co_return; }
    QCoro::Task<> recordReminderSession(qint64, BookModel, QDateTime, QString) override { co_return; }
    void recordInterest(const BookModel &, int) override { }
    void trackBookOpen(const BookModel &) override { }
    void trackBookSave(const BookModel &) override { }
    void trackEvent(const QString &, const QString &, const ordered_json &, qint64, qint64) override { }
};

// Written to disk byte for byte as the book's segments file. Each index equals the entry's place
// in the array.
const char *const kFixtureBook = R"([
  {"type":"heading","index":0,"text":"Бірінші тарау"},
  {"type":"paragraph","index":1,"text":"Абай қаладан ауылға қайтып келе жатты. Күз еді, дала сарғайып, жел салқын соға бастаған."},
  {"type":"paragraph","index":2,"text":"Жол ұзақ болса да, оның көңілі көтеріңкі еді: алдында туған ауылы, анасы мен әжесі күтіп отыр."}
])";

// The id is the same as in currentOwnerId of fixtureBookReader and in editedBy of the fixture
// book's paragraph 5. Change all three together, or the edited paragraph no longer belongs to the
// reader's owner.
QCoro::Task<std::optional<QString>> QCoroTaskOfEditor()
{
    co_return std::optional<QString>(u"u-editor"_s);
}

} // namespace

namespace galleryReader {

// Makes, starts and loads a reader with a two-paragraph book and nobody signed in. The page
// becomes its parent.
QWidget *loadedReader(QWidget *page, bool controlsHidden)
{
    static SystemClock clock;
    // Static, because the reader loads from this folder after the setup below; the folder is
    // removed when the program ends. Repeated calls share it and write the same file again.
    static QTemporaryDir support;
    const QString folder = support.path() + u"/books/abai-joly"_s;
    QDir().mkpath(folder + u"/segments"_s);
    QFile file(folder + u"/segments/book_segments.json"_s);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(kFixtureBook);
    file.close();

    // The directory callback joins this root, "/books/" and the book's id, so the id given to the
    // screen below must equal the folder name "abai-joly". Otherwise the reader looks in a folder
    // that was never written.
    const QString root = support.path();
    WordViewerState::Dependencies dependencies {.clock = clock,
        .store = std::make_shared<MemoryStore>(),
        .services = std::make_shared<SilentReadingPlaceServices>(),
        .editing = nullptr,
        .content = {.bookDirectory
            = [root](QString id) -> QCoro::Task<std::optional<QString>> { co_return root + u"/books/"_s + id; },
            .downloadBook = [](BookModel) -> QCoro::Task<> { co_return; },
            .updateDownloadStatus = [](QString, bool) -> QCoro::Task<> { co_return; },
            .recordDownloaded = [](QString, QString) -> QCoro::Task<> { co_return; }},
        .loadOwnerId = {},
        .currentOwnerId = [] { return std::optional<QString>(); },
        .typography = {}};
    auto *screen = new WordViewerScreen(
        BookModel {.id = u"abai-joly"_s, .title = u"Абай жолы"_s}, clock, std::move(dependencies), {}, page);
    screen->setMinimumHeight(560);
    screen->start();
    // The content is read on a worker; the picture waits for it (briefly).
    QElapsedTimer waited;
    waited.start();
    // Each turn handles events for about 20 ms at most, and after 5 seconds the reader is returned
    // even if it is still loading.
    while (screen->state().isLoading() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The tap comes after the wait, so that it normally meets loaded content and not the loading
    // view.
    if (controlsHidden)
        screen->state().handleContentTap();
    return screen;
}

} // namespace galleryReader

namespace {

// One book with the different kinds of block: headings, plain, underlined and edited paragraphs, a
// picture, a table and a subheading. The indexes run from 0 to 13 in array order. The picture's
// display size of 300 by 150 is half of what writeSteppePicture draws, so a change to one should
// keep the 2 to 1 shape of the other.
const char *const kBookWithEverything = R"([
  {"type":"heading [!TITLE]","index":0,"text":"Абай жолы"},
  {"type":"heading [!TITLE]","index":1,"text":"Бірінші тарау. Қайту"},
  {"type":"paragraph","index":2,"text":"Абай қаладан ауылға қайтып келе жатты. Күз еді, дала сарғайып, жел салқын соға бастаған. Жол ұзақ болса да, оның көңілі көтеріңкі еді: алдында туған ауылы, анасы мен әжесі күтіп отыр."},
  {"type":"image","index":3,"url":"images/steppe.png","displayWidth":300,"displayHeight":150},
  {"type":"paragraph","index":4,"text":"Атшабар мен жолдасы алда келе жатты. Олар әр белеске шыққан сайын артқа қарап, жас мырзаның қалып қоймағанын тексеріп отырды.","underline":true},
  {"type":"paragraph","index":5,"text":"Бұл жолы ескі мәтін.","editedText":"Бұл абзацты редактор түзеткен: ауыл түтіні алыстан көрінді.","editedBy":"u-editor"},
  {"type":"table","index":6,"data":[["Ай","Күн саны"],["Қыркүйек","30"],["Қазан","31"]]},
  {"type":"paragraph [!SUBHEADING]","index":7,"text":"Күзгі жол"},
  {"type":"paragraph","index":8,"text":"Кешке қарай олар Шыңғыс тауының етегіне жетті. Тау басын бұлт басып, күн батысы қызарып тұрды."},
  {"type":"paragraph","index":9,"text":"Ауылға жақындаған сайын Абайдың жүрегі жиі соғып, ат басын тежей алмай келе жатты. Әр төбе, әр бұлақ оған таныс еді: бала кезінде осы жерлерде асық ойнап, құлын қуған."},
  {"type":"paragraph","index":10,"text":"Үйге кіргенде әжесі оны құшақтап, маңдайынан иіскеді. Анасы үндемей, тек көзіне жас алды."},
  {"type":"heading [!TITLE]","index":11,"text":"Екінші тарау. Ауыл"},
  {"type":"paragraph","index":12,"text":"Ертеңіне ауылдың үлкендері жиналып, жас мырзаның оқуы туралы сұрастырды. Абай қаладағы медресе, ұстаздары мен кітаптары жайлы әңгімеледі."},
  {"type":"paragraph","index":13,"text":"Әкесі Құнанбай бұл әңгімені алыстан тыңдап отырды. Оның жүзінен не ойлағанын білу қиын еді."}
])";

// The book's picture files, all of them the one picture drawn for the gallery.
class GalleryImageFiles : public BookImageFiles {
public:
    explicit GalleryImageFiles(QString path)
        : m_path(std::move(path))
    {
    }
    // Reports each picture as present, whatever is asked for, and the two methods below both lead
    // to the one path.
    QCoro::Task<bool> isImageDownloaded(QString) override { co_return true; }
    QString getLocalImagePath(const QString &) override { return m_path; }
    QCoro::Task<QString> downloadImage(QString) override
    {
        const QString path = m_path;
        co_return path;
    }

private:
    QString m_path;
};

void writeSteppePicture(const QString &path)
{
    // A new QImage has undefined pixels; the gradient covers the whole rectangle before anything
    // else is drawn.
    QImage picture(600, 300, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(0x7D, 0xB9, 0xE8));
    sky.setColorAt(0.6, QColor(0xF6, 0xE3, 0xB4));
    sky.setColorAt(1, QColor(0xC8, 0x9B, 0x5A));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor(0x8A, 0x6A, 0x3B));
    painter.setPen(Qt::NoPen);
    // The hills are ellipses centred below the lower edge, so only their tops show: 330 minus 110
    // puts the first top at 220 of 300, and the second one reaches 240.
    painter.drawEllipse(QPointF(160, 330), 260, 110);
    painter.drawEllipse(QPointF(470, 340), 240, 100);
    // The painter is finished before the image is written out.
    painter.end();
    picture.save(path, "PNG");
}

// Runs the event loop until done answers true or the limit passes, then five more turns for
// follow-up work such as layout and repaints. The caller is not told which of the two ended the
// wait. A condition that is always false turns the call into a fixed delay, as with the 50 ms wait
// in showFixtureBook.
void settle(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

namespace galleryReader {

// Writes a new book folder, fills the store and builds the reader, but does not start it;
// showFixtureBook or searchPanel does that. The page becomes the reader's parent.
QWidget *fixtureBookReader(QWidget *page, bool pageMode, std::shared_ptr<ReaderEditingState> editing)
{
    static SystemClock clock;
    static QTemporaryDir support;
    static int made = 0;
    // Each reader its own folder: an editing look may change its book.
    const QString id = (pageMode ? u"abai-pages-"_s : u"abai-scroll-"_s) + QString::number(++made);
    const QString folder = support.path() + u"/books/"_s + id;
    QDir().mkpath(folder + u"/segments"_s);
    QDir().mkpath(folder + u"/images"_s);
    QFile file(folder + u"/segments/book_segments.json"_s);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(kBookWithEverything);
    file.close();
    const QString picture = folder + u"/images/steppe.png"_s;
    writeSteppePicture(picture);

    // The mode and the bookmark go into the store before the screen is built, so they are there
    // when the reader looks for them.
    auto store = std::make_shared<MemoryStore>();
    // Page mode, on page 2; a bookmark a little way into the book marks it.
    (void)store->setBool(u"book_page_turn_mode_"_s + id, pageMode);
    (void)store->setStringList(
        u"bookmarks_"_s + id, {uR"({"pageNumber":1,"scrollPosition":380.0,"title":"Қайту","note":null})"_s});
    const QString root = support.path();
    WordViewerState::Dependencies dependencies {.clock = clock,
        .store = store,
        .services = std::make_shared<SilentReadingPlaceServices>(),
        .editing = std::move(editing),
        .content = {.bookDirectory
            = [root](QString id) -> QCoro::Task<std::optional<QString>> { co_return root + u"/books/"_s + id; },
            .downloadBook = [](BookModel) -> QCoro::Task<> { co_return; },
            .updateDownloadStatus = [](QString, bool) -> QCoro::Task<> { co_return; },
            .recordDownloaded = [](QString, QString) -> QCoro::Task<> { co_return; }},
        .loadOwnerId = [] { return QCoroTaskOfEditor(); },
        .currentOwnerId = [] { return std::optional<QString>(u"u-editor"_s); },
        .typography = {}};
    // The path is captured by value, because the factory can be called long after this function
    // has returned. Both arguments are ignored.
    dependencies.makeImageFiles = [picture](QString, QString) -> std::shared_ptr<BookImageFiles> {
        return std::make_shared<GalleryImageFiles>(picture);
    };
    auto *screen
        = new WordViewerScreen(BookModel {.id = id, .title = u"Абай жолы"_s}, clock, std::move(dependencies), {}, page);
    // Scrolling gets a taller screen so that more of the book fits into the picture.
    screen->setMinimumHeight(pageMode ? 860 : 1500);
    return screen;
}

// Starts a reader from fixtureBookReader and brings it to the state to be drawn. An index of 0 or
// more is for a reader built in page mode, and a negative one is for scrolling.
void showFixtureBook(QWidget *page, QWidget *reader, int pageIndex)
{
    auto *screen = qobject_cast<WordViewerScreen *>(reader);
    if (!screen)
        return;
    // Shown off screen at the picture's size, so that the book lays out its pages and pictures load.
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    // A fixed 50 ms delay gives the shown page time to be laid out before the reader starts
    // loading.
    settle([] { return false; }, 50);
    screen->start();
    // Waits for the bookmarks as well as the content. The fixture stores one, so the condition can
    // come true; a book without any would use up the whole 5 seconds.
    settle([screen] { return !screen->state().isLoading() && !screen->state().bookmarks().isEmpty(); }, 5000);
    // The hit is set directly, without a search being run.
    screen->state().setSearchHitPosition(8);
    const bool pageMode = pageIndex >= 0;
    if (pageMode)
        screen->state().place().setCurrentBookPage(pageIndex);
    // The refresh follows the hit and the page number, so that it draws both, and in page mode the
    // book area is rebuilt last, from the final state.
    screen->readingArea()->refresh();
    if (pageMode)
        screen->readingArea()->bookArea()->rebuildNow();
    // Pictures load from the folder and fade in.
    settle([] { return false; }, 900);
}

QWidget *topBar(QWidget *page, bool pageMode, bool panelOpen)
{
    auto *bar = new ReaderTopBar(u"Абай жолы. Бірінші кітап: қалың елі қазағым, қайран жұртым"_s, {}, page);
    // The values go by position: page mode and the open panel first, then three flags left off.
    // Reordering the look's fields would change their meaning here without an error.
    bar->setLook({pageMode, panelOpen, false, false, false});
    return bar;
}

QWidget *pageDock(QWidget *page, int shown, int pages)
{
    auto *dock = new ReaderPageDock({}, page);
    // The result is dereferenced directly, so pages and shown must be a pair for which a model
    // exists.
    dock->setModel(*ReaderPageDockModel::of(pages, shown, std::nullopt));
    dock->setFixedWidth(ReaderPageDock::kMaxWidth - 100);
    return dock;
}

// Without filled, setEntries is not called at all and the panel shows what it starts with.
QWidget *contentsPanel(QWidget *page, bool filled)
{
    auto *panel = new ReaderContentsPanel({}, {}, page);
    if (filled) {
        // Made for the panel alone and not read from the fixture book. Numbers 0, 1, 7 and 11
        // match headings there, but 14 lies beyond its last index, 13. The entries include a lone
        // dash and a very long title.
        panel->setEntries({
            {0, 0, u"Абай жолы"_s, true},
            {1, 1, u"Бірінші тарау. Қайту"_s, true},
            {7, 7, u"Күзгі жол"_s, false},
            {9, 9, u"—"_s, false},
            {11, 11, u"Екінші тарау. Ауыл: үлкендер жиналып, жас мырзаның оқуы туралы ұзақ сұрастырған күз кеші"_s,
                true},
            {14, 14, u"Құнанбай"_s, false},
        });
    }
    panel->setFixedWidth(300);
    return panel;
}

QWidget *bookmarksPanel(QWidget *page, bool filled)
{
    auto *panel = new ReaderBookmarksPanel({}, {}, page);
    if (filled) {
        // The three cover no note, a long note and a short one. The first repeats the page,
        // position and title that fixtureBookReader puts into its store.
        panel->setBookmarks({
            {1, 380.0, u"Қайту"_s, std::nullopt},
            {4, 1900.0, u"Шыңғыс тауы"_s,
                u"Күн батысы қызарып тұрды — осы жерден қайта оқу керек, 2019 жылғы басылым"_s},
            {7, 3200.0, u"Құнанбай"_s, u"Әкесі"_s},
        });
    }
    panel->setFixedWidth(280);
    return panel;
}

// Both calls toggle, so the panel must be closed beforehand; a second call with the same choice
// would close it again. A widget that is not a WordViewerScreen is left alone.
void openPanel(QWidget *reader, bool contents)
{
    auto *screen = qobject_cast<WordViewerScreen *>(reader);
    if (!screen)
        return;
    if (contents)
        screen->state().toggleContentsPanel();
    else
        screen->state().toggleBookmarksPanel();
    settle([] { return false; }, 100);
}

// The panel works on the state held by a hidden scrolling reader. Both are children of the page,
// and the reader must stay alive as long as the panel does.
QWidget *searchPanel(QWidget *page, bool filled)
{
    auto *screen = qobject_cast<WordViewerScreen *>(fixtureBookReader(page, false));
    if (!screen)
        return nullptr;
    // The reader holds the state the panel shows; it stays hidden behind the picture.
    screen->hide();
    screen->start();
    settle([screen] { return !screen->state().isLoading(); }, 5000);
    auto *panel = new ReaderSearchPanel(screen->state(), page);
    if (filled) {
        BookSearch &search = screen->state().search();
        // The search runs asynchronously, so its results are awaited for up to 5 seconds. With no
        // match the full time passes and the panel is shown without results.
        GlobalErrorHandler::startGuarded(search.perform(u"абай"_s));
        settle([&search] { return !search.results().isEmpty(); }, 5000);
        // Moves to the second result, index 1, and to none if there are fewer than two.
        if (search.results().size() > 1)
            search.goTo(search.results()[1]);
    }
    panel->refresh();
    return panel;
}

// Puts six boxes in a row: two page frames, the grain, the ribbon and two corner cues, with
// left-to-right before right-to-left in each pair. The row has no parent, so the caller takes it
// over.
QWidget *bookPainters(bool dark)
{
    auto *row = new QWidget;
    row->setObjectName(u"book-painters"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setSpacing(18);
    // fromRgba reads the top byte as alpha, so both values begin with FF to keep the paper opaque.
    const QColor paper = QColor::fromRgba(dark ? 0xFF111827 : 0xFFFCF9F2);
    const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
    // Each box fills its background first and then lets the painter draw over it. The lambdas
    // capture by value because painting happens after this function has returned.
    auto add = [layout](QSize size, ReaderPaintBox::Paint paint, QColor background) {
        auto *box = new ReaderPaintBox(
            [paint, background](QPainter &p, QSizeF s) {
                p.fillRect(QRectF(QPointF(0, 0), s), background);
                paint(p, s);
            },
            nullptr);
        box->setFixedSize(size);
        layout->addWidget(box, 0, Qt::AlignTop);
    };
    for (const bool rtl : {false, true}) {
        add(
            QSize(150, 210),
            [paper, dark, rtl](QPainter &p, QSizeF s) { PhysicalBookFramePainter(paper, dark, rtl, 0.35).paint(p, s); },
            Qt::transparent);
    }
    add(
        QSize(120, 120), [dark, ink](QPainter &p, QSizeF s) { PaperGrainPainter(dark, ink).paint(p, s); }, paper);
    add(
        QSize(18, 40), [](QPainter &p, QSizeF s) { BookmarkRibbonPainter().paint(p, s); }, paper);
    for (const bool rtl : {false, true}) {
        add(
            QSize(52, 52),
            [paper, dark, rtl](QPainter &p, QSizeF s) { PageCornerCuePainter(paper, dark, rtl).paint(p, s); }, paper);
    }
    // The stretch takes up the spare width, so the boxes stay together at the row's start.
    layout->addStretch();
    return row;
}

} // namespace galleryReader
