#include "app/controllers/navigation/destinations.h"

QCoro::Task<> Destinations::openCourse(Course, bool)
{
    co_return;
}

QCoro::Task<> Destinations::openUpload(UploadedMediaItem, std::optional<QString>, QString)
{
    co_return;
}

QCoro::Task<> Destinations::openMediaHub(MediaHubOpening)
{
    co_return;
}

QCoro::Task<> Destinations::openAuthorProfileWith(AuthorProfileOpening opening)
{
    QCoro::Task<> opened = openAuthorProfile(std::move(opening.authorName));
    co_await std::move(opened);
}
