/*
 * Supplies openings that complete at once without showing a screen, plus an author opening that
 * passes only the name to openAuthorProfile and waits for it.
 */
#include "app/controllers/home/home_destinations.h"

QCoro::Task<> HomeDestinations::openCourse(Course, bool)
{
    co_return;
}

QCoro::Task<> HomeDestinations::openUpload(UploadedMediaItem, std::optional<QString>, QString)
{
    co_return;
}

QCoro::Task<> HomeDestinations::openMediaHub(MediaHubOpening)
{
    co_return;
}

QCoro::Task<> HomeDestinations::openAuthorProfileWith(AuthorProfileOpening opening)
{
    QCoro::Task<> opened = openAuthorProfile(std::move(opening.authorName));
    co_await std::move(opened);
}
