/*
 * Opens the search page on the navigator around a widget and stays suspended until that page is
 * closed. The caller's openers for books and articles are used where given; otherwise a hit is
 * opened through Destinations built on the search page itself. Opening a course is also recorded
 * as a recommendation signal. The clock is held by reference in the fallback openers, so it must
 * outlive the page.
 */
#include "app/screens/home/home_search_opener.h"

#include "app/controllers/navigation/destinations.h"
#include "app/models/recommendations/recommended_course.h"
#include "app/screens/home/home_search_screen.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/images/picture_source_loader.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// The fallback for a book hit. The context is the search page, held weakly and checked before use,
// so nothing opens if the page has gone.
QCoro::Task<> openSearchHitBook(QPointer<QWidget> context, Clock &clock, BookModel book)
{
    if (!context)
        co_return;
    // A downloaded book reads at once; any other downloads first, from the hit's own record when the library has
    // not stored the book yet, and then opens in the reader.
    const std::unique_ptr<Destinations> destinations = Destinations::on(context, clock);
    // The downloaded flag alone is not enough: a book marked as downloaded with a blank path such
    // as "  " takes the download route.
    if (book.isDownloaded && book.localFilePath && !book.localFilePath->trimmed().isEmpty()) {
        QCoro::Task<> reading = destinations->openBookReader(std::move(book));
        co_await std::move(reading);
        co_return;
    }
    QCoro::Task<> opening = destinations->openBookDownload(std::move(book));
    co_await std::move(opening);
}

QCoro::Task<> openSearchHitArticle(QPointer<QWidget> context, Clock &clock, ArticleModel article)
{
    if (!context)
        co_return;
    const std::unique_ptr<Destinations> destinations = Destinations::on(context, clock);
    QCoro::Task<> reading = destinations->openArticle(std::move(article));
    co_await std::move(reading);
}

} // namespace

QCoro::Task<> openHomeSearch(QWidget *context, Clock &clock, UnifiedSearchOpening opening)
{
    // With no context, or none inside a navigator, the task completes at once and no page is made.
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    HomeSearchScreen::Openers openers;
    // The openers have to exist before the page they refer to, so they share this holder. It is
    // filled right after the page is constructed and read when a hit is tapped, by which time it
    // points to the page, or is null if the page was deleted.
    auto screen = std::make_shared<QPointer<HomeSearchScreen>>();
    if (opening.openBook) {
        openers.openBook = [open = std::move(opening.openBook)](const BookModel &book) { open(book); };
    } else {
        openers.openBook = [screen, &clock](const BookModel &book) {
            GlobalErrorHandler::startGuarded(openSearchHitBook(QPointer<QWidget>(screen->data()), clock, book));
        };
    }
    if (opening.openArticle) {
        openers.openArticle = [open = std::move(opening.openArticle)](const ArticleModel &article) { open(article); };
    } else {
        openers.openArticle = [screen, &clock](const ArticleModel &article) {
            GlobalErrorHandler::startGuarded(openSearchHitArticle(QPointer<QWidget>(screen->data()), clock, article));
        };
    }
    openers.trackCourseOpen = [](const Course &course, bool audio) {
        RecommendedCourse recorded {course.courseId, course.title, course.categoryId, course.categoryName};
        // Recording never holds the opening up.
        GlobalErrorHandler::startGuarded(RecommendationService::instance().trackCourseOpen(std::move(recorded),
            audio ? u"audio"_s : u"video"_s, audio ? u"home_search_audio"_s : u"home_search_video"_s));
    };
    HomeSearchController::Seed seed {.books = std::move(opening.books),
        .articles = std::move(opening.articles),
        .hiddenArticleIds = std::move(opening.hiddenArticleIds)};
    auto *page = new HomeSearchScreen(clock, HomeSearchController::Sources::process(), std::move(seed),
        std::move(openers), PictureSourceLoader::shared());
    *screen = page;
    // The push comes first so that the page is in place when its texts are refreshed and start()
    // runs. The wait comes last, since it ends only when the page closes.
    QCoro::Task<QVariant> showing = navigator->pushForResult(page);
    ScriptTexts::refresh(page);
    page->start();
    co_await std::move(showing);
}
