#pragma once

#include "app/controllers/authors/author_profile_opening.h"
#include "app/models/account/user_model.h"
#include "app/models/articles/article_model.h"
#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"
#include "app/models/courses/course.h"
#include "app/models/media/media_book_summary.h"
#include "app/models/media/uploaded_media_item.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// How the bookshelf opens: the whole catalogue, the reader's own books or one shelf's categories.
struct BookshelfOpening {
    // None: every category.
    std::optional<QSet<QString>> categoryIds {};
    bool downloadedOnly = false;
    // None: the screen's own title.
    std::optional<QString> title {};
    // Starts downloading every missing book once the list is ready.
    bool autoDownloadAll = false;
    QList<BookCategory> categories {};
};

// How the media hub opens from the home page.
struct MediaHubOpening {
    std::optional<UserModel> user {};
    int startIndex = 0;
    bool bookSummaries = true;
    // The hub hands its book summaries back through this whenever it publishes them.
    std::function<void(QList<MediaBookSummary>)> onBookSummaries {};
};

// The screens the home page opens, each pushed on the window's navigator; every call completes when the pushed
// screen has been closed, so the page can run its on-return steps. Widget-free, so the page's controller and its
// tests use it without a window.
class Destinations {
public:
    virtual ~Destinations() = default;

    // The reader, for a book on the device.
    virtual QCoro::Task<> openBookReader(BookModel book) = 0;
    // The download page, which downloads the book and then becomes its reader.
    virtual QCoro::Task<> openBookDownload(BookModel book) = 0;
    // An administrator's support inbox.
    virtual QCoro::Task<> openSupportInbox() = 0;
    // A support thread: the given owner's (for an administrator) or, with none, the user's own.
    virtual QCoro::Task<> openSupportChat(std::optional<QString> ownerId) = 0;
    virtual QCoro::Task<> openArticleEditor() = 0;
    virtual QCoro::Task<> openBookshelf(BookshelfOpening opening) = 0;
    virtual QCoro::Task<> openArticle(ArticleModel article) = 0;
    // The list of every article of one family ("story", "general").
    virtual QCoro::Task<> openSpecialArticles(QString family) = 0;
    virtual QCoro::Task<> openAuthorProfile(QString authorName) = 0;
    // The profile with what the opener already knows (portrait, category, books); by default the name alone.
    virtual QCoro::Task<> openAuthorProfileWith(AuthorProfileOpening opening);
    // The lesson player on the course's first playable lesson, else the course's page. Opens nothing by default.
    virtual QCoro::Task<> openCourse(Course course, bool isAudio);
    // The audio or video player for the upload where it plays in the country, else a "not available" note.
    virtual QCoro::Task<> openUpload(UploadedMediaItem upload, std::optional<QString> countryCode, QString label);
    virtual QCoro::Task<> openMediaHub(MediaHubOpening opening);
    // The unified search over the device's library and the server's catalogue.
    virtual QCoro::Task<> openUnifiedSearch() { co_return; }
};
