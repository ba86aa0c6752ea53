#pragma once

#include "app/models/account/profile_overview.h"
#include "app/models/books/book_model.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class BookService;
class CourseService;
class KvStore;
class UserService;

// Gathers the profile tab's numbers from five sources at once and keeps the last good overview in the key-value
// store, so the profile shows numbers before the network answers. Never fails: a failing source counts as empty.
class ProfileService {
public:
    static inline const QString kCacheKey = QStringLiteral("profile.overview.cache.v1");

    // Null services: the application's, borrowed; null store: the process's.
    ProfileService(std::unique_ptr<CourseService> courses = nullptr, std::unique_ptr<BookService> books = nullptr,
        std::unique_ptr<UserService> user = nullptr, std::shared_ptr<KvStore> preferences = nullptr);
    ~ProfileService();
    ProfileService(const ProfileService &) = delete;
    ProfileService &operator=(const ProfileService &) = delete;

    // Starts the five sources before waiting for any. The result is stored unless every source came back empty
    // (failed or fell back), so a run without network never replaces a good stored overview with zeros.
    QCoro::Task<ProfileOverview> fetchOverview();
    // The stored overview, or none when absent, blank, not JSON or not an object.
    QCoro::Task<std::optional<ProfileOverview>> loadCachedOverview();
    // Closes the three services' clients.
    void dispose();

    // A book counts as being read by its percentage, fraction, status or last-read date.
    static bool isBookReadingNow(const BookModel &book);

private:
    template<typename T>
    static QCoro::Task<std::optional<T>> safe(QCoro::Task<T> operation, QString label);
    static std::optional<qint64> parseIntField(const std::optional<ordered_json> &reply, std::string_view key);
    static QCoro::Task<> cacheOverview(std::shared_ptr<KvStore> store, ProfileOverview overview);
    QCoro::Task<std::shared_ptr<KvStore>> store();

    std::unique_ptr<CourseService> m_ownedCourses;
    CourseService *m_courses;
    std::unique_ptr<BookService> m_ownedBooks;
    BookService *m_books;
    std::unique_ptr<UserService> m_ownedUser;
    UserService *m_user;
    std::shared_ptr<KvStore> m_preferences;
};
