#pragma once

#include "app/controllers/articles/article_reader_state.h"
#include "app/controllers/navigation/destinations.h"
#include "app/controllers/support/support_screen_context.h"

#include <QPointer>
#include <QWidget>

class AppServices;
class Clock;
class Navigator;

// The program's pages on the window's navigator: the reader for a book on the device, the download page, the
// support inbox and chat (stand-in pages without a support context), the bookshelf, the article reader and the
// special articles lists, the author's profile, the unified search, sign-in, registration, the display settings,
// the legal documents, the media hub and the players of its uploads, the dubbing page, and stand-ins for the
// screens still to come.
// Each page is made from the owner of the services by its part's maker (app/shell/pages/). A call after the page is
// gone opens nothing.
class NavigatorDestinations : public Destinations {
public:
    NavigatorDestinations(QWidget *context, Clock &clock, std::optional<SupportScreenContext> support = {});

    QCoro::Task<> openBookReader(BookModel book) override;
    QCoro::Task<> openBookDownload(BookModel book) override;
    QCoro::Task<> openSupportInbox() override;
    QCoro::Task<> openSupportChat(std::optional<QString> ownerId) override;
    QCoro::Task<> openSupportThread(QString ownerId, std::optional<QString> displayName) override;
    QCoro::Task<> openSupport(std::optional<QString> ownerId) override;
    QCoro::Task<> openArticleEditor() override;
    QCoro::Task<> openBookshelf(BookshelfOpening opening) override;
    QCoro::Task<> openArticle(ArticleModel article) override;
    QCoro::Task<> openArticleById(QString articleId) override;
    QCoro::Task<> openSpecialArticles(QString family, QList<ArticleModel> initialArticles) override;
    QCoro::Task<> openAuthorProfile(QString authorName) override;
    QCoro::Task<> openAuthorProfileWith(AuthorProfileOpening opening) override;
    QCoro::Task<> openCourse(Course course, bool isAudio) override;
    QCoro::Task<> openMyCourses() override;
    QCoro::Task<> openCourseDetail(QString courseId, std::optional<Course> course) override;
    QCoro::Task<> openLessonPlayer(LessonPlayerOpening opening) override;
    QCoro::Task<> openUpload(UploadedMediaItem upload, std::optional<QString> countryCode, QString label) override;
    QCoro::Task<> openMediaItem(UploadedMediaItem item, std::optional<QString> countryCode, QString label) override;
    QCoro::Task<> openAudioWatch(AudioWatchOpening opening) override;
    QCoro::Task<> openVideoWatch(VideoWatchOpening opening) override;
    QCoro::Task<> openMediaHub(MediaHubOpening opening) override;
    QCoro::Task<> openUnifiedSearch(UnifiedSearchOpening opening) override;
    QCoro::Task<std::optional<bool>> openSignIn() override;
    QCoro::Task<std::optional<bool>> openRegistration() override;
    QCoro::Task<> openSettings() override;
    QCoro::Task<> openLegalDocument(LegalDocumentType type) override;
    QCoro::Task<> openPending(QString screenName) override;
    QCoro::Task<> openVideoDub() override;
    QCoro::Task<> openAiSecretary() override;
    void replaceWith(QWidget *page) override;

private:
    // The navigator holding the context, or null once the context has gone.
    Navigator *navigator() const;
    // Pushes the page, its texts in the reader's script, and completes with what it is popped with.
    static QCoro::Task<QVariant> show(Navigator &navigator, QWidget *page);
    // The article reader, with its related articles and author pages through the window's destinations.
    QCoro::Task<> showArticleReader(ArticleReaderState::Opening opening);
    // The support chat with an owner (a thread of the inbox) or the reader's own.
    QCoro::Task<> showSupportChat(std::optional<QString> ownerId, std::optional<QString> displayName);

    AppServices &m_services;
    QPointer<QWidget> m_context;
    Clock &m_clock;
    std::optional<SupportScreenContext> m_support;
};
