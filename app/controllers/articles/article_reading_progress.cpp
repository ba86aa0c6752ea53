/*
 * Turns scroll events into reading measures and stored positions. Each accepted event captures the
 * position, arms the position timer and refreshes the measures; a changed measure restarts a
 * second timer, which saves the position and then the progress. m_restoring blocks capturing by
 * scroll events and saving from beginLoading() until applyAfterFrame() has placed the view or
 * given up, so a load has to be followed by a restore. Timers, frames and coroutines can outlast
 * the object or the article, so they check a QPointer, and the restore also the article id, before
 * touching members.
 */
#include "app/controllers/articles/article_reading_progress.h"

#include "app/controllers/articles/article_scroll_surface.h"
#include "app/services/articles/article_reading_measures.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/progress/reader_position_write_queue.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/next_turn.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString kSnapshotSource = u"article_reader_exit_snapshot"_s;

// Writes whose failure the reader never shows: logged, then forgotten.
QCoro::Task<> progressQuietly(QCoro::Task<> task, QString what)
{
    // Task and label are taken by value, so the coroutine frame owns them while it is suspended; a
    // reference to a caller's temporary would dangle. Errors derived from std::exception end here,
    // others travel on to whoever awaits.
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qWarning().noquote() << "[ArticleReadingProgress]" << what << "failed:" << error.what();
    }
}

void startProgressWrite(QCoro::Task<> task, const QString &what)
{
    // Nobody awaits this write: the caller goes on at once and learns nothing of its outcome.
    GlobalErrorHandler::startGuarded(progressQuietly(std::move(task), what));
}

// What one snapshot needs, copied out of the reader so that the snapshot outlives it.
struct SnapshotInput {
    // The callbacks are copied too, since runSnapshot() calls them after waits during which the
    // reader may be destroyed.
    ArticleReaderSinks sinks;
    ArticleModel article;
    QString articleId;
    QString reason;
    int percent = 0;
    qint64 seconds = 0;
    std::optional<QDateTime> openedAtUtc;
    ordered_json metadata;
};

// Runs the steps in a fixed order: position, daily goal, local action, interest, read mark. Those
// that are tasks are awaited one by one, while the last two writes are only started, so completion
// of this task does not mean that they have finished. Each sink may be unset and is then skipped.
QCoro::Task<> runSnapshot(SnapshotInput input, QCoro::Task<> positionSave)
{
    co_await std::move(positionSave);
    const int p = input.percent;
    const qint64 s = input.seconds;
    // Both conditions must hold to stop: 0 percent after 4 seconds ends here, while 0 percent
    // after 5 seconds or 1 percent after 0 seconds goes on.
    if (p <= 0 && s < 5)
        co_return; // a glance: only the position is kept
    if (input.openedAtUtc && input.sinks.recordSessionProgress) {
        QCoro::Task<> goal = progressQuietly(
            input.sinks.recordSessionProgress(input.articleId, u"article"_s, s, *input.openedAtUtc), u"daily goal"_s);
        co_await std::move(goal);
    }
    if (input.sinks.recordLocalAction) {
        QCoro::Task<> action = progressQuietly(input.sinks.recordLocalAction(u"open"_s, input.articleId,
                                                   input.article.title, input.metadata, input.reason),
            u"local action"_s);
        co_await std::move(action);
    }
    // Depth alone is enough from 10 percent; from 3 percent it needs 20 seconds as well. So 5
    // percent in 20 seconds counts, 5 percent in 19 does not, and 2 percent never does, however
    // long the article stays open.
    const bool countsAsRead = p >= 10 || (p >= 3 && s >= 20);
    if (countsAsRead) {
        // recordInterest is a plain call and not a task, so progressQuietly() cannot wrap it;
        // without this try an exception would skip the read mark and the writes below. The weight
        // is 2 below 80 percent and 3 from there on.
        try {
            if (input.sinks.recordInterest)
                input.sinks.recordInterest(input.article, p < 80 ? 2 : 3);
        } catch (const std::exception &error) {
            qWarning().noquote() << "[ArticleReadingProgress] interest failed:" << error.what();
        }
        if (input.sinks.markArticleRead) {
            QCoro::Task<> marking = progressQuietly(
                input.sinks.markArticleRead(input.articleId, input.article.title, input.metadata), u"read mark"_s);
            co_await std::move(marking);
        }
    }
    // Also runs for articles that do not count as read, so a small percentage is passed on too.
    if (input.sinks.updateOfflineReadProgress)
        startProgressWrite(input.sinks.updateOfflineReadProgress(input.articleId, p), u"offline progress"_s);
    if (input.sinks.trackEvent) {
        // For example, 85 percent gives "complete", 45 gives "read_progress", and 5 percent after
        // 8 seconds gives "open".
        const QString event = p >= 80 ? u"complete"_s : (countsAsRead ? u"read_progress"_s : u"open"_s);
        RecommendationEventValues values {.percent = p, .reason = input.reason, .seconds = s};
        startProgressWrite(input.sinks.trackEvent(input.articleId, u"article"_s, event, input.metadata, kSnapshotSource,
                               std::move(values)),
            u"recommendation event"_s);
    }
}

// An already finished task, for functions that return a task without being coroutines themselves.
QCoro::Task<> progressNothing()
{
    co_return;
}

} // namespace

// The clock is kept by reference and must outlive this object. The surface comes later through
// setSurface(), so the methods here have to work without one.
ArticleReadingProgress::ArticleReadingProgress(
    Clock &clock, ArticleReaderSinks sinks, ArticleScrollPositionStore positions, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sinks(std::move(sinks))
    , m_positions(std::move(positions))
{
}

// Nothing has to be cancelled by hand: the timer and frame callbacks hold a QPointer and do
// nothing once it is null.
ArticleReadingProgress::~ArticleReadingProgress() = default;

void ArticleReadingProgress::beginLoading()
{
    // Raised before the view changes, so that scroll events caused by the new content are not
    // taken for the reader's. The progress timer keeps running here, because the previous article
    // is still held and its percentage can still be written under its own id; articleLoaded()
    // cancels it.
    m_restoring = true;
    m_lastCaptured.reset();
    m_restoreTimer.cancel();
    m_scrollSaveTimer.cancel();
}

void ArticleReadingProgress::articleLoaded(
    ArticleModel article, QList<Segment> segments, QList<Segment> displaySegments)
{
    beginLoading();
    m_article = std::move(article);
    m_segments = std::move(segments);
    m_displaySegments = std::move(displaySegments);
    m_openedAtUtc = m_clock.nowUtc();
    // Must follow the assignment of the lists, which it counts.
    m_readableCount = readableSegmentCount();
    m_livePercent = 0;
    m_liveReadSegments = 0;
    m_bestPercent = 0;
    m_bestReadSegments = 0;
    m_lastPersistedPercent = 0;
    // Without this reset, reopening the same article could skip its first save as too close to the
    // previous one.
    m_lastSaved.reset();
    m_markedRead = false;
    m_progressTimer.cancel();
    // The measures need a laid-out view, so the first refresh waits for a frame instead of reading
    // the old extents.
    QPointer self = this;
    requestFrame([self] {
        if (self)
            self->refreshLiveReadProgress();
    });
}

void ArticleReadingProgress::segmentsChanged(QList<Segment> segments, QList<Segment> displaySegments)
{
    // The best values are kept and nothing is refreshed here; the new lists show in the measures
    // at the next refresh or query.
    m_segments = std::move(segments);
    m_displaySegments = std::move(displaySegments);
}

QString ArticleReadingProgress::articleId() const
{
    // Empty when no article is held; callers take that as "nothing to save".
    return m_article ? m_article->id.trimmed() : QString();
}

std::optional<ArticleScrollMetrics> ArticleReadingProgress::metrics() const
{
    return m_surface ? m_surface->metrics() : std::nullopt;
}

int ArticleReadingProgress::readableSegmentCount() const
{
    // The raw list counts only while the display list is empty.
    return ArticleReadingMeasures::countReadableSegments(m_displaySegments.isEmpty() ? m_segments : m_displaySegments);
}

std::optional<int> ArticleReadingProgress::scrollPercent() const
{
    const std::optional<ArticleScrollMetrics> now = metrics();
    // No value means "not measurable", which is different from 0 percent at the top.
    if (!now)
        return std::nullopt;
    return ArticleReadingMeasures::scrollPercent(*now);
}

double ArticleReadingProgress::readDepth() const
{
    return ArticleReadingMeasures::readDepth(metrics());
}

int ArticleReadingProgress::estimatedReadSegmentCount(int readableCount) const
{
    return ArticleReadingMeasures::segmentsPassed(readDepth(), readableCount);
}

int ArticleReadingProgress::currentPercent() const
{
    const int n = readableSegmentCount();
    return ArticleReadingMeasures::currentPercent(scrollPercent(), estimatedReadSegmentCount(n), n);
}

int ArticleReadingProgress::bestPercent() const
{
    // Stored values are enough once the view is gone; with a view, the present position is added
    // in case no refresh has seen it yet. A reader who reached 60 percent and scrolled back to 20
    // still gets 60.
    int best = std::max(std::clamp(m_livePercent, 0, 100), std::clamp(m_bestPercent, 0, 100));
    if (metrics())
        best = std::max(best, currentPercent());
    return best;
}

int ArticleReadingProgress::bestReadSegments(int readableCount) const
{
    const int n = readableCount;
    if (n < 1)
        return 0;
    int best = std::max(std::clamp(m_liveReadSegments, 0, n), std::clamp(m_bestReadSegments, 0, n));
    const int percent = bestPercent();
    // Without a view and without a stored count, the count is derived from the percentage: 45
    // percent of 12 segments is 5.4, so 5.
    if (metrics())
        best = std::max(best, estimatedReadSegmentCount(n));
    else if (best == 0)
        best = std::clamp(ArticleReadingMeasures::roundHalfAway(percent / 100.0 * n), 0, n);
    // Any progress means at least one segment: 3 percent of 12 is 0.36 and rounds to 0, which is
    // raised to 1 here.
    if (percent > 0)
        best = std::max(best, 1);
    return std::clamp(best, 0, n);
}

qint64 ArticleReadingProgress::readSeconds() const
{
    if (!m_openedAtUtc)
        return 0;
    // Wall-clock time since articleLoaded(), in whole seconds: 4999 ms gives 4. If the system
    // clock was set back, the negative difference becomes 0.
    const qint64 elapsedMs = m_clock.nowUtcMs() - m_openedAtUtc->toMSecsSinceEpoch();
    return std::max<qint64>(0, elapsedMs / 1000);
}

ordered_json ArticleReadingProgress::buildActionMetadata(const QString &action, const ordered_json &extra) const
{
    ordered_json metadata = ordered_json::object();
    metadata["action"] = action.toStdString();
    if (m_article) {
        const QString category = m_article->categoryId.value_or(QString()).trimmed();
        if (!category.isEmpty())
            metadata["categoryId"] = category.toStdString();
        const QString type = m_article->articleType.value_or(QString()).trimmed();
        if (!type.isEmpty())
            metadata["articleType"] = type.toStdString();
    }
    metadata["script"] = m_useZaze ? "zaze" : "cyrillic";
    metadata["readPercent"] = bestPercent();
    // Zero seconds and, below, an empty segment list leave their keys out, whereas readPercent is
    // written even when it is 0.
    if (const qint64 seconds = readSeconds(); seconds > 0)
        metadata["readSeconds"] = seconds;
    const int n = readableSegmentCount();
    if (n > 0) {
        metadata["readSegments"] = bestReadSegments(n);
        metadata["totalSegments"] = n;
    }
    // An extra that is not a JSON object is ignored.
    if (extra.is_object()) {
        for (const auto &[key, value] : extra.items())
            metadata[key] = value;
    }
    return metadata;
}

void ArticleReadingProgress::refreshLiveReadProgress()
{
    if (!m_shown)
        return;
    const int n = readableSegmentCount();
    const int passed = estimatedReadSegmentCount(n);
    const int current = currentPercent();
    const int best = std::max(m_bestPercent, current);
    const int bestSegments = std::max(m_bestReadSegments, passed);
    // An event that changes none of the five values neither emits the signal nor restarts the
    // timer, so it does not delay a pending write. m_readableCount serves only this comparison.
    if (n == m_readableCount && passed == m_liveReadSegments && current == m_livePercent && best == m_bestPercent
        && bestSegments == m_bestReadSegments)
        return;
    m_readableCount = n;
    m_liveReadSegments = passed;
    m_livePercent = current;
    m_bestPercent = best;
    m_bestReadSegments = bestSegments;
    emit changed();
    scheduleProgressPersist();
}

void ArticleReadingProgress::scheduleProgressPersist()
{
    // Each call replaces the timer, so continued reading pushes the write back until the measures
    // have been still for kPersistDelay.
    QPointer self = this;
    m_progressTimer = m_clock.singleShot(kPersistDelay, [self] {
        if (self)
            startProgressWrite(self->persistLiveReadProgress(), u"live progress"_s);
    });
}

QCoro::Task<> ArticleReadingProgress::persistLiveReadProgress()
{
    QPointer self = this;
    QCoro::Task<> saving = persistScrollPosition(false);
    co_await std::move(saving);
    if (!self)
        co_return;
    // Read after the wait, since another article may have been loaded meanwhile; the id and the
    // percentage below then belong together.
    const QString id = articleId();
    if (id.isEmpty())
        co_return;
    const int percent = std::clamp(bestPercent(), 0, 100);
    if (percent <= 0 || percent <= m_lastPersistedPercent)
        co_return;
    // Set before the write starts, so that a second call during the write does not send the same
    // percentage again.
    m_lastPersistedPercent = percent;
    if (m_sinks.updateOfflineReadProgress)
        startProgressWrite(m_sinks.updateOfflineReadProgress(id, percent), u"offline progress"_s);
    // Live marking happens once per load. With calls at 8, 12 and 20 percent, the offline progress
    // is written three times but the read mark only at 12.
    if (!m_markedRead && percent >= kMarkReadPercent) {
        m_markedRead = true;
        if (m_sinks.markArticleRead) {
            ordered_json extra = ordered_json::object();
            extra["readPercent"] = percent;
            startProgressWrite(
                m_sinks.markArticleRead(id, m_article->title, buildActionMetadata(u"open"_s, extra)), u"read mark"_s);
        }
    }
}

void ArticleReadingProgress::handleContentScrollChanged()
{
    // While restoring or exporting, the view moves without the reader, and such positions must not
    // replace the real one.
    if (m_restoring || m_exporting)
        return;
    captureScrollPosition();
    // A running timer is left alone, unlike the progress timer: restarting it on each event would
    // put off the save for as long as scrolling lasts.
    if (!m_scrollSaveTimer.isActive()) {
        QPointer self = this;
        m_scrollSaveTimer = m_clock.singleShot(kScrollSaveDelay, [self] {
            if (self)
                self->onScrollSaveTimer();
        });
    }
    refreshLiveReadProgress();
}

void ArticleReadingProgress::onScrollSaveTimer()
{
    // Clears the fired timer, so that the isActive() test lets the next scroll event arm a new
    // one.
    m_scrollSaveTimer.cancel();
    if (m_shown)
        startProgressWrite(persistScrollPosition(false), u"scroll position"_s);
}

void ArticleReadingProgress::captureScrollPosition()
{
    const std::optional<ArticleScrollMetrics> now = metrics();
    // Keeps the previous capture, so a save after the view has gone can still write the last known
    // position.
    if (!now)
        return;
    const double maximum = now->maxExtent;
    // Overscroll is cut off: an offset of -30 with a minimum of 0 becomes 0. The inner max keeps
    // the bounds in order, as std::clamp requires. The ratio of offset 600 in an extent of 2400 is
    // 0.25.
    const double offset = std::clamp(now->offset, now->minExtent, std::max(now->minExtent, maximum));
    const double ratio = maximum > 0 ? std::clamp(offset / maximum, 0.0, 1.0) : 0.0;
    m_lastCaptured = SavedArticleScrollPosition {.ratio = ratio, .offset = offset};
}

QCoro::Task<> ArticleReadingProgress::persistScrollPosition(bool force)
{
    const QString id = articleId();
    if (id.isEmpty() || m_restoring || m_exporting)
        co_return;
    captureScrollPosition();
    if (!m_lastCaptured)
        co_return;
    const double ratio = m_lastCaptured->ratio.value_or(0);
    const double offset = m_lastCaptured->offset.value_or(0);
    // Skipped only if both changes are small. Moving 8 pixels in an extent of 10000 changes the
    // ratio by 0.0008 and is skipped; in an extent of 2000 it is 0.004 and is saved.
    if (!force && m_lastSaved && m_lastSaved->articleId == id && std::abs(m_lastSaved->ratio - ratio) < kMinRatioChange
        && std::abs(m_lastSaved->offset - offset) < kMinOffsetChange)
        co_return;
    const QString text = m_lastCaptured->toJsonString(m_clock.nowUtc());
    QPointer self = this;
    QCoro::Task<bool> saving = m_positions.save(id, m_userIdentity, text);
    const bool written = co_await std::move(saving);
    // Remembered only after a successful write, so a failed one does not make the next attempt
    // look redundant. The id is stored along with it because the article may have changed during
    // the wait.
    if (written && self)
        m_lastSaved = SavedPosition {.articleId = id, .ratio = ratio, .offset = offset};
}

QCoro::Task<> ArticleReadingProgress::recordReadProgressSnapshot(QString reason)
{
    const QString id = articleId();
    if (id.isEmpty())
        return progressNothing();
    // QCoro tasks start at once, so the position is captured here, while view and article are
    // still present. Forcing skips the minimum-change test but not the restoring and exporting
    // guards.
    QCoro::Task<> positionSave = persistScrollPosition(true);
    const int p = bestPercent();
    const qint64 s = readSeconds();
    const int n = readableSegmentCount();
    ordered_json extra = ordered_json::object();
    // The same values go into the metadata and into the input below; passed as extras, they
    // override what buildActionMetadata() measures again a moment later.
    extra["readPercent"] = p;
    extra["readSeconds"] = s;
    if (n > 0) {
        extra["readSegments"] = bestReadSegments(n);
        extra["totalSegments"] = n;
    }
    extra["snapshot"] = true;
    SnapshotInput input {.sinks = m_sinks,
        .article = *m_article,
        .articleId = id,
        .reason = std::move(reason),
        .percent = p,
        .seconds = s,
        .openedAtUtc = m_openedAtUtc,
        .metadata = buildActionMetadata(u"open"_s, extra)};
    return runSnapshot(std::move(input), std::move(positionSave));
}

QCoro::Task<> ArticleReadingProgress::lifecycleChanged(AppLifecycleState state)
{
    if (state == AppLifecycleState::Resumed || state == AppLifecycleState::Inactive)
        return progressNothing();
    // The snapshot covers both pending saves, so letting the timers fire as well would only repeat
    // them.
    m_scrollSaveTimer.cancel();
    m_progressTimer.cancel();
    return recordReadProgressSnapshot(u"article_reader_background"_s);
}

QCoro::Task<std::optional<SavedArticleScrollPosition>> ArticleReadingProgress::loadSavedScrollPosition(
    QString articleId)
{
    return m_positions.load(std::move(articleId), m_userIdentity);
}

QCoro::Task<> ArticleReadingProgress::restoreInitialScrollPosition(QString articleId)
{
    const QString id = articleId.trimmed();
    if (id.isEmpty())
        co_return;
    QPointer self = this;
    // A position queued when this article was last left must be written before it is read, or
    // reopening it quickly would restore an older one.
    QCoro::Task<> waiting = ReaderPositionWriteQueue::waitFor(ArticleScrollPositionStore::queueKey(id));
    co_await std::move(waiting);
    if (!self)
        co_return;
    QCoro::Task<std::optional<SavedArticleScrollPosition>> loading = m_positions.load(id, m_userIdentity);
    const std::optional<SavedArticleScrollPosition> saved = co_await std::move(loading);
    if (!self || !m_shown || this->articleId() != id)
        co_return; // left, or another article meanwhile
    // An article without a saved position takes the same path with offset 0, because that path is
    // what clears m_restoring.
    const SavedArticleScrollPosition position = saved.value_or(SavedArticleScrollPosition {.offset = 0.0});
    m_lastCaptured = position;
    applySavedScrollPosition(id, position);
}

void ArticleReadingProgress::applySavedScrollPosition(
    QString articleId, SavedArticleScrollPosition position, int retries)
{
    QPointer self = this;
    requestFrame([self, articleId, position, retries] {
        if (self)
            self->applyAfterFrame(articleId, position, retries);
    });
}

void ArticleReadingProgress::applyAfterFrame(
    const QString &articleId, const SavedArticleScrollPosition &position, int retries)
{
    // Checked on every attempt, since frames and retry delays leave time for the reader to close
    // or switch articles.
    if (!m_shown || this->articleId() != articleId.trimmed())
        return;
    const auto retry = [&](std::chrono::milliseconds delay) {
        QPointer self = this;
        // The inner lambda copies its values because it runs after this method has returned. Both
        // kinds of retry share one countdown: 30 attempts take about 2.4 seconds at 80 ms or 3.6
        // seconds at 120 ms, plus the frames.
        m_restoreTimer = m_clock.singleShot(delay, [self, articleId, position, retries] {
            if (self)
                self->applySavedScrollPosition(articleId, position, retries - 1);
        });
    };
    const std::optional<ArticleScrollMetrics> now = metrics();
    if (!now) {
        if (retries > 0)
            retry(kRestoreRetryUnattached);
        else
            m_restoring = false;
        return;
    }
    // A position at or near the top needs no scrollable height, so only a lower one waits for the
    // content to grow.
    const bool belowTop = position.ratio.value_or(0) > 0.001 || position.offset.value_or(0) > 8;
    if (now->maxExtent <= 0 && belowTop) {
        if (retries > 0)
            retry(kRestoreRetryUnlaidOut);
        else
            m_restoring = false; // the content never grew: stay at the top and let scrolling save again
        return;
    }
    double target = now->minExtent;
    // The ratio is preferred because it still fits when the height has changed: 0.25 saved at an
    // extent of 2400 leads to 800 at 3200. The offset is used when there is no ratio or no
    // scrollable height.
    if (position.ratio && now->maxExtent > 0)
        target = std::clamp(*position.ratio, 0.0, 1.0) * now->maxExtent;
    else if (position.offset)
        target = *position.offset;
    target = std::clamp(target, now->minExtent, std::max(now->minExtent, now->maxExtent));
    // Jumps while m_restoring is still set, so a scroll event raised by the jump itself is
    // ignored; afterwards the position actually reached is captured.
    m_surface->jumpTo(target);
    m_restoring = false;
    captureScrollPosition();
    refreshLiveReadProgress();
}

void ArticleReadingProgress::requestFrame(std::function<void()> callback)
{
    // The callback has to run even without a surface, because applyAfterFrame() counts down the
    // retries and finally clears m_restoring.
    if (m_surface) {
        m_surface->afterNextFrame(std::move(callback));
        return;
    }
    // No view yet: the next turn stands in for the frame (the callbacks check that this object lives).
    runOnNextTurn(std::move(callback));
}
