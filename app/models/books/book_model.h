#pragma once

#include "app/models/books/book_category_model.h"
#include "app/utils/json/json.h"

#include <QString>
#include <QStringList>
#include <optional>

// A catalogue book together with what the device knows about it: local files, download and reading state.
// An immutable value, built with designated initializers ({.id = ..., .title = ...}); read from the back end
// and from caches, written as JSON and as a row of the library database.
struct BookModel {
    QString id;
    QString title;
    std::optional<QString> categoryId {};
    std::optional<BookCategory> category {};
    std::optional<QString> slug {};
    std::optional<QString> appDisplayName {};
    std::optional<QString> thumbnailUrl {};
    std::optional<QString> coverUrl {};
    std::optional<QString> localCoverPath {};
    std::optional<QString> fileUrl {};
    std::optional<QString> localFilePath {};
    // UTC epoch milliseconds; 0 when the server gives no time.
    qint64 updatedAt = 0;
    bool deleted = false;
    bool isActive = true;
    std::optional<QString> author {};
    // As the server wrote it; empty when it gave none.
    QString createdAt {};
    std::optional<QString> publishDate {};
    std::optional<QString> bookSegmentsPath {};
    std::optional<QString> timelineJsonPath {};
    std::optional<QString> audioBookPath {};
    QStringList imagePaths {};
    qint64 downloadStatus = 0;
    // 1 while the book is being read.
    qint64 readingStatus = 0;
    std::optional<QString> lastDownloadDate {};
    qint64 progressPercentage = 0;
    std::optional<QString> lastReadDate {};
    std::optional<QString> description {};
    bool isDownloaded = false;
    double readingProgress = 0.0;

    // The fields copyWith can replace; a field left empty keeps its value (none can be cleared this way).
    struct Changes {
        std::optional<BookCategory> category {};
        std::optional<QString> coverUrl {};
        std::optional<QString> createdAt {};
        std::optional<QString> fileUrl {};
        std::optional<bool> isDownloaded {};
        std::optional<QString> lastDownloadDate {};
        std::optional<QString> localCoverPath {};
        std::optional<QString> localFilePath {};
        std::optional<QString> publishDate {};
        std::optional<double> readingProgress {};
        std::optional<QString> thumbnailUrl {};
    };

    // Reads the many key spellings the back end and older caches use. Throws BookFormatError when a typed
    // member holds a value of another kind; missing members take their defaults. `readTime` is passed on to
    // an embedded category.
    static BookModel fromJson(const ordered_json &object, const QDateTime &readTime = {});
    // Every field under its own name, in field order, absent values as null.
    ordered_json toJson() const;

    // The row of table books: no slug, display name or category; booleans as 1 and 0, the picture paths as
    // JSON text.
    static BookModel fromDbMap(const ordered_json &row);
    ordered_json toDbMap() const;

    BookModel copyWith(const Changes &changes) const;

    // The creation time, else the publication time, else the update time, as UTC epoch milliseconds.
    qint64 createdDateMillis() const;
    // The thumbnail, else the cover, as an absolute address on the primary base; empty when there is neither.
    QString getValidThumbnailUrl() const;

    bool operator==(const BookModel &) const = default;
};
