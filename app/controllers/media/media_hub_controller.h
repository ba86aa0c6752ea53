#pragma once

#include "app/config/api_settings.h"
#include "app/controllers/media/media_hub_daily_discovery.h"
#include "app/controllers/media/media_hub_dialogs.h"
#include "app/controllers/media/media_hub_layout.h"
#include "app/controllers/media/media_hub_uploads.h"
#include "app/models/account/user_model.h"
#include "app/models/courses/course.h"
#include "app/models/media/media_book_summary.h"
#include "app/models/media/media_category_option.h"
#include "app/models/media/media_progress_entry.h"
#include "app/models/media/uploaded_media_item.h"
#include "app/models/recommendations/recommendation_feed_result.h"
#include "app/platform/http/http_client.h"
#include "app/utils/async/subscription.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class Clock;
class KvStore;

// The media hub's catalogue without widgets: it restores the stored catalogue, loads courses, recommendations and
// categories, ranks and deletes courses, and hands the book summaries to its host; the uploads live in
// MediaHubUploads and the day's pick in MediaHubDailyDiscovery. Its screen shows the state and answers the dialogs.
// Operations started in the background are awaited by `settle`.
class MediaHubController {
public:
    static constexpr int kCoursePageSize = 80;
    static constexpr int kCleanupAgeDays = 150;
    static constexpr std::chrono::seconds kMessageDuration {4};

    template<typename T>
    using Source = std::function<QCoro::Task<T>()>;

    struct Dependencies {
        Clock &clock;
        Source<std::shared_ptr<KvStore>> openStore;
        Source<std::optional<UserModel>> loadLocalUser;
        Source<std::optional<UserModel>> currentUser;
        // The session's access token, if any.
        Source<std::optional<QString>> authToken;
        Source<std::optional<QString>> detectCountryCode;
        std::function<QCoro::Task<QList<Course>>(int pageSize)> getCourses;
        std::function<QCoro::Task<std::optional<Course>>(QString courseId)> getCourseById;
        std::function<QCoro::Task<bool>(QString courseId)> deleteCourse;
        Source<std::optional<RecommendationFeedResult>> fetchDailyFeed;
        std::function<QCoro::Task<QList<MediaCategoryOption>>(QString mediaType)> fetchCategories;
        // GET of the site's media list, with the token when there is one.
        std::function<QCoro::Task<HttpResponse>(std::optional<QString> token)> fetchMediaList;
        std::function<QCoro::Task<>(QString mediaId, std::optional<QString> token)> deleteMediaUpload;
        std::function<QCoro::Task<>(QString courseId, QString contentId)> clearProgressEntry;
        // The site origin, against which relative media addresses resolve.
        QString siteOrigin;
        // Whether an administrator's load deletes courses exactly 150 days old; off unless configured.
        bool agedCourseCleanup = false;
        // The day's pick reasons for the candidates (the daily discovery service's load); none: no reasons.
        std::function<QCoro::Task<DailyDiscoveryCopy>(
            QList<DailyDiscoveryCandidate> candidates, QDateTime day, QString owner, QString scope)>
            loadDailyReasons {};
        // Hosts for new uploads' addresses and covers.
        ApiSettings api = ApiSettings::current();
        // The listening and watching progress: its newest entries, and a listener of its changes. Empty: none.
        std::function<QCoro::Task<QList<MediaProgressEntry>>(qsizetype maxItems)> loadProgressEntries {};
        std::function<Subscription(std::function<void()> onChange)> onProgressChanged {};
    };

    // Where the cards open; the screen sets them.
    struct Openers {
        std::function<void(Course)> openCourse {};
        std::function<void(Course)> openVideoCourse {};
        std::function<void(UploadedMediaItem)> openUpload {};
    };

    MediaHubController(Dependencies dependencies, std::optional<UserModel> user, MediaHubDialogs &dialogs,
        std::function<void(QList<MediaBookSummary>)> onBookSummaries);
    ~MediaHubController();
    MediaHubController(const MediaHubController &) = delete;
    MediaHubController &operator=(const MediaHubController &) = delete;

    // Starts the user load, the cache restores followed by the first load, and the country detection.
    void start();
    // The screen has gone: no more state changes, messages or hand-overs.
    void dispose();
    // Called after every change of the state.
    void setOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }
    // A new user object from the screen's host.
    void setUser(std::optional<UserModel> user);
    // Completes once every operation started in the background has ended.
    QCoro::Task<> settle();

    QCoro::Task<> primeMediaHub();
    QCoro::Task<> loadMediaHub();
    QCoro::Task<> syncUploadedVideoStatuses() { return m_uploads.syncUploadedVideoStatuses(); }
    QCoro::Task<> refreshCourseContentMediaIds() { return m_uploads.refreshCourseContentMediaIds(); }
    QCoro::Task<> confirmDeleteUploadedMedia(UploadedMediaItem item)
    {
        return m_uploads.confirmDeleteUploadedMedia(std::move(item));
    }
    QCoro::Task<bool> deleteUploadedMedia(UploadedMediaItem item)
    {
        return m_uploads.deleteUploadedMedia(std::move(item));
    }
    QCoro::Task<> confirmDeleteCourse(Course course);
    QCoro::Task<bool> deleteCourse(Course course);
    // A new upload made on this device goes before all others.
    QCoro::Task<> addUploadedMedia(UploadedMediaItem item) { return m_uploads.addUploadedMedia(std::move(item)); }

    void setOpeners(Openers openers) { m_openers = std::move(openers); }
    // The book-summary courses and uploads as cards, in recommended, then newest order.
    QList<MediaCatalogEntry> courseCatalogEntries();
    QList<MediaCatalogEntry> catalogEntries();

    // Asks once per owner and day for the reasons of the day's pick.
    QCoro::Task<> loadDailyDiscoveryCopy();
    const DailyDiscoveryCopy &dailyDiscoveryCopy() const { return m_daily.copy(); }
    const QDateTime &dailyDiscoveryDay() const { return m_daily.day(); }
    // The tab's pick among the playable entries with an open action; it stays while the hub lives.
    std::optional<MediaCatalogEntry> dailyPick(const QList<MediaCatalogEntry> &entries, MediaPrimaryTab tab);
    // The pull to refresh: a load, then a new pick when the three-hour slot has moved on.
    QCoro::Task<> refreshFromPull();

    bool isUploading() const { return m_isUploading; }
    // The insert dialog for "video" or "audio", its result registered and the hub reloaded.
    QCoro::Task<> openMediaUploadDialog(QString mediaType);
    // Puts the dialog's result first in the uploads and stores them; false when it has no address.
    bool registerUploadedVideo(const MediaInsertResult &result) { return m_uploads.registerUploadedVideo(result); }

    const QList<Course> &courses() const { return m_courses; }
    const QList<UploadedMediaItem> &uploadedVideos() const { return m_uploads.items(); }
    QList<UploadedMediaItem> visibleUploadedVideos() const { return m_uploads.visibleUploadedVideos(); }
    const QList<MediaCategoryOption> &configuredCategories() const { return m_configuredCategories; }
    const QStringList &recommendedMediaIds() const { return m_recommendedMediaIds; }
    const std::optional<UserModel> &currentUser() const { return m_currentUser; }
    const std::optional<QString> &countryCode() const { return m_countryCode; }
    // The progress entries the hub resumes from, newest first, read at start and after every change of the store.
    const QList<MediaProgressEntry> &resumeEntries() const { return m_resumeEntries; }
    QCoro::Task<> refreshResumeItems();
    static constexpr qsizetype kResumeEntries = 80;
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    bool canUploadVideo() const;
    bool canSeePlatformNames() const;
    bool isCourseContentUpload(const UploadedMediaItem &item) const { return m_uploads.isCourseContentUpload(item); }

    // Non-blank texts of a list, trimmed, without repeats, in order of first appearance.
    static QStringList parseCachedStringList(const ordered_json &value);
    // Newest first (no date counts as now), equal dates by lower-cased title; then the recommended ones first.
    static QList<Course> rankCourses(const QList<Course> &courses, const QStringList &ids, const QDateTime &now);

private:
    friend class MediaHubUploads;

    bool mounted() const { return *m_alive; }
    void changed();
    void launch(QCoro::Task<> task);
    QCoro::Task<> loadCurrentUser();
    QCoro::Task<> loadCountryCode();
    QCoro::Task<> restoreCachedMediaHub();
    QCoro::Task<> persistCachedMediaHub(QList<Course> courses, QStringList ids);
    QCoro::Task<QList<MediaCategoryOption>> loadConfiguredMediaCategories();
    QCoro::Task<> cleanUpAgedCourses(QList<Course> ranked);
    void publishBookSummaries();

    Dependencies m_deps;
    MediaHubDialogs &m_dialogs;
    std::function<void(QList<MediaBookSummary>)> m_onBookSummaries;
    std::function<void()> m_onChanged;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<QCoro::Task<>> m_started;

    QList<Course> m_courses;
    QList<MediaProgressEntry> m_resumeEntries;
    Subscription m_progressSubscription;
    QList<MediaCategoryOption> m_configuredCategories;
    QStringList m_recommendedMediaIds;
    std::optional<UserModel> m_currentUser;
    std::optional<QString> m_countryCode;
    bool m_isLoading = true;
    bool m_holdBookSummaries = true;
    std::optional<QString> m_loadError;
    Openers m_openers;
    MediaHubDailyDiscovery m_daily;
    bool m_isUploading = false;
    MediaHubUploads m_uploads {*this};
};
