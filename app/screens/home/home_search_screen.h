#pragma once

#include "app/controllers/home/home_search_controller.h"
#include "app/controllers/home/home_search_entries.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class PictureSourceLoader;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The unified search page: a search bar, a thin progress bar, and below it the idle panel, the failure panel, or
// the summary with the empty state and the five result sections. Sections add their tiles in batches as the list
// is scrolled, and every tile resolves its hit against the catalogue stored with the results.
class HomeSearchScreen : public QWidget {
    Q_OBJECT
public:
    // Tiles a section shows at first and adds each time the list nears its end.
    static constexpr int kTileBatch = 24;

    struct Openers {
        std::function<void(const BookModel &)> openBook;
        std::function<void(const ArticleModel &)> openArticle;
        // Records a course open; the opening never waits for it.
        std::function<void(const Course &, bool audio)> trackCourseOpen;
        // Pushes the course's screen and completes when it is closed; null: the stand-in pages.
        std::function<QCoro::Task<>(QWidget *context, const Course &, HomeSearchEntries::CourseOpening)> openCourse;
    };

    HomeSearchScreen(Clock &clock, HomeSearchController::Sources sources, HomeSearchController::Seed seed,
        Openers openers, PictureSourceLoader &loader, QWidget *parent = nullptr);
    ~HomeSearchScreen() override;

    // Starts the corpus refresh and gives the field the focus.
    void start();

    HomeSearchController &controller() { return *m_controller; }
    QLineEdit *field() const { return m_field; }
    bool showsProgress() const;

    // The tile of the entry at a position of a section, as a tap on it would run it.
    QCoro::Task<> openCourse(Course course, bool audio);

protected:
    bool event(QEvent *event) override;

private:
    QColor inkColor() const;
    QColor mutedColor() const;
    void showState();
    void applyBackground();
    void clearBody();
    void addIdlePanel();
    void addMessagePanel(const QString &heading, const QString &line, const QString &name);
    void addSummary(const HomeSearchResults &results);
    void addSection(const QString &title, HomeSearchEntries::Kind kind, int count);
    void growSections();
    HomeSearchEntry entryAt(HomeSearchEntries::Kind kind, int position) const;

    struct Section {
        HomeSearchEntries::Kind kind;
        int count = 0;
        int shown = 0;
        QVBoxLayout *rows = nullptr;
    };

    Clock &m_clock;
    Openers m_openers;
    std::optional<bool> m_darkBackground;
    PictureSourceLoader &m_loader;
    HomeSearchController *m_controller;
    QLineEdit *m_field;
    QToolButton *m_clear;
    QProgressBar *m_progress;
    QScrollArea *m_scroll;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    QList<Section> m_sections;
};
