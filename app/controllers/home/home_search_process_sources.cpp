/*
 * Wires the search controller's data sources to the application's shared services. Each entry is a
 * small function that forwards to a service and hands back its task, so nothing is read until the
 * controller calls it.
 */
#include "app/controllers/home/home_search_controller.h"
#include "app/services/articles/article_service.h"
#include "app/services/books/book_local_db.h"
#include "app/services/books/book_remote_api.h"
#include "app/services/courses/course_service.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"

HomeSearchController::Sources HomeSearchController::Sources::process()
{
    // The application's services: the search closes none of them.
    ArticleService *articles = &ArticleService::instance();
    BookRemoteApi *books = &BookRemoteApi::instance();
    CourseService *courses = &CourseService::instance();
    // buildIndex stays unset, which selects the default index builder.
    Sources sources;
    // These lambdas return the service's task and are not coroutines themselves, so no suspended
    // frame depends on their captures.
    sources.localBooks = [] { return BookLocalDb::instance().getBooks(); };
    sources.bookshelfSnapshot = [] { return OfflineSnapshotService::instance().readBookshelfSnapshot(); };
    sources.homePreview = [] { return OfflineSnapshotService::instance().readHomePreview(); };
    sources.fetchBooks = [books](std::chrono::milliseconds timeout) { return books->fetchBooks(timeout); };
    sources.fetchArticles = [articles](int take) { return articles->fetchArticles(take); };
    sources.fetchCourses
        = [courses](int pageSize, int retryCount) { return courses->getCourses(pageSize, retryCount); };
    // Empty but callable.
    sources.dispose = [] {};
    return sources;
}
