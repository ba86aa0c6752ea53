#pragma once

#include "app/controllers/media/watch_delete_flow.h"
#include "app/controllers/media/watch_steps.h"
#include "app/platform/players/audio_player.h"
#include "app/utils/network/http_headers.h"

#include <QByteArray>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

struct MediaProgressEntry;
struct MediaProgressUpdate;

// What the opener gives the audio watch screen.
struct AudioWatchOpening {
    QString mediaId;
    QString title;
    QString audioUrl;
    QString subtitle;
    std::optional<QString> introduction;
    std::optional<QString> thumbnailUrl;
    std::optional<QByteArray> thumbnailBytes;
    QStringList badges;
    bool canDelete = false;
    WatchDeleteFlow::DeleteAction onDelete;
};

// The audio watch screen without widgets: it opens the stream with the playback headers (the probe explains a
// refusal), resumes where the user stopped, saves progress about every 5 s of playing and at once on a seek or
// when the window is hidden, reports a finished listen once (again after a failed report) and runs the deletion.
class AudioWatchController {
public:
    static inline const QString kCourseId = QStringLiteral("uploaded-audio");
    static inline const QString kCourseTitle = QStringLiteral("Zelmora Audio");

    struct Dependencies {
        std::function<QCoro::Task<std::optional<QString>>()> authToken;
        std::function<bool(const QUrl &)> isAppOrigin;
        std::function<QString(QString)> migrateLegacyAppUrl;
        std::function<QCoro::Task<HttpHeaders>(QUrl url, std::optional<QString> token)> playbackHeaders;
        // Runs the loader; when it fails, explains the failure (missing file, refused access) or lets it pass.
        std::function<QCoro::Task<>(QUrl url, HttpHeaders headers, std::function<QCoro::Task<>()> loader)> probeLoad;
        // The address the player opens for a stream with its headers (the relay's); none when it may not be opened.
        std::function<std::optional<QUrl>(QUrl url, HttpHeaders headers)> streamAddress;
        // Forgets an address streamAddress gave, once its player is gone or its load failed.
        std::function<void(QUrl address)> closeStream;
        std::function<QCoro::Task<std::optional<MediaProgressEntry>>(QString courseId, QString contentId)> loadEntry;
        std::function<QCoro::Task<>(MediaProgressUpdate update)> saveProgress;
        // True when the finished listen was reported.
        std::function<QCoro::Task<bool>(QString mediaId, qint64 seconds)> reportCompletion;
        std::function<void()> dispose;
    };

    AudioWatchController(Dependencies dependencies, std::unique_ptr<AudioPlayer> player, AudioWatchOpening opening);
    ~AudioWatchController();
    AudioWatchController(const AudioWatchController &) = delete;
    AudioWatchController &operator=(const AudioWatchController &) = delete;

    void start();
    void dispose();
    void setOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }
    QCoro::Task<> settle();

    QCoro::Task<> prepareAudio();
    void persistProgress(std::chrono::milliseconds position, bool force = false);
    QCoro::Task<> recordCompletion();
    QCoro::Task<bool> handleDelete(WatchDeleteFlow::Confirm confirm);
    // The window was hidden or minimised.
    void applicationHidden();
    // Seeks to a fraction of the length and saves at once; nothing before the length is known.
    QCoro::Task<> seek(double fraction);
    QCoro::Task<> togglePlayback();

    // The cover's address made absolute against the primary base; none without one.
    std::optional<QString> coverUrl(const QString &primaryBaseUrl) const;
    // The labels shown: the first four.
    QStringList shownBadges() const { return m_opening.badges.mid(0, 4); }

    const AudioWatchOpening &opening() const { return m_opening; }
    AudioPlayer &player() { return *m_player; }
    std::chrono::milliseconds position() const { return m_position; }
    std::chrono::milliseconds duration() const { return m_duration; }
    bool isLoading() const { return m_isLoading; }
    bool isPlaying() const { return m_isPlaying; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    bool isDeleting() const { return m_delete.isDeleting(); }
    bool canDelete() const { return m_delete.isAvailable(); }
    const std::optional<qint64> &lastSavedSecond() const { return m_lastSavedSecond; }
    bool completionRecorded() const { return m_completionRecorded; }

private:
    bool mounted() const { return *m_alive; }
    void changed();
    void launch(QCoro::Task<> task);
    void subscribe();

    Dependencies m_deps;
    std::unique_ptr<AudioPlayer> m_player;
    AudioWatchOpening m_opening;
    WatchDeleteFlow m_delete;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::function<void()> m_onChanged;
    WatchSteps m_steps {QStringLiteral("AudioWatch")};
    std::vector<Subscription> m_subscriptions;
    // The relay's address of the stream that plays, closed with the controller.
    std::optional<QUrl> m_streamAddress;

    std::chrono::milliseconds m_position {0};
    std::chrono::milliseconds m_duration {0};
    bool m_isLoading = true;
    bool m_isPlaying = false;
    std::optional<QString> m_errorText;
    bool m_isPreparing = false;
    std::optional<qint64> m_lastSavedSecond;
    bool m_completionRecorded = false;
};
