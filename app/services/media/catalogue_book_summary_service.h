#pragma once

#include "app/services/media/media_book_summary_service.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class HttpClient;
class KvStore;
class UserService;

// Book summaries over the media hub's stored catalogue, refreshed from the server: the stored list first, then
// the one built from fresh courses and uploads (or the stored ones where a fetch failed). Nothing fails outward.
class CatalogueBookSummaryService : public MediaBookSummaryService {
public:
    static constexpr int kCoursePageSize = 80;
    static constexpr std::chrono::seconds kUploadsTimeLimit {12};
    // The uploads asked for; no more are read of a list however long (100,000 would be stored and drawn whole).
    static constexpr int kMediaListTake = 50;
    // A list of 50 is some 50 KB; a larger answer is not read at all (parsing 20 MB of one held the UI thread).
    static constexpr qsizetype kMaxMediaListBytes = 1024 * 1024;
    static inline const QString kMediaListPath = QStringLiteral("/api/media/list?take=50");

    struct Dependencies {
        // The key-value store, opened when first needed.
        std::function<QCoro::Task<std::shared_ptr<KvStore>>()> openStore;
        Clock &clock;
        // The published courses list; a failure counts as none.
        std::function<QCoro::Task<QList<Course>>()> fetchCourses;
        // The media list; none when it could not be had.
        std::function<QCoro::Task<std::optional<QList<UploadedMediaItem>>>()> fetchUploads;
        // Closes what the fetches use.
        std::function<void()> dispose {};
    };

    // Its own course client, the uploads fetched over `client` with the user's token (else the stored one), and the
    // process's store.
    static Dependencies dependenciesOver(std::shared_ptr<HttpClient> client, Clock &clock, UserService &users);
    // Over a client chain of its own and the process's session and clock (the recipe lives with the owner).
    static Dependencies processDependencies();

    explicit CatalogueBookSummaryService(Dependencies dependencies);
    CatalogueBookSummaryService();

    QCoro::Task<QList<MediaBookSummary>> readCached() override;
    QCoro::Task<> load(OnList onList) override;
    void dispose() override;

private:
    QCoro::Task<std::optional<QList<Course>>> tryFetchCourses();
    QCoro::Task<std::optional<QList<UploadedMediaItem>>> tryFetchUploads();

    Dependencies m_deps;
};
