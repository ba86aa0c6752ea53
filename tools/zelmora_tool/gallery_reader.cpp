#include "gallery_reader.h"

#include "app/platform/system_clock.h"
#include "app/screens/reader/word_viewer_screen.h"
#include "app/services/reader/reading_place_services.h"
#include "app/storage/memory_store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Reports that go nowhere: the picture saves nothing.
class SilentReadingPlaceServices : public ReadingPlaceServices {
public:
    QCoro::Task<double> storedReadingProgress(QString) override { co_return 0.0; }
    QCoro::Task<> updateReadingProgress(QString, double) override { co_return; }
    QCoro::Task<> updateLibraryProgress(QString, double) override { co_return; }
    QCoro::Task<> recordSessionProgress(QString, qint64, QDateTime) override { co_return; }
    QCoro::Task<bool> pushContentReadProgress(QString, qint64, qint64) override { co_return true; }
    QCoro::Task<> recordContinueReading(BookModel, QString, double) override { co_return; }
    QCoro::Task<> recordReminderSession(qint64, BookModel, QDateTime, QString) override { co_return; }
    void recordInterest(const BookModel &, int) override { }
    void trackBookOpen(const BookModel &) override { }
    void trackEvent(const QString &, const QString &, const ordered_json &, qint64, qint64) override { }
};

const char *const kFixtureBook = R"([
  {"type":"heading","index":0,"text":"Бірінші тарау"},
  {"type":"paragraph","index":1,"text":"Абай қаладан ауылға қайтып келе жатты. Күз еді, дала сарғайып, жел салқын соға бастаған."},
  {"type":"paragraph","index":2,"text":"Жол ұзақ болса да, оның көңілі көтеріңкі еді: алдында туған ауылы, анасы мен әжесі күтіп отыр."}
])";

} // namespace

namespace galleryReader {

QWidget *loadedReader(QWidget *page, bool controlsHidden)
{
    static SystemClock clock;
    static QTemporaryDir support;
    const QString folder = support.path() + u"/books/abai-joly"_s;
    QDir().mkpath(folder + u"/segments"_s);
    QFile file(folder + u"/segments/book_segments.json"_s);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(kFixtureBook);
    file.close();

    const QString root = support.path();
    WordViewerState::Dependencies dependencies {clock, std::make_shared<MemoryStore>(),
        std::make_shared<SilentReadingPlaceServices>(), nullptr,
        {[root](QString id) -> QCoro::Task<std::optional<QString>> { co_return root + u"/books/"_s + id; },
            [](QString) -> QCoro::Task<> { co_return; }, [](QString, bool) -> QCoro::Task<> { co_return; },
            [](QString, QString) -> QCoro::Task<> { co_return; }},
        {}, {}, [] { return std::optional<QString>(); }, {}};
    auto *screen = new WordViewerScreen(
        BookModel {.id = u"abai-joly"_s, .title = u"Абай жолы"_s}, clock, std::move(dependencies), page);
    screen->setMinimumHeight(560);
    screen->start();
    // The content is read on a worker; the picture waits for it (briefly).
    QElapsedTimer waited;
    waited.start();
    while (screen->state().isLoading() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (controlsHidden)
        screen->state().handleContentTap();
    return screen;
}

} // namespace galleryReader
