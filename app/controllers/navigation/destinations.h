#pragma once

#include "app/controllers/authors/author_profile_opening.h"
#include "app/controllers/courses/lesson_player_opening.h"
#include "app/controllers/support/support_screen_context.h"
#include "app/models/account/legal_document_content.h"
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
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class QWidget;
struct AudioWatchOpening;
struct VideoWatchOpening;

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

// How the unified search opens: the opener's books and article seeds it starts from, the articles it must never
// offer, and where its hits open.
struct UnifiedSearchOpening {
    QList<BookModel> books {};
    QList<ArticleModel> articles {};
    // Articles the opener hides (read far enough); trimmed identifiers.
    QSet<QString> hiddenArticleIds {};
    // None: the download page or the reader for a book, the article reader for an article.
    std::function<void(BookModel)> openBook {};
    std::function<void(ArticleModel)> openArticle {};
};

// Every page one screen, controller or widget opens from another, pushed on the window's navigator; every call
// completes when the pushed page has been closed, so the opener can run its on-return steps. Screens and widgets
// open pages only through this, never by including another subsystem's screen; the one implementation on the
// navigator lives with the application's root. Widget-free, so controllers and their tests use it without a window.
// A fake overrides what its test needs: the calls that are not pure open nothing by default.
class Destinations {
public:
    virtual ~Destinations() = default;

    // The destinations on the navigator that holds `page`, the support screens over `support` (stand-in pages
    // without it). A call after the page is gone opens nothing.
    static std::unique_ptr<Destinations> on(
        QWidget *page, Clock &clock, std::optional<SupportScreenContext> support = std::nullopt);
    // Runs `opening` on the destinations of `page`, which live until the opened page has closed.
    static QCoro::Task<> openFrom(
        QWidget *page, Clock &clock, std::function<QCoro::Task<>(Destinations &destinations)> opening);

    // The reader, for a book on the device.
    virtual QCoro::Task<> openBookReader(BookModel book) = 0;
    // The download page, which downloads the book and then becomes its reader.
    virtual QCoro::Task<> openBookDownload(BookModel book) = 0;
    // An administrator's support inbox.
    virtual QCoro::Task<> openSupportInbox() = 0;
    // A support thread: the given owner's (for an administrator) or, with none, the user's own.
    virtual QCoro::Task<> openSupportChat(std::optional<QString> ownerId) = 0;
    // One user's support thread for an administrator, titled with the name the inbox shows; by default the chat.
    virtual QCoro::Task<> openSupportThread(QString ownerId, std::optional<QString> displayName);
    // The support page the signed-in user asks for: an administrator's request without an owner opens the inbox,
    // any other the chat (the owner's for an administrator, the user's own for a user).
    virtual QCoro::Task<> openSupport(std::optional<QString> ownerId);
    virtual QCoro::Task<> openArticleEditor() = 0;
    virtual QCoro::Task<> openBookshelf(BookshelfOpening opening) = 0;
    virtual QCoro::Task<> openArticle(ArticleModel article) = 0;
    // The article reader for an article known only by its id; it loads the article itself.
    virtual QCoro::Task<> openArticleById(QString articleId);
    // The list of every article of one family ("story", "general"), shown from the opener's articles first.
    virtual QCoro::Task<> openSpecialArticles(QString family, QList<ArticleModel> initialArticles) = 0;
    virtual QCoro::Task<> openAuthorProfile(QString authorName) = 0;
    // The profile with what the opener already knows (portrait, category, books); by default the name alone.
    virtual QCoro::Task<> openAuthorProfileWith(AuthorProfileOpening opening);
    // For an audio course its page; for any other the lesson player on its first playable lesson, else its page.
    // Opens nothing by default.
    virtual QCoro::Task<> openCourse(Course course, bool isAudio);
    // The learner's own courses.
    virtual QCoro::Task<> openMyCourses();
    // The page of one course, showing at once the record the opener already has.
    virtual QCoro::Task<> openCourseDetail(QString courseId, std::optional<Course> course);
    // The lesson player with its playlist.
    virtual QCoro::Task<> openLessonPlayer(LessonPlayerOpening opening);
    // The audio or video player for the upload where it plays in the country, else a "not available" note.
    virtual QCoro::Task<> openUpload(UploadedMediaItem upload, std::optional<QString> countryCode, QString label);
    // An item of an author's media library: its player where it plays in the country, else a "not available" note.
    virtual QCoro::Task<> openMediaItem(UploadedMediaItem item, std::optional<QString> countryCode, QString label);
    // An uploaded audio item's player, and an uploaded video's. Open nothing by default.
    virtual QCoro::Task<> openAudioWatch(AudioWatchOpening opening);
    virtual QCoro::Task<> openVideoWatch(VideoWatchOpening opening);
    virtual QCoro::Task<> openMediaHub(MediaHubOpening opening);
    // The unified search over the device's library and the server's catalogue.
    virtual QCoro::Task<> openUnifiedSearch(UnifiedSearchOpening) { co_return; }
    // The sign-in page; true after a sign-in, none when the reader closed it or went on as a guest.
    virtual QCoro::Task<std::optional<bool>> openSignIn();
    // The page on which a reader opens an account; true once an account was made.
    virtual QCoro::Task<std::optional<bool>> openRegistration();
    // The display settings over the page.
    virtual QCoro::Task<> openSettings();
    virtual QCoro::Task<> openLegalDocument(LegalDocumentType type);
    // The stand-in page of a screen the program does not have yet, named for the screen.
    virtual QCoro::Task<> openPending(QString screenName);
    // The video dubbing screen, which follows the display settings above the opener. Throws when the page cannot be
    // made.
    virtual QCoro::Task<> openVideoDub();
    // The AI secretary: dictation and files to text, and the texts saved on this device. Opens nothing by default.
    virtual QCoro::Task<> openAiSecretary();
    // Puts `page` in place of the page these destinations are on (the next lesson in place of the ended one); by
    // default the page is dropped.
    virtual void replaceWith(QWidget *page);
};
