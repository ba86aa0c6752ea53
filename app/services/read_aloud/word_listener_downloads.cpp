/*
 * Connects a narration listener to the download manager by wrapping three manager calls as the
 * functions the listener expects. The clock, player factory and support path pass through
 * unchanged.
 */
#include "app/services/read_aloud/word_listener_downloads.h"

#include "app/platform/players/qt_audio_player.h"
#include "app/services/downloads/download_manager.h"

// The manager and the clock are held by reference, so both must outlive the returned dependencies
// and any listener built from them.
WordListener::Dependencies wordListenerDependencies(DownloadManager &downloads, Clock &clock,
    AudioPlayerFactory makePlayer, std::function<QCoro::Task<std::optional<QString>>()> supportPath)
{
    // Each call returns the manager's own task: no lambda coroutine whose captures could end before it does.
    return WordListener::Dependencies {
        .clock = clock,
        .makePlayer = std::move(makePlayer),
        .supportPath = std::move(supportPath),
        .checkAudioExists = [&downloads](QString bookId) { return downloads.checkAudioExists(std::move(bookId)); },
        .checkTimelineExists
        = [&downloads](QString bookId) { return downloads.checkTimelineExists(std::move(bookId)); },
        .downloadAudioAndTimeline =
            [&downloads](QString bookId, DownloadProgressCallback onProgress) {
                return downloads.downloadAudioAndTimeline(std::move(bookId), std::move(onProgress));
            },
    };
}
