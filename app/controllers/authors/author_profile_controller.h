#pragma once

#include "app/controllers/authors/author_profile_opening.h"
#include "app/models/account/user_model.h"
#include "app/models/articles/article_model.h"
#include "app/models/authors/author_profile_response.h"
#include "app/models/books/book_model.h"
#include "app/models/media/uploaded_media_item.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// What an author profile stands on. Each function returns the task of an object that outlives the screen (none
// is a capturing lambda coroutine).
struct AuthorProfileSources {
    std::function<QCoro::Task<AuthorProfileResponse>(QString name, QList<BookModel> books, bool forceRefresh)>
        fetchProfile;
    std::function<QCoro::Task<QList<UploadedMediaItem>>(AuthorProfileResponse profile)> fetchMedia;
    // The first list the library gives; throws when it cannot.
    std::function<QCoro::Task<QList<BookModel>>()> libraryBooks;
    std::function<QCoro::Task<std::optional<UserModel>>()> currentUser;
    std::function<QCoro::Task<std::optional<QString>>()> detectCountry;
    // Starts work nobody awaits; empty: the process's guarded start.
    std::function<void(QCoro::Task<>)> start {};
};

// The state of the author profile screen without its widgets: the profile and media loads with their request
// numbers (a newer load owns the answer; a profile load also supersedes a media load), the selected tab, and what
// the screen derives from the profile: tabs with counts, the hero's numbers, the material kinds, the book records
// and the addresses it may open.
class AuthorProfileController : public QObject {
    Q_OBJECT

public:
    enum class Body { Loading, Profile, Failure };

    struct Tab {
        QString key;
        QString label;
    };
    struct Stat {
        qint64 value;
        QString label;
    };

    static inline const QString kAllTab = QStringLiteral("all");
    static inline const QString kWorksTab = QStringLiteral("works");
    static inline const QString kBiographyTab = QStringLiteral("biography");

    AuthorProfileController(AuthorProfileSources sources, AuthorProfileOpening opening, QObject *parent = nullptr);
    ~AuthorProfileController() override;

    // Starts the first load.
    void initState();
    QCoro::Task<> loadProfile(bool forceRefresh = false);
    QCoro::Task<> loadMedia(AuthorProfileResponse profile);
    QCoro::Task<> refreshCurrentUser(quint64 generation);
    // The screen is gone: late answers change nothing.
    void dispose() { m_disposed = true; }

    const AuthorProfileOpening &opening() const { return m_opening; }
    const std::optional<AuthorProfileResponse> &profile() const { return m_profile; }
    const QList<BookModel> &books() const { return m_books; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<UserModel> &currentUser() const { return m_currentUser; }
    const QList<UploadedMediaItem> &media() const { return m_media; }
    bool isMediaLoading() const { return m_mediaLoading; }
    const std::optional<QString> &mediaError() const { return m_mediaError; }
    quint64 profileGeneration() const { return m_profileGeneration; }
    quint64 mediaGeneration() const { return m_mediaGeneration; }

    Body body() const;
    // The profile's name, or the name the opener gave while none is loaded.
    QString title() const;
    const QString &selectedTab() const { return m_selectedTab; }
    void selectTab(const QString &key);
    // The selected tab is "all" or the key.
    bool shows(const QString &key) const;
    QList<Tab> tabs() const;
    QList<Stat> stats() const;

    QList<AuthorArticleItem> materialsOf(AuthorMaterialKind kind) const;
    QList<AuthorWebMaterial> webMaterialsOf(AuthorMaterialKind kind) const;
    // The kind's materials and outside links, the media list for media and the research books for articles.
    qint64 materialCount(AuthorMaterialKind kind) const;
    // The media section shows its empty note only when nothing loads and nothing failed.
    bool showsEmptyNote(AuthorMaterialKind kind) const;

    // The profile's portrait, else the opener's; none when both are blank.
    std::optional<QString> portraitUrl() const;
    // The library's record of the book (local files and all), else one made from the item.
    BookModel toBookModel(const AuthorBookItem &item) const;
    static ArticleModel toArticleModel(const AuthorArticleItem &item);
    // The trimmed address when it is an https URL with a host; none for any other scheme ("file:" included) and
    // for text that does not parse.
    static std::optional<QUrl> externalUrl(const QString &text);
    // "Аудио" or "Видео".
    static QString mediaLabel(const UploadedMediaItem &item);

    // 3 columns from 360 wide (and for a width that is not a number), else 2.
    static int booksGridColumns(double width);
    // The tile width for the columns, 12 apart.
    static double booksGridTileWidth(double width, int columns);
    // 1.35 × the tile width, held to 110..200.
    static double booksGridCoverHeight(double tileWidth);

signals:
    void changed();

private:
    void start(QCoro::Task<> task);

    AuthorProfileSources m_sources;
    AuthorProfileOpening m_opening;
    std::optional<AuthorProfileResponse> m_profile;
    QList<BookModel> m_books;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<UserModel> m_currentUser;
    QString m_selectedTab = kAllTab;
    QList<UploadedMediaItem> m_media;
    bool m_mediaLoading = false;
    std::optional<QString> m_mediaError;
    quint64 m_profileGeneration = 0;
    quint64 m_mediaGeneration = 0;
    bool m_disposed = false;
};
