#pragma once

#include "app/controllers/authors/author_profile_controller.h"
#include "app/controllers/authors/author_profile_opening.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

class Clock;
class QScrollArea;
class QVBoxLayout;

// What the author profile page opens and embeds; each opener completes when what it opened is closed.
struct AuthorProfileScreenDependencies {
    Clock &clock;
    AuthorProfileSources sources;
    std::function<QCoro::Task<>(QWidget *context, BookModel book)> openBook;
    std::function<QCoro::Task<>(QWidget *context, ArticleModel article)> openArticle;
    std::function<QCoro::Task<>(
        QWidget *context, UploadedMediaItem item, std::optional<QString> country, QString label)>
        openUpload;
    // Hands an https address to the desktop; false when it could not.
    std::function<bool(const QUrl &address)> openUrl;
    // The author circles at the bottom of the page; empty: none.
    std::function<QWidget *(std::optional<QString> categoryScope, QList<BookModel> books)> makeCircles {};
};

// One author's page: the hero card with portrait, names, the encyclopedia link, the summary and four counts; the
// tab chips; the works grid and stories; the biography cards and links; the four material sections (articles,
// essays, memoirs, media, each "author-material-<kind>") and the author circles when the profile names related
// authors. Loading, failure and a failed reload (the shown profile stays) as its controller says.
class AuthorProfileScreen : public QWidget {
    Q_OBJECT

public:
    AuthorProfileScreen(
        AuthorProfileScreenDependencies dependencies, AuthorProfileOpening opening, QWidget *parent = nullptr);
    ~AuthorProfileScreen() override;

    AuthorProfileController &controller() const { return *m_controller; }

    void openAuthorBook(const AuthorBookItem &item);
    void openAuthorArticle(const AuthorArticleItem &item);
    // Opens an https address only; anything else does nothing and shows nothing.
    QCoro::Task<> openExternalUrl(QString url);
    QCoro::Task<> openMedia(UploadedMediaItem item);

protected:
    bool event(QEvent *event) override;

private:
    void rebuild();
    QWidget *buildHero(const AuthorProfileResponse &profile);
    QWidget *buildTabs();
    QWidget *buildMaterialSection(const AuthorProfileResponse &profile, AuthorMaterialKind kind);
    QWidget *buildBooksGrid(const QList<AuthorBookItem> &items);
    QWidget *buildFailure();
    void buildProfileBody(const AuthorProfileResponse &profile);
    void runGuarded(QCoro::Task<> task);

    AuthorProfileScreenDependencies m_dependencies;
    AuthorProfileController *m_controller;
    QWidget *m_titleSlot = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QPointer<QWidget> m_circles;
    bool m_dark = false;
};
