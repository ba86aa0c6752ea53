/*
 * Prepares a narration, controls its player and publishes highlights, the playing state and
 * progress to listeners. The first toggle runs initialize, which fetches what is missing, loads
 * the timeline and opens the audio. During playback, player reports and a 20 ms timer both feed
 * updateHighlightWithPrediction, which stores a pending highlight for a short timer to publish.
 * Coroutines hold their own copy of the m_alive flag, because the listener may be gone when they
 * resume.
 */
#include "app/services/read_aloud/word_listener.h"

#include "app/utils/async/clock.h"
#include "app/utils/books/book_id.h"
#include "app/utils/errors/user_error.h"

#include <QDebug>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A UserError supplies its own message; other exceptions supply what(), read as UTF-8.
QString narrationErrorText(const std::exception &error)
{
    if (const auto *user = dynamic_cast<const UserError *>(&error))
        return user->message();
    return QString::fromUtf8(error.what());
}

// Errors travel on the download progress stream, playback failures included, so its listeners must
// look at hasError and not only at the progress.
DownloadProgress narrationErrorProgress(const QString &message)
{
    DownloadProgress progress;
    progress.hasError = true;
    progress.errorMessage = message;
    return progress;
}

} // namespace

// The player is made from m_deps because the parameter has already been moved from. This relies on
// m_deps being declared before m_audioPlayer, since members are initialised in declaration order.
WordListener::WordListener(QString bookId, Dependencies dependencies)
    : m_bookId(std::move(bookId))
    , m_deps(std::move(dependencies))
    , m_audioPlayer(m_deps.makePlayer())
{
    setupAudioPlayerListeners();
}

// A suspended coroutine shares ownership of the flag, so it can still read false after the
// listener itself is gone.
WordListener::~WordListener()
{
    *m_alive = false;
}

void WordListener::setupAudioPlayerListeners()
{
    // The callbacks capture this; their subscriptions are kept in a member so that dispose can
    // drop them before it releases the player.
    m_playerSubscriptions.push_back(m_audioPlayer->onProcessingState([this](AudioPlayer::ProcessingState state) {
        if (state != AudioPlayer::ProcessingState::Completed)
            return;
        publishCompletion();
        publishPlaying(false);
        stopSyncTimer();
    }));
    m_playerSubscriptions.push_back(m_audioPlayer->onPosition([this](std::chrono::milliseconds position) {
        // Remembered so that the sync timer can estimate positions between two player reports.
        m_lastPosition = position;
        updateHighlightWithPrediction(position);
    }));
}

QCoro::Task<bool> WordListener::initialize()
{
    if (!*m_alive)
        co_return false;
    if (m_isInitialized)
        co_return true;
    if (m_isInitializing)
        co_return false;
    m_isInitializing = true;
    const std::shared_ptr<bool> alive = m_alive;
    updateProgress(DownloadProgress {0.01});

    QString error;
    // Chooses the wording of the error below: it is true only from opening the audio file until
    // the cache is warmed.
    bool failedToLoad = false;
    try {
        // The identifier becomes folder names: a bad one reads nothing.
        requireValidBookId(m_bookId);
        const std::optional<QString> support = co_await m_deps.supportPath();
        if (!*alive)
            co_return false;
        if (!support) {
            publishError(u"Құрылғы storage рұқсаты шектеулі"_s);
            // Reset on the failure exits so that a later call can try again. The exits for a dead
            // listener leave it alone, as the member may no longer exist.
            m_isInitializing = false;
            co_return false;
        }
        const QString folder = *support + u"/books/"_s + m_bookId + u"/audio"_s;
        m_audioPath = folder + u"/audio_book.mp3"_s;
        m_timelinePath = folder + u"/timeline.json"_s;

        const bool audioExists = co_await m_deps.checkAudioExists(m_bookId);
        const bool timelineExists = co_await m_deps.checkTimelineExists(m_bookId);
        if (!*alive)
            co_return false;
        // One missing file is enough to request both.
        if (!audioExists || !timelineExists) {
            // Named before the wait: g++ 12 destroys a capturing lambda made inside a co_await expression twice,
            // which here released the listener's liveness flag early.
            const std::shared_ptr<bool> progressAlive = m_alive;
            DownloadProgressCallback onProgress = [this, progressAlive](const DownloadProgress &progress) {
                if (*progressAlive)
                    updateProgress(progress);
            };
            QCoro::Task<DownloadResult> downloading = m_deps.downloadAudioAndTimeline(m_bookId, std::move(onProgress));
            const DownloadResult result = co_await std::move(downloading);
            if (!*alive)
                co_return false;
            if (!result.success) {
                publishError(u"Download failed: "_s + result.message.value_or(QString()));
                m_isInitializing = false;
                co_return false;
            }
        }
        // Looks again even when the first check succeeded, and only for the audio, without which
        // nothing can play.
        const bool audioNow = co_await m_deps.checkAudioExists(m_bookId);
        if (!*alive)
            co_return false;
        if (!audioNow) {
            publishError(u"Unable to obtain audio file"_s);
            m_isInitializing = false;
            co_return false;
        }

        // A missing or unreadable timeline is no error: the narration plays without highlights.
        m_timeline = NarrationTimeline::parseFile(m_timelinePath);
        // Must come before warmUpSegmentCache: the search needs sorted entries, and the cache
        // stores list positions that sorting would change.
        NarrationTimeline::preprocess(m_timeline);

        failedToLoad = true;
        co_await m_audioPlayer->setFilePath(m_audioPath);
        if (!*alive)
            co_return false;
        co_await m_audioPlayer->setVolume(1.0);
        if (!*alive)
            co_return false;
        warmUpSegmentCache();
        failedToLoad = false;
    } catch (const std::exception &caught) {
        error = narrationErrorText(caught);
    }
    // Checked after the catch as well, because an exception may arrive once the listener is gone,
    // and the lines below use members.
    if (!*alive)
        co_return false;
    if (!error.isNull()) {
        qDebug() << "narration:" << (failedToLoad ? "audio failed to load:" : "initialisation failed:") << error;
        publishError((failedToLoad ? u"Failed to load audio: "_s : u"Initialization failed: "_s) + error);
        m_isInitializing = false;
        co_return false;
    }
    updateProgress(DownloadProgress {1.0, true});
    m_isInitialized = true;
    m_isInitializing = false;
    co_return true;
}

QCoro::Task<> WordListener::togglePlayback()
{
    const std::shared_ptr<bool> alive = m_alive;
    if (!*alive)
        co_return;
    QString error;
    try {
        // State changes only after the pause has succeeded. If it throws, m_playing stays true,
        // the timer runs on and the error is published.
        if (m_playing) {
            co_await m_audioPlayer->pause();
            if (!*alive)
                co_return;
            m_playing = false;
            stopSyncTimer();
            publishPlaying(false);
            co_return;
        }
        if (!m_isInitialized) {
            // A second toggle while the first is still initialising gets false here and ends
            // without playing.
            const bool ready = co_await initialize();
            if (!*alive || !ready)
                co_return;
        }
        bool started = false;
        // Caught here and not by the outer handler, so that a failed start leads to the reopening
        // attempt below.
        try {
            co_await m_audioPlayer->play();
            started = true;
        } catch (const std::exception &caught) {
            qDebug() << "narration: play failed:" << narrationErrorText(caught);
        }
        if (!*alive)
            co_return;
        if (!started && !m_audioPath.isEmpty()) {
            // Reopening the file recovers a player whose source went stale.
            try {
                co_await m_audioPlayer->stop();
                co_await m_audioPlayer->setFilePath(m_audioPath);
                co_await m_audioPlayer->play();
                started = true;
            } catch (const std::exception &caught) {
                qDebug() << "narration: replay failed:" << narrationErrorText(caught);
            }
            if (!*alive)
                co_return;
            if (!started)
                publishError(u"Playback failed, please try again"_s);
        }
        if (started) {
            // Set only after play has returned, so a failed start never reports a playing state.
            m_playing = true;
            startSyncTimer();
            publishPlaying(true);
        }
    } catch (const std::exception &caught) {
        error = narrationErrorText(caught);
    }
    if (*alive && !error.isNull())
        publishError(u"Playback control error: "_s + error);
}

QCoro::Task<> WordListener::handleTextTap()
{
    if (!m_playing || !*m_alive)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        co_await m_audioPlayer->pause();
        if (!*alive)
            co_return;
        m_playing = false;
        stopSyncTimer();
        publishPlaying(false);
    } catch (const std::exception &caught) {
        // A failed pause is only logged, not published as togglePlayback does; m_playing stays
        // true, so another tap tries again.
        qDebug() << "narration: pause on tap failed:" << narrationErrorText(caught);
    }
}

QCoro::Task<> WordListener::dispose()
{
    if (!*m_alive)
        co_return;
    *m_alive = false;
    // Dropped before the player is released, so that its last events do not call into this object.
    m_playerSubscriptions.clear();
    m_syncTimer.cancel();
    m_highlightTimer.cancel();
    m_segmentCache.clear();
    // Moved into the coroutine, so the player lives through the wait below even if the listener is
    // destroyed meanwhile.
    std::unique_ptr<AudioPlayer> player = std::move(m_audioPlayer);
    try {
        co_await player->dispose();
    } catch (const std::exception &caught) {
        qDebug() << "narration: player release failed:" << narrationErrorText(caught);
    }
}

Subscription WordListener::onHighlight(std::function<void(const NarrationHighlight &)> listener)
{
    return m_highlight.listen(std::move(listener));
}

Subscription WordListener::onPlayingState(std::function<void(const bool &)> listener)
{
    return m_playingState.listen(std::move(listener));
}

Subscription WordListener::onDownloadProgress(std::function<void(const DownloadProgress &)> listener)
{
    return m_downloadProgress.listen(std::move(listener));
}

void WordListener::updateProgress(const DownloadProgress &progress)
{
    if (*m_alive)
        m_downloadProgress.add(progress);
}

void WordListener::publishError(const QString &message)
{
    qDebug() << "narration:" << message;
    updateProgress(narrationErrorProgress(message));
}

void WordListener::publishPlaying(bool playing)
{
    if (*m_alive)
        m_playingState.add(playing);
}

void WordListener::publishCompletion()
{
    m_playing = false;
    // Forgetting the last entry lets a replay publish its first highlight even when it is the same
    // entry at the same progress.
    m_lastHighlightIndex.reset();
    if (*m_alive)
        m_highlight.add(NarrationHighlight {std::nullopt, 0.0});
}

void WordListener::warmUpSegmentCache()
{
    if (m_timeline.isEmpty())
        return;
    // The first 30 s at 100 ms spacing: the start of playback never searches.
    for (qint64 ms = 0; ms < 30'000; ms += 100) {
        // With 50 ms buckets, steps of 100 ms fill buckets 0, 2, 4 and so on up to 598. The odd
        // ones are filled by cachedLookup when first needed.
        if (const std::optional<int> found = findSegmentAtPosition(std::chrono::milliseconds(ms)))
            m_segmentCache.insert(ms / kBucketMs, *found);
    }
}

// Converts to the timeline's seconds. In a gap the result is the following entry, and after the
// last entry there is none.
std::optional<int> WordListener::findSegmentAtPosition(std::chrono::milliseconds position) const
{
    const int found = NarrationTimeline::findSegmentIndexByPosition(m_timeline, double(position.count()) / 1000.0);
    if (found < 0 || found >= m_timeline.size())
        return std::nullopt;
    return found;
}

std::optional<int> WordListener::cachedLookup(std::chrono::milliseconds position)
{
    // 1234 ms falls in bucket 24, which covers 1200 to 1249 ms. The first lookup there answers for
    // the whole bucket until the cache is cleared, so an entry change may show up to 50 ms off.
    const qint64 bucket = position.count() / kBucketMs;
    const auto cached = m_segmentCache.constFind(bucket);
    if (cached != m_segmentCache.constEnd())
        return *cached;
    const std::optional<int> found = findSegmentAtPosition(position);
    // Misses are not stored, so positions after the last entry search each time.
    if (found)
        m_segmentCache.insert(bucket, *found);
    return found;
}

void WordListener::updateHighlightWithPrediction(std::chrono::milliseconds position)
{
    const std::chrono::milliseconds predicted = position + kLookAhead;
    if (const std::optional<int> found = cachedLookup(predicted)) {
        const NarrationTimelineEntry &entry = m_timeline.at(*found);
        const double seconds = double(predicted.count()) / 1000.0;
        // At 1.5 s the predicted time is 2.0 s; in an entry from 1 to 5 that is 0.25. The clamp
        // gives 0 when a gap led to an entry not yet begun, and the test avoids dividing by a zero
        // length.
        const double progress = entry.endTime > entry.startTime
            ? std::clamp((seconds - entry.startTime) / (entry.endTime - entry.startTime), 0.0, 1.0)
            : 0.0;
        // The reader counts its segments two ahead of the timeline; an index outside the list uses its own.
        const int original = entry.index >= 0 && entry.index < m_timeline.size()
            ? m_timeline.at(entry.index).originalIndex
            : entry.originalIndex;
        // In a list of ten, an entry with index 12 uses its own originalIndex and publishes 14.
        // Index 3 takes the originalIndex at list position 3 instead.
        m_pendingHighlight = NarrationHighlight {original + 2, progress};
        m_pendingEntryIndex = entry.index;
        // The pending values are written first, so the timer publishes the newest ones when it
        // fires.
        m_highlightTimer = m_deps.clock.singleShot(kHighlightDebounce, [this] { firePendingHighlight(); });
    }
    if (!m_isPreloading)
        preloadNextSegment(position);
}

void WordListener::firePendingHighlight()
{
    if (!m_pendingHighlight)
        return;
    const double progress = m_pendingHighlight->progress;
    // Skips steps of at most 0.01 within one entry. The comparison is with the last published
    // progress, so small steps add up: in a ten-second entry, a new highlight needs more than 0.1
    // s of progress.
    if (m_lastHighlightIndex == m_pendingEntryIndex
        && std::abs(progress - m_lastHighlightProgress.value_or(0.0)) <= 0.01)
        return;
    m_lastHighlightIndex = m_pendingEntryIndex;
    m_lastHighlightProgress = progress;
    if (*m_alive)
        m_highlight.add(*m_pendingHighlight);
}

// The results are discarded; the calls serve only to fill the buckets at the position and 300 ms
// after it.
void WordListener::preloadNextSegment(std::chrono::milliseconds position)
{
    if (m_timeline.isEmpty())
        return;
    m_isPreloading = true;
    cachedLookup(position);
    cachedLookup(position + kPreloadAhead);
    m_isPreloading = false;
}

void WordListener::startSyncTimer()
{
    m_syncTimer = m_deps.clock.periodic(kSyncInterval, [this] { onSyncTick(); });
}

void WordListener::stopSyncTimer()
{
    m_syncTimer.cancel();
}

void WordListener::onSyncTick()
{
    // Adds one interval without changing m_lastPosition, so the estimate does not run on when the
    // player stops reporting. Zero means that no position past the start is known.
    if (m_lastPosition.count() != 0)
        updateHighlightWithPrediction(m_lastPosition + kSyncInterval);
    // The 501st tick clears the cache, after 10.02 s. The count is not reset by a pause.
    if (++m_syncTickCount > kCacheResetTicks) {
        // Kept small: emptied about every ten seconds of playback.
        m_segmentCache.clear();
        m_syncTickCount = 0;
    }
}
