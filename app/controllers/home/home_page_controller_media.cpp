// The home page's book summaries: their list from the page's own loader, and what a tap on one opens.
#include "app/controllers/home/home_page_controller.h"
#include "app/controllers/navigation/destinations.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/home_texts.h"
#include "app/services/media/media_book_summary_service.h"

#include <QPointer>

using namespace Qt::StringLiterals;

// Runs the refresh through the home queue under the key "media". openMediaBookSummary calls the
// refresh directly instead, because it needs the fresh list before it can go on.
QCoro::Task<> HomePageController::loadMediaBookSummaries()
{
    return queueHomeTask(u"media"_s, [this] { return refreshMediaBookSummaries(); });
}

// The service may deliver several lists during one load; each replaces the whole list and is
// announced at once. The callback holds a QPointer, so a late delivery finds out that the page is
// gone.
QCoro::Task<> HomePageController::refreshMediaBookSummaries()
{
    QPointer self = this;
    // This copy of the pointer keeps the service alive during the wait, even if the controller and
    // its dependencies are destroyed meanwhile.
    const std::shared_ptr<MediaBookSummaryService> service = m_deps.rows.mediaBookSummaries;
    if (service && !m_disposed) {
        try {
            QCoro::Task<> loading = service->load([self](QList<MediaBookSummary> summaries) {
                if (!self || self->m_disposed)
                    return false; // the page is gone: stop the stream
                self->m_mediaBookSummaries = std::move(summaries);
                emit self->changed();
                return true;
            });
            co_await std::move(loading);
        } catch (...) {
            // A failed load keeps the last list; the loading state still ends.
        }
    }
    if (!self || m_disposed)
        co_return;
    // Cleared when the load has ended, not at the first list, and also when there is no service.
    m_mediaBookSummariesLoading = false;
    emit changed();
}

// Shows the stored list without touching the loading flag, as a fresh load may still follow.
// Unlike the refresh it catches nothing, so a failing read reaches whoever awaits it.
QCoro::Task<> HomePageController::readCachedMediaBookSummaries()
{
    QPointer self = this;
    const std::shared_ptr<MediaBookSummaryService> service = m_deps.rows.mediaBookSummaries;
    if (!service)
        co_return;
    QCoro::Task<QList<MediaBookSummary>> reading = service->readCached();
    QList<MediaBookSummary> cached = co_await std::move(reading);
    if (self && !m_disposed) {
        m_mediaBookSummaries = std::move(cached);
        emit changed();
    }
}

void HomePageController::updateMediaBookSummaries(QList<MediaBookSummary> summaries)
{
    if (m_disposed)
        return;
    m_mediaBookSummaries = std::move(summaries);
    emit changed();
}

QCoro::Task<> HomePageController::openAllMediaBookSummaries()
{
    if (m_disposed || !m_deps.destinations)
        co_return;
    // The hub hands its newer lists back through this callback. It goes through a QPointer because
    // the hub may still call when the page no longer exists.
    MediaHubOpening hub {.user = m_currentUser,
        .startIndex = 0,
        .bookSummaries = true,
        .onBookSummaries = [self = QPointer(this)](QList<MediaBookSummary> summaries) {
            if (self)
                self->updateMediaBookSummaries(std::move(summaries));
        }};
    QCoro::Task<> opening = m_deps.destinations->openMediaHub(std::move(hub));
    co_await std::move(opening);
}

// A summary holds either a course or an upload, and the course is tried first. The summary is
// taken by value, so it stays in the coroutine's frame across the waits.
QCoro::Task<> HomePageController::openMediaBookSummary(MediaBookSummary summary)
{
    QPointer self = this;
    if (m_disposed)
        co_return;
    if (const Course *course = summary.course()) {
        const bool audio = summary.isAudio();
        // Tracking is started and not awaited, so a slow report doesn't delay the opening. It
        // happens even when there are no destinations.
        if (m_deps.rows.trackCourseOpen) {
            const RecommendedCourse tracked {course->courseId, course->title, course->categoryId, course->categoryName};
            GlobalErrorHandler::startGuarded(
                m_deps.rows.trackCourseOpen(tracked, audio ? u"audio"_s : u"video"_s, u"home_book_summary"_s));
        }
        if (!m_deps.destinations)
            co_return;
        QCoro::Task<> opening = m_deps.destinations->openCourse(*course, audio);
        co_await std::move(opening);
        co_return;
    }
    // A copy, because a fresher version from the refresh may replace it below.
    UploadedMediaItem upload = *summary.upload();
    if (!upload.hasAnyPlayableSource()) {
        // A cached summary may lack its sources: the fresh list may have them.
        QCoro::Task<> refreshing = refreshMediaBookSummaries();
        co_await std::move(refreshing);
        if (!self || m_disposed)
            co_return;
        const QString id = summary.id();
        // Only an upload with the same id qualifies. Without a match the old one stays, still has
        // no source, and the tap opens the full list instead.
        for (const MediaBookSummary &fresh : m_mediaBookSummaries) {
            if (fresh.upload() && fresh.id() == id) {
                upload = *fresh.upload();
                break;
            }
        }
    }
    if (!upload.hasAnyPlayableSource()) {
        QCoro::Task<> hub = openAllMediaBookSummaries();
        co_await std::move(hub);
        co_return;
    }
    // Reached only with something to play, so a tap that ended in the hub isn't recorded as a
    // played summary.
    const bool audio = summary.isAudio();
    if (m_deps.rows.recordMediaSummary)
        m_deps.rows.recordMediaSummary(summary.id());
    if (!m_deps.destinations)
        co_return;
    QCoro::Task<> playing = m_deps.destinations->openUpload(
        upload, m_detectedCountryCode, audio ? HomeTexts::audioSummaryLabel : HomeTexts::videoSummaryLabel);
    co_await std::move(playing);
}
