/*
 * Builds the search screen over hard-coded books, articles and courses and brings it to rest
 * before handing it back. The state steers it in two places: the sources decide what loads or
 * throws, and the query decides what is found. The screen is started and left to settle, so that
 * the corpus is in before a query goes in; every state but Idle then submits a query and settles
 * again. Results and NoResults share the same sources and differ only in the query.
 */
#include "gallery_search.h"

#include "app/platform/system/system_clock.h"
#include "app/screens/home/home_search_screen.h"
#include "app/services/images/picture_source_loader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThreadPool>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace gallerySearch {

namespace {

// Both titles hold the word the Results query looks for, apart from its capital. One book is
// marked downloaded and the other keeps the default.
QList<BookModel> fixtureBooks()
{
    return {BookModel {.id = u"abai"_s,
                .title = u"Абай жолы"_s,
                .author = u"Мұхтар Әуезов"_s,
                .description = u"Ұлы ақынның өмірі мен заманы туралы төрт томдық роман-эпопея. Қазақ даласының "
                               u"тарихы, салты мен тағдыры кең көлемде суреттеледі."_s,
                .isDownloaded = true},
        BookModel {.id = u"abai-words"_s,
            .title = u"Абайдың қара сөздері"_s,
            .author = u"Абай Құнанбайұлы"_s,
            .description = u"Қырық бес қара сөз: адам, білім, еңбек туралы ойлар."_s}};
}

// The second article sets a type and has no summary, while the first has a summary and leaves the
// type at its default.
QList<ArticleModel> fixtureArticles()
{
    return {ArticleModel {.id = u"a1"_s,
                .title = u"Абай мұрасы бүгін"_s,
                .summary = u"Ақын шығармаларының бүгінгі оқырманға берер сабағы."_s,
                .author = u"Сәуле Нұрова"_s,
                .categoryName = u"Әдебиет"_s},
        ArticleModel {.id = u"n1"_s,
            .title = u"Абай күндері Семейде өтті"_s,
            .author = u"Редакция"_s,
            .categoryName = u"Жаңалықтар"_s,
            .articleType = u"current_affairs"_s}};
}

// Only the first course carries content, a single published video, and an instructor; the second
// leaves both out.
QList<Course> fixtureCourses()
{
    const CourseContent video {.contentId = u"l1"_s, .isPublished = true, .contentType = u"video"_s};
    return {Course {.courseId = u"c1"_s,
                .title = u"Абай өлеңдерін оқу"_s,
                .shortDescription = u"Өлеңді мәнерлеп оқуды үйренеміз."_s,
                .instructorName = u"Айгүл Сейіт"_s,
                .categoryName = u"Әдебиет"_s,
                .lessonCount = 8,
                .standaloneContents = QList {video}},
        Course {.courseId = u"c2"_s,
            .title = u"Абай әндері"_s,
            .shortDescription = u"Ақынның әндері мен күйлері."_s,
            .categoryName = u"Музыка"_s,
            .lessonCount = 5}};
}

// Takes the list by value: the coroutine's frame then owns it, even when the caller passed a
// temporary.
template<typename T>
QCoro::Task<QList<T>> fixtureList(QList<T> items)
{
    co_return items;
}

HomeSearchController::Sources fixtureSources(State state)
{
    HomeSearchController::Sources sources;
    const bool empty = state == State::Idle;
    sources.localBooks = [] { return fixtureList(QList<BookModel>()); };
    sources.bookshelfSnapshot = []() -> QCoro::Task<BookshelfSnapshotData> { co_return BookshelfSnapshotData(); };
    sources.homePreview = []() -> QCoro::Task<HomeSnapshotData> { co_return HomeSnapshotData(); };
    // In the idle state the throw happens inside a coroutine, so it is kept in the task and comes
    // out where the task is awaited, not at the call.
    sources.fetchBooks = [empty](std::chrono::milliseconds) -> QCoro::Task<QList<BookModel>> {
        if (empty)
            throw std::runtime_error("Exception: Сервер уақытында жауап бермеді");
        co_return fixtureBooks();
    };
    // In the idle state articles and courses come back empty instead of failing, so the book fetch
    // is the one source that throws.
    sources.fetchArticles = [empty](int) { return fixtureList(empty ? QList<ArticleModel>() : fixtureArticles()); };
    sources.fetchCourses = [empty](int, int) { return fixtureList(empty ? QList<Course>() : fixtureCourses()); };
    if (state == State::Failure)
        sources.buildIndex
            = [](const HomeSearchCatalog &) -> HomeSearchIndex { throw std::runtime_error("index unavailable"); };
    return sources;
}

// Runs events and the index's worker until the search has settled, within a second of real time.
void settle(HomeSearchController &controller)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The body runs at least once, so work just queued gets a turn before the flags are read.
    // Waiting for the pool first lets a result finished in those 50 ms be delivered by the events
    // that follow. The time is checked between rounds, and on running out the function returns
    // with the search as it stands.
    do {
        QThreadPool::globalInstance()->waitForDone(50);
        QApplication::processEvents();
    } while ((controller.isSearchRunning() || controller.isRefreshingCorpus() || controller.isDebouncePending())
        && elapsed.elapsed() < 1000);
}

} // namespace

QWidget *screen(State state)
{
    // Static, because the screen made with it lives on after this function returns.
    static SystemClock clock;
    auto *page = new HomeSearchScreen(clock, fixtureSources(state), {}, {}, PictureSourceLoader::shared());
    page->start();
    settle(page->controller());
    if (state != State::Idle) {
        // The NoResults phrase occurs in none of the fixtures. Failure uses the same query as
        // Results, so the index that throws is what sets them apart.
        page->field()->setText(state == State::NoResults ? u"ғарыш кемесі"_s : u"абай"_s);
        page->controller().submitSearch();
        settle(page->controller());
    }
    return page;
}

} // namespace gallerySearch
