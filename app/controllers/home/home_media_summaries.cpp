/*
 * Keeps the home page's list of book summaries and opens the one the reader taps. The list lives
 * in the shared `HomeRowsState` and is replaced from three sides: the service's stream, its cache,
 * and the media hub handing its own list back; each replacement is followed by the controller's
 * `changed()`. Opening a summary goes to a course or to an uploaded item, with one refresh and
 * then the hub as fallbacks for an item without a source. Since the page can go during a wait,
 * members are read again only after `self` has been tested.
 */
#include "app/controllers/home/home_media_summaries.h"

#include "app/controllers/home/home_page_controller.h"
#include "app/controllers/navigation/destinations.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/home_texts.h"
#include "app/services/media/media_book_summary_service.h"

#include <QPointer>

using namespace Qt::StringLiterals;

HomeMediaSummaries::HomeMediaSummaries(HomePageController &home, const HomePageDependencies &deps, HomeRowsState &rows)
    : m_home(home)
    , m_deps(deps)
    , m_rows(rows)
{
}

QCoro::Task<> HomeMediaSummaries::loadMediaBookSummaries()
{
    // Takes its turn in the page's queue, whereas `openMediaBookSummary` awaits the refresh
    // directly.
    return m_home.queueHomeTask(u"media"_s, [this] { return refreshMediaBookSummaries(); });
}

QCoro::Task<> HomeMediaSummaries::refreshMediaBookSummaries()
{
    QPointer self = this;
    // The local copy of the pointer keeps the service alive while its load is awaited, even if the
    // page and its dependencies go.
    const std::shared_ptr<MediaBookSummaryService> service = m_deps.rows.mediaBookSummaries;
    if (service && !m_home.isDisposed()) {
        try {
            QCoro::Task<> loading = service->load([self](QList<MediaBookSummary> summaries) {
                if (!self || self->m_home.isDisposed())
                    return false; // the page is gone: stop the stream
                self->m_rows.mediaBookSummaries = std::move(summaries);
                emit self->m_home.changed();
                return true;
            });
            co_await std::move(loading);
        } catch (...) {
            // A failed load keeps the last list; the loading state still ends.
        }
    }
    // `self` has to be tested first: `m_home` is a member and cannot be read once this object is
    // destroyed. The same order holds after the other waits.
    if (!self || m_home.isDisposed())
        co_return;
    // Reached after a load, after a failure and without a service alike, so the loading state ends
    // in each case.
    m_rows.mediaBookSummariesLoading = false;
    emit m_home.changed();
}

QCoro::Task<> HomeMediaSummaries::readCachedMediaBookSummaries()
{
    QPointer self = this;
    const std::shared_ptr<MediaBookSummaryService> service = m_deps.rows.mediaBookSummaries;
    if (!service)
        co_return;
    QCoro::Task<QList<MediaBookSummary>> reading = service->readCached();
    QList<MediaBookSummary> cached = co_await std::move(reading);
    // Leaves the loading flag alone; the controller's `loadLocalDetails` clears it once this read
    // has ended.
    if (self && !m_home.isDisposed()) {
        m_rows.mediaBookSummaries = std::move(cached);
        emit m_home.changed();
    }
}

void HomeMediaSummaries::updateMediaBookSummaries(QList<MediaBookSummary> summaries)
{
    if (m_home.isDisposed())
        return;
    m_rows.mediaBookSummaries = std::move(summaries);
    emit m_home.changed();
}

QCoro::Task<> HomeMediaSummaries::openAllMediaBookSummaries()
{
    if (m_home.isDisposed() || !m_deps.destinations)
        co_return;
    // The hub may still be open when the page goes, so its callback holds only a weak pointer and
    // drops the list then.
    MediaHubOpening hub {.user = m_home.currentUser(),
        .startIndex = 0,
        .bookSummaries = true,
        .onBookSummaries = [self = QPointer(this)](QList<MediaBookSummary> summaries) {
            if (self)
                self->updateMediaBookSummaries(std::move(summaries));
        }};
    QCoro::Task<> opening = m_deps.destinations->openMediaHub(std::move(hub));
    co_await std::move(opening);
}

QCoro::Task<> HomeMediaSummaries::openMediaBookSummary(MediaBookSummary summary)
{
    QPointer self = this;
    if (m_home.isDisposed())
        co_return;
    if (const Course *course = summary.course()) {
        const bool audio = summary.isAudio();
        // Tracking is started but not awaited, so the course opens without waiting for it.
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
    // A summary without a course is taken to hold an upload; the dereference relies on that.
    UploadedMediaItem upload = *summary.upload();
    if (!upload.hasAnyPlayableSource()) {
        // A cached summary may lack its sources: the fresh list may have them.
        QCoro::Task<> refreshing = refreshMediaBookSummaries();
        co_await std::move(refreshing);
        if (!self || m_home.isDisposed())
            co_return;
        const QString id = summary.id();
        for (const MediaBookSummary &fresh : m_rows.mediaBookSummaries) {
            // An entry with the same id but no upload is passed over, as its upload is
            // dereferenced next.
            if (fresh.upload() && fresh.id() == id) {
                upload = *fresh.upload();
                break;
            }
        }
    }
    // Still nothing to play after the refresh: the hub opens instead, and the summary is not
    // recorded.
    if (!upload.hasAnyPlayableSource()) {
        QCoro::Task<> hub = openAllMediaBookSummaries();
        co_await std::move(hub);
        co_return;
    }
    const bool audio = summary.isAudio();
    if (m_deps.rows.recordMediaSummary)
        m_deps.rows.recordMediaSummary(summary.id());
    if (!m_deps.destinations)
        co_return;
    QCoro::Task<> playing = m_deps.destinations->openUpload(
        upload, m_rows.detectedCountryCode, audio ? HomeTexts::audioSummaryLabel : HomeTexts::videoSummaryLabel);
    co_await std::move(playing);
}
