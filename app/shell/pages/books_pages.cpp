/*
 * Builds the download page with its own backend and a sign-in callback that finds the destinations
 * from the calling widget.
 */
#include "app/shell/pages/books_pages.h"

#include "app/controllers/navigation/destinations.h"
#include "app/screens/books/book_downloading_animation_screen.h"
#include "app/shell/pages/process_book_download_backend.h"

namespace {

QCoro::Task<> openDownloadSignIn(QWidget *context, Clock &clock)
{
    // Kept in the coroutine until sign-in finishes; the answer itself is dropped, so the page must
    // look up the user's state again.
    const std::unique_ptr<Destinations> destinations = Destinations::on(context, clock);
    QCoro::Task<std::optional<bool>> opening = destinations->openSignIn();
    co_await std::move(opening);
}

} // namespace

namespace bookPages {

BookDownloadingAnimationScreen *makeBookDownload(AppServices &owner, Clock &clock, BookModel book)
{
    Clock *shared = &clock;
    return new BookDownloadingAnimationScreen(std::move(book), clock,
        std::make_shared<ProcessBookDownloadBackend>(owner),
        [shared](QWidget *context) { return openDownloadSignIn(context, *shared); });
}

} // namespace bookPages
