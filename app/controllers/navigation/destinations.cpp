/*
 * Default bodies for the page openers an implementation may leave as they are. Most finish at once
 * and open nothing, while the support and author profile ones forward to a pure virtual call,
 * dropping details it cannot take. The static helper instead builds the destinations of a page and
 * keeps them for one opening.
 */
#include "app/controllers/navigation/destinations.h"

#include "app/controllers/media/audio_watch_controller.h"
#include "app/controllers/media/video_watch_controller.h"

#include <QWidget>

QCoro::Task<> Destinations::openFrom(
    QWidget *page, Clock &clock, std::function<QCoro::Task<>(Destinations &destinations)> opening)
{
    // Both this pointer and the callable live in the coroutine's frame, so the reference handed to
    // the callable stays good while it is suspended.
    const std::unique_ptr<Destinations> destinations = on(page, clock);
    QCoro::Task<> opened = opening(*destinations);
    // Returning without this await would destroy the destinations while the opened page may still
    // use them.
    co_await std::move(opened);
}

QCoro::Task<> Destinations::openSupportThread(QString ownerId, std::optional<QString>)
{
    QCoro::Task<> chat = openSupportChat(std::move(ownerId));
    co_await std::move(chat);
}

QCoro::Task<> Destinations::openCourse(Course, bool)
{
    co_return;
}

QCoro::Task<> Destinations::openMyCourses()
{
    co_return;
}

QCoro::Task<> Destinations::openCourseDetail(QString, std::optional<Course>)
{
    co_return;
}

QCoro::Task<> Destinations::openLessonPlayer(LessonPlayerOpening)
{
    co_return;
}

QCoro::Task<> Destinations::openUpload(UploadedMediaItem, std::optional<QString>, QString)
{
    co_return;
}

QCoro::Task<> Destinations::openAudioWatch(AudioWatchOpening)
{
    co_return;
}

QCoro::Task<> Destinations::openVideoWatch(VideoWatchOpening)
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

QCoro::Task<> Destinations::openSupport(std::optional<QString> ownerId)
{
    QCoro::Task<> opening = openSupportChat(std::move(ownerId));
    co_await std::move(opening);
}

QCoro::Task<> Destinations::openArticleById(QString)
{
    co_return;
}

QCoro::Task<> Destinations::openMediaItem(UploadedMediaItem, std::optional<QString>, QString)
{
    co_return;
}

// None is also the answer for a closed page, so callers need no special case for this default.
QCoro::Task<std::optional<bool>> Destinations::openSignIn()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> Destinations::openRegistration()
{
    co_return std::nullopt;
}

QCoro::Task<> Destinations::openSettings()
{
    co_return;
}

QCoro::Task<> Destinations::openLegalDocument(LegalDocumentType)
{
    co_return;
}

QCoro::Task<> Destinations::openPending(QString)
{
    co_return;
}

QCoro::Task<> Destinations::openVideoDub()
{
    co_return;
}

QCoro::Task<> Destinations::openAiSecretary()
{
    co_return;
}

void Destinations::replaceWith(QWidget *page)
{
    // Takes ownership: the pointer is dead once this returns. Null is harmless to delete.
    delete page;
}
