#pragma once

#include "app/controllers/authors/author_circles_controller.h"
#include "app/controllers/authors/author_profile_opening.h"
#include "app/widgets/authors/author_circle_tile.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>

class AuthorCirclesGrid;
class DiscoveryGlass;
class Destinations;
class PictureSourceLoader;
class QPushButton;
class WindowLifecycleWatcher;
class ZazeText;

// What an author circles section stands on.
struct AuthorCirclesSectionDependencies {
    Clock &clock;
    AuthorCirclesController::Fetch fetchCircles;
    AuthorCircleTile::AvatarResolver resolveAvatar;
    // Opens the author's profile and completes when it is closed. Empty: the profile page on the section's
    // navigator.
    std::function<QCoro::Task<>(AuthorProfileOpening)> openProfile {};
    // Null: the process's picture loader.
    PictureSourceLoader *pictures = nullptr;
};

// A card of rotating author circles for a category: a loading row first, then the title, the pool's size, the
// "Алмастыру" button and up to 18 circles that cross-fade to the next set every 30 s while the card is on screen
// and the application is in front. With no circles it takes no space. A tapped circle opens the author's profile;
// the rotation waits until it is closed.
class AuthorCirclesSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFadeMs = 300;

    AuthorCirclesSection(AuthorCirclesSectionDependencies dependencies, std::optional<QString> categoryScope,
        QList<BookModel> books, QMargins margin = {}, QWidget *parent = nullptr);
    ~AuthorCirclesSection() override;

    // New inputs from the host; a new category, or books after none, load from scratch.
    void setInputs(std::optional<QString> categoryScope, QList<BookModel> books);

    AuthorCirclesController &controller() const { return *m_controller; }
    AuthorCirclesGrid *grid() const { return m_grid; }
    // Whether the card is on screen: shown, laid out, inside its window's view and on the current page.
    bool isOnScreen() const;
    // Opens the circle's profile; completes when it is closed.
    QCoro::Task<> openAuthorProfile(AuthorCircleItem item);

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildLoadingCard();
    void buildCirclesCard();
    void rebuild();
    void showCircles(const QList<AuthorCircleItem> &authors);
    void crossFade();
    void followLifecycle();

    AuthorCirclesSectionDependencies m_dependencies;
    PictureSourceLoader &m_pictures;
    QMargins m_margin;
    AuthorCirclesController *m_controller;
    DiscoveryGlass *m_loadingCard = nullptr;
    DiscoveryGlass *m_card = nullptr;
    ZazeText *m_title = nullptr;
    ZazeText *m_poolLine = nullptr;
    QPushButton *m_nextSet = nullptr;
    QWidget *m_nextSetBusy = nullptr;
    AuthorCirclesGrid *m_grid = nullptr;
    quint64 m_shownVersion = 0;
    QPointer<WindowLifecycleWatcher> m_watcher;
    bool m_dark = false;
};
