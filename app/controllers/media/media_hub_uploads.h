#pragma once

#include "app/models/media/uploaded_media_item.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class MediaHubController;
struct MediaInsertResult;

// The media hub's uploads: the stored list restored and written back, kept in line with the server's media list,
// the uploads that are a course's lessons recognised and hidden, and uploads added, registered and deleted.
class MediaHubUploads {
public:
    explicit MediaHubUploads(MediaHubController &hub)
        : m_hub(hub)
    {
    }

    const QList<UploadedMediaItem> &items() const { return m_items; }
    // The uploads shown: not a course's, not a lesson's media, and meant for the viewer's country.
    QList<UploadedMediaItem> visibleUploadedVideos() const;
    bool isCourseContentUpload(const UploadedMediaItem &item) const;

    QCoro::Task<> restoreUploadedVideos();
    QCoro::Task<> persistUploadedVideos();
    QCoro::Task<> syncUploadedVideoStatuses();
    QCoro::Task<> refreshCourseContentMediaIds();
    QCoro::Task<> confirmDeleteUploadedMedia(UploadedMediaItem item);
    QCoro::Task<bool> deleteUploadedMedia(UploadedMediaItem item);
    QCoro::Task<> addUploadedMedia(UploadedMediaItem item);
    bool registerUploadedVideo(const MediaInsertResult &result);
    // The session's token, trimmed; none when blank or unreadable.
    QCoro::Task<std::optional<QString>> resolveUploadToken();

    // First of each id and of each non-empty address set wins; at most 20, newest first.
    static QList<UploadedMediaItem> dedupeUploadedVideos(const QList<UploadedMediaItem> &items);
    // "Title" аудионы/видеоны өшірсек, ол ... with the platforms the item is published on.
    static QString deleteMediaQuestion(const UploadedMediaItem &item);

private:
    MediaHubController &m_hub;
    QList<UploadedMediaItem> m_items;
    QSet<QString> m_courseContentMediaIds;
    QSet<QString> m_courseContentTitles;
    bool m_isRefreshingCourseContentIds = false;
};
