/*
 * Plays one audio item and keeps its position, duration, loading state and error text for the
 * screen. start() resolves the address, loads the stream, subscribes to the player, resumes from
 * the saved position and begins playback. From then on the player's callbacks update the state,
 * save progress and report completion. Background tasks go through m_steps, and the shared m_alive
 * flag tells suspended work that the controller has been disposed of.
 */
#include "app/controllers/media/audio_watch_controller.h"

#include "app/config/installed_sanitizers.h"
#include "app/controllers/media/watch_layout_rules.h"
#include "app/controllers/media/watch_texts.h"
#include "app/models/media/media_progress_entry.h"
#include "app/platform/players/media_player_error.h"
#include "app/services/media/media_progress_service.h"
#include "app/services/media/media_stream_access_probe.h"
#include "app/utils/async/operation_cancelled.h"
#include "app/utils/errors/user_error.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

using namespace std::chrono;

namespace {

// Removes the first match wherever it stands, 11 characters with the space, so "Exception: no
// sound" becomes "no sound".
QString withoutExceptionPrefix(QString text)
{
    const qsizetype at = text.indexOf(u"Exception: "_s);
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

} // namespace

// m_delete reads m_opening, so m_opening has to be declared before it in the class: members are
// initialised in declaration order, not in the order of this list.
AudioWatchController::AudioWatchController(
    Dependencies dependencies, std::unique_ptr<AudioPlayer> player, AudioWatchOpening opening)
    : m_deps(std::move(dependencies))
    , m_player(std::move(player))
    , m_opening(std::move(opening))
    , m_delete(m_opening.canDelete, m_opening.onDelete)
{
}

AudioWatchController::~AudioWatchController()
{
    dispose();
}

void AudioWatchController::dispose()
{
    // Makes a second call do nothing, such as the destructor's after an explicit dispose. The flag
    // drops before anything is released, so coroutines holding a copy see it when they resume.
    if (!*m_alive)
        return;
    *m_alive = false;
    m_subscriptions.clear();
    launch(m_player->dispose());
    // The exchange empties the field as it hands the address over, so the stream is closed once.
    if (m_streamAddress && m_deps.closeStream)
        m_deps.closeStream(*std::exchange(m_streamAddress, std::nullopt));
    if (m_deps.dispose)
        m_deps.dispose();
}

void AudioWatchController::changed()
{
    if (mounted() && m_onChanged)
        m_onChanged();
}

void AudioWatchController::launch(QCoro::Task<> task)
{
    m_steps.launch(std::move(task));
}

QCoro::Task<> AudioWatchController::settle()
{
    return m_steps.settle();
}

void AudioWatchController::start()
{
    launch(prepareAudio());
}

// The callbacks capture this, so the subscriptions must not outlive the controller; dispose()
// clears them before it lets the player go.
void AudioWatchController::subscribe()
{
    m_subscriptions.push_back(m_player->onDuration([this](std::optional<milliseconds> length) {
        // An absent length keeps the last known duration instead of resetting it.
        if (!length || !mounted())
            return;
        m_duration = *length;
        changed();
    }));
    m_subscriptions.push_back(m_player->onPosition([this](milliseconds position) {
        if (!mounted())
            return;
        m_position = position;
        changed();
        // Called for each position report; persistProgress does the thinning out.
        persistProgress(position);
    }));
    m_subscriptions.push_back(m_player->onPlaying([this](bool playing) {
        if (!mounted())
            return;
        m_isPlaying = playing;
        changed();
    }));
    m_subscriptions.push_back(m_player->onProcessingState([this](AudioPlayer::ProcessingState state) {
        if (!mounted() || state != AudioPlayer::ProcessingState::Completed)
            return;
        m_isPlaying = false;
        // The last position report may fall short of the end, so the position is set to the full
        // length.
        m_position = m_duration;
        changed();
        launch(recordCompletion());
    }));
}

QCoro::Task<> AudioWatchController::prepareAudio()
{
    // One preparation at a time: a second call would load the same player again and compete for
    // the stream address.
    if (m_isPreparing)
        co_return;
    m_isPreparing = true;
    m_isLoading = true;
    changed();
    // A copy of the shared flag, since after an await the controller, and with it m_alive, may be
    // gone.
    const std::shared_ptr<bool> alive = m_alive;
    try {
        const QString address = m_deps.migrateLegacyAppUrl ? m_deps.migrateLegacyAppUrl(m_opening.audioUrl)
                                                           : m_opening.audioUrl.trimmed();
        const QUrl url(address);
        std::optional<QString> token;
        // The session token is read only for the app's own origin; for other addresses the headers
        // are built with no token.
        if (m_deps.isAppOrigin && m_deps.isAppOrigin(url)) {
            QCoro::Task<std::optional<QString>> reading = m_deps.authToken();
            token = co_await std::move(reading);
        }
        QCoro::Task<HttpHeaders> building = m_deps.playbackHeaders(url, token);
        const HttpHeaders headers = co_await std::move(building);
        if (!*alive)
            co_return;
        // An address the relay refuses is never asked for, by the player or by the probe.
        const std::optional<QUrl> opened = m_deps.streamAddress(url, headers);
        if (!opened)
            throw UserError(WatchTexts::addressCannotBePlayed);
        // Held as a local copy so that the stream can still be closed after the controller has
        // gone.
        const std::function<void(QUrl)> closeStream = m_deps.closeStream;
        const QUrl streamAt = *opened;
        AudioPlayer *player = m_player.get();
        // The length the source reports while it loads, before the subscriptions exist.
        auto loadedLength = std::make_shared<std::optional<milliseconds>>();
        std::function<QCoro::Task<>()> loader = [player, streamAt, loadedLength]() -> QCoro::Task<> {
            // Captures live in the lambda object, not in the coroutine's frame. The pointer is
            // needed after the await, so it is copied into the frame first.
            const std::shared_ptr<std::optional<milliseconds>> into = loadedLength;
            QCoro::Task<std::optional<milliseconds>> setting = player->setUrl(streamAt);
            *into = co_await std::move(setting);
        };
        try {
            QCoro::Task<> loading = m_deps.probeLoad(url, headers, std::move(loader));
            co_await std::move(loading);
        } catch (...) {
            // A failed load lets go of its relay path, with the session headers it holds.
            if (closeStream)
                closeStream(streamAt);
            throw;
        }
        if (!*alive) {
            if (closeStream)
                closeStream(streamAt); // the controller went while the stream loaded
            co_return;
        }
        // Stored only once the load has succeeded; from here on dispose() closes the stream, while
        // before this point the branches above do.
        m_streamAddress = streamAt;
        // Drops listeners of an earlier preparation, which would otherwise handle each event
        // twice.
        m_subscriptions.clear();
        subscribe();
        // Fills the gap only while no positive duration is known, so a length already reported by
        // the player wins.
        if (*loadedLength && m_duration <= milliseconds(0))
            m_duration = **loadedLength;
        // Looks up the same course and media ids that persistProgress writes.
        QCoro::Task<std::optional<MediaProgressEntry>> reading = m_deps.loadEntry(kCourseId, m_opening.mediaId);
        const std::optional<MediaProgressEntry> entry = co_await std::move(reading);
        if (!*alive)
            co_return;
        // A saved position of 2 seconds or less starts from the beginning; 3 seconds is resumed.
        if (entry && entry->positionSeconds > 2) {
            QCoro::Task<> seeking = m_player->seek(seconds(entry->positionSeconds));
            co_await std::move(seeking);
            if (!*alive)
                co_return;
            // Counts the resumed second as saved already: after resuming at 60, the next ordinary
            // save comes at 65.
            m_lastSavedSecond = entry->positionSeconds;
        }
        // Launched rather than awaited, so the loading state clears without waiting for the play
        // task to finish.
        launch(m_player->play());
        m_isLoading = false;
        m_errorText.reset();
        changed();
    } catch (const OperationCancelled &) {
        throw;
    } catch (const MediaStreamAccessDeniedException &error) {
        // A failure can arrive after disposal, so each handler checks the flag before writing to
        // the controller. The first matching handler wins, which is why the general std::exception
        // one stands last.
        if (!*alive)
            co_return;
        m_isLoading = false;
        m_errorText = error.message();
    } catch (const MediaStreamUnavailableException &error) {
        if (!*alive)
            co_return;
        m_isLoading = false;
        m_errorText = error.message();
    } catch (const UserError &error) {
        if (!*alive)
            co_return;
        m_isLoading = false;
        m_errorText = error.message();
    } catch (const MediaPlayerError &) {
        if (!*alive)
            co_return;
        m_isLoading = false;
        m_errorText = WatchTexts::audioNotOpened; // the player's own words are English and technical
    } catch (const std::exception &error) {
        if (!*alive)
            co_return;
        m_isLoading = false;
        m_errorText = withoutExceptionPrefix(QString::fromUtf8(error.what()));
    }
    // Reached after success and after a handled failure alike, so a failed preparation can be
    // tried again.
    m_isPreparing = false;
    changed();
}

void AudioWatchController::persistProgress(milliseconds position, bool force)
{
    const qint64 d = duration_cast<seconds>(m_duration).count();
    const qint64 p = duration_cast<seconds>(position).count();
    // Nothing is saved while the length is unknown or before the first full second, so a seek to
    // zero leaves the stored entry as it was.
    if (d <= 0 || p <= 0)
        return;
    // After a save at 60, second 64 is skipped and 65 is saved; a jump back to 50 is saved too, as
    // the distance is absolute. With a length of 100, second 99 passes whatever the distance, so
    // the end is not lost.
    if (!force && m_lastSavedSecond && std::abs(p - *m_lastSavedSecond) < 5 && p < d - 1)
        return;
    m_lastSavedSecond = p;
    // Rounded to the nearest whole percent, so 896 of 1000 seconds gives 90 and already counts as
    // completed below. The clamp holds a position past the end at 100.
    const qint64 percent
        = std::clamp<qint64>(std::llround(static_cast<double>(p) / static_cast<double>(d) * 100.0), 0, 100);
    MediaProgressUpdate update;
    update.contentId = m_opening.mediaId;
    update.contentTitle = m_opening.title;
    update.contentType = u"audio"_s;
    update.courseId = kCourseId;
    update.courseTitle = kCourseTitle;
    update.durationSeconds = d;
    update.positionSeconds = p;
    update.progressPercent = percent;
    update.isCompleted = percent >= 90;
    update.thumbnailUrl = m_opening.thumbnailUrl;
    launch(m_deps.saveProgress(std::move(update)));
}

QCoro::Task<> AudioWatchController::recordCompletion()
{
    // An end reached with no known length is not marked as recorded, so a later one can still
    // report.
    if (m_completionRecorded || m_duration <= milliseconds(0))
        co_return;
    // Set before the await, so a second end event during the report does not send another.
    m_completionRecorded = true;
    const std::shared_ptr<bool> alive = m_alive;
    bool reported = false;
    try {
        QCoro::Task<bool> reporting
            = m_deps.reportCompletion(m_opening.mediaId, duration_cast<seconds>(m_duration).count());
        reported = co_await std::move(reporting);
    } catch (const OperationCancelled &) {
        throw;
    } catch (const std::exception &error) {
        // The error stays in the log and off the screen; reported remains false, which reopens the
        // guard below.
        qDebug().noquote() << "[AudioWatch] completion not reported:" << error.what();
    }
    if (*alive && !reported)
        m_completionRecorded = false; // the next end reports again
}

QCoro::Task<bool> AudioWatchController::handleDelete(WatchDeleteFlow::Confirm confirm)
{
    // The title is put in quotation marks ahead of the question text.
    const QString question = u'"' + m_opening.title + u"\" "_s + WatchTexts::deleteAudioQuestion;
    QCoro::Task<bool> deleting
        = m_delete.run(std::move(confirm), WatchTexts::deleteAudioTitle, question, m_alive, [this] { changed(); });
    const bool deleted = co_await std::move(deleting);
    co_return deleted;
}

std::optional<QString> AudioWatchController::coverUrl(const QString &primaryBaseUrl) const
{
    const QString given = m_opening.thumbnailUrl.value_or(QString()).trimmed();
    if (given.isEmpty())
        return std::nullopt;
    const std::optional<QString> cleaned = sanitizeNetworkUrl(given, primaryBaseUrl, RelativeUrl::PrependBase);
    // A refused address and an empty result both count as having no cover.
    if (!cleaned || cleaned->isEmpty())
        return std::nullopt;
    return cleaned;
}

void AudioWatchController::applicationHidden()
{
    if (mounted())
        persistProgress(m_player->position(), true);
}

QCoro::Task<> AudioWatchController::seek(double fraction)
{
    const std::optional<seconds> target = watchLayout::audioSeekTarget(m_duration, fraction);
    if (!target)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<> seeking = m_player->seek(*target);
    co_await std::move(seeking);
    if (!*alive)
        co_return;
    // The shown position moves only after the player has finished seeking, and the new place is
    // saved at once.
    m_position = *target;
    changed();
    persistProgress(*target, true);
}

QCoro::Task<> AudioWatchController::togglePlayback()
{
    // m_isPlaying is not changed here; the onPlaying callback does that when the player reports
    // it. No member is touched after the awaits, so the alive flag is not needed.
    if (m_isPlaying) {
        QCoro::Task<> pausing = m_player->pause();
        co_await std::move(pausing);
    } else {
        QCoro::Task<> playing = m_player->play();
        co_await std::move(playing);
    }
}
