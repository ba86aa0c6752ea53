#pragma once

#include "app/models/articles/article_model.h"
#include "app/models/books/book_model.h"
#include "app/utils/json/json.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class KvStore;
template<typename T>
class SingleFlight;

// What the log says about the reader's tastes: lower-cased category ids, names and tags, and authors to their
// decayed weight sums; the kind:id keys recorded within 12 hours and those ever recorded with weight 3 or more.
struct InterestAffinityProfile {
    QHash<QString, double> categoryAffinity;
    QHash<QString, double> tagAffinity;
    QHash<QString, double> authorAffinity;
    QSet<QString> recentKeys;
    QSet<QString> strongKeys;

    bool isEmpty() const { return categoryAffinity.isEmpty() && tagAffinity.isEmpty() && authorAffinity.isEmpty(); }
};

// A record's id and its score against the profile.
struct InterestScore {
    QString id;
    double score = 0;

    bool operator==(const InterestScore &) const = default;
};

// The reader's leading interest, as the discovery view picks its layout from it.
enum class HomeInterest { Articles, Literature, MediaSummary, PersonalDevelopment };

// The on-device log of what each owner (the signed-in reader, or "guest") opened and how strongly, kept for 60
// days and at most 300 events per owner, and what it says without the back end: the books and articles to
// recommend and the dominant interest. Listeners hear `changed` when the log has loaded, when the owner changes
// and when an event is recorded. UI thread only.
class HomeInterestService : public QObject {
    Q_OBJECT

public:
    static inline const QString kStoreKey = QStringLiteral("home.interest.v1");
    static inline const QString kGuestOwner = QStringLiteral("guest");
    static constexpr qint64 kRetentionMs = 5'184'000'000; // 60 days
    static constexpr qint64 kRecentMs = 43'200'000; // 12 hours
    static constexpr qint64 kDayMs = 86'400'000;
    static constexpr double kHalfLifeDays = 21.0;
    static constexpr int kMaxEventsPerOwner = 300;
    static constexpr int kMaxRecommendations = 36;

    // The book shelf a category belongs to ("Тұлғалық даму", "Қазақ әдебиеті", "Әлем әдебиеті"), matched by name
    // and then by id; none when no shelf matches. The discovery selection answers it.
    using ShelfLookup = std::function<std::optional<QString>(const QList<BookCategory> &categories,
        const std::optional<QString> &categoryId, const std::optional<QString> &categoryName)>;
    static inline const QString kPersonalDevelopmentShelf = QStringLiteral("Тұлғалық даму");

    // store null: the process's store. shelves empty: no book counts towards the dominant interest.
    HomeInterestService(std::shared_ptr<KvStore> store, const Clock &clock, ShelfLookup shelves = {});
    ~HomeInterestService() override;

    // The process's service, over the process's store and the system clock.
    static HomeInterestService &instance();
    // The shelf lookup arrives with the discovery selection, which is built after this service.
    void setShelfLookup(ShelfLookup shelves) { m_shelves = std::move(shelves); }

    const QString &owner() const { return m_owner; }
    // Trimmed, "guest" when blank; listeners hear of it only when the owner changes.
    void setOwner(const QString &owner);

    bool isLoaded() const { return m_loaded; }
    // Completes once the stored log has been read; concurrent callers share one read.
    QCoro::Task<> ensureLoaded();

    // Each returns at once; the event is appended once the log has loaded. Weight: 1 an open, 2 a substantial
    // read or a bookmark, 3 a finished read.
    void recordBook(const BookModel &book, int weight = 1);
    void recordArticle(const ArticleModel &article, int weight = 1);
    void recordMediaSummary(const QString &contentId);

    // At most 36 ids, best first; empty until the log has loaded or when it says nothing about these books.
    QStringList localRecommendedBookIds(const QList<BookModel> &books, const QList<BookCategory> &categories) const;
    // books and categories only resolve the categories of book events.
    QStringList localRecommendedArticleIds(const QList<ArticleModel> &articles, const QList<BookModel> &books = {},
        const QList<BookCategory> &categories = {}) const;
    // Every record that scores above 0, best first (equal scores in the given order), with its score.
    QList<InterestScore> bookScores(const QList<BookModel> &books, const QList<BookCategory> &categories) const;
    QList<InterestScore> articleScores(const QList<ArticleModel> &articles, const QList<BookModel> &books = {},
        const QList<BookCategory> &categories = {}) const;
    // The current owner's profile as of now; books and categories resolve the categories of book events.
    InterestAffinityProfile affinityProfile(const QList<BookModel> &books, const QList<BookCategory> &categories) const;
    // The interest opened on at least 3 distinct (content, day) pairs within 60 days, ahead of every other.
    std::optional<HomeInterest> dominant(const QList<BookModel> &books, const QList<BookCategory> &categories) const;

    // The owner's events as stored, oldest first.
    ordered_json eventsOf(const QString &owner) const;

    // Pieces of a tag text: split at runs of , ; / | #, trimmed, lower-cased, two characters or more.
    static QStringList splitTags(const QString &text);

signals:
    void changed();

private:
    QCoro::Task<> load();
    void record(ordered_json event);
    QCoro::Task<> recordAsync(ordered_json event);
    QCoro::Task<> storeLog(QString text);
    // The current owner's events, without a copy.
    const ordered_json &ownerEvents() const;
    std::optional<HomeInterest> classify(const ordered_json &event, const QHash<QString, const BookModel *> &books,
        const QList<BookCategory> &categories) const;

    std::shared_ptr<KvStore> m_store;
    const Clock &m_clock;
    ShelfLookup m_shelves;
    QString m_owner = kGuestOwner;
    // Owner to that owner's events, oldest first, in the stored form.
    ordered_json m_log = ordered_json::object();
    bool m_loaded = false;
    std::unique_ptr<SingleFlight<void>> m_loading;
};
