#pragma once

#include "app/controllers/reader/word_viewer_state.h"
#include "app/screens/reader/word_viewer_read_aloud_engines.h"
#include "app/utils/async/clock_timer.h"

#include <QColor>
#include <QWidget>
#include <memory>

class QLabel;
class QScrollArea;
class QStackedWidget;
class Clock;
class ReaderBookmarksPanel;
class ReaderContentsPanel;
class ReaderPageDock;
class ReaderReadingArea;
class ReaderSearchPanel;
class ReaderShellBackground;
class ReaderTopBar;
class WordViewerReadAloud;
class WordViewerEditing;

// The reader screen for one book, in layers from the bottom: the shell's gradient and glows, the reading area, the
// glass top bar and the page dock while the controls show, the read-aloud layer, and the open panel (bookmarks,
// search or contents) 16 from the right and 108 from the top. Its state and rules live in WordViewerState; the
// screen forwards taps, pointers, scrolling, the program's lifecycle and the back action (Escape, Alt+Left, the
// mouse's back button) through the pop guard.
class WordViewerScreen : public QWidget {
    Q_OBJECT

public:
    WordViewerScreen(BookModel book, Clock &clock, WordViewerState::Dependencies dependencies,
        WordViewerReadAloudEngines engines = {}, QWidget *parent = nullptr);
    ~WordViewerScreen() override;

    WordViewerState &state() { return *m_state; }
    // Before the window closes: the edits or the open field that leaving asks about, and that question.
    bool holdsUnsavedWork() const;
    QCoro::Task<bool> askBeforeLeaving();
    ReaderReadingArea *readingArea() const { return m_area; }
    WordViewerReadAloud *readAloud() const { return m_readAloud.get(); }
    WordViewerEditing *editing() const { return m_editing.get(); }
    ReaderTopBar *topBar() const { return m_topBar; }
    ReaderPageDock *pageDock() const { return m_dock; }
    ReaderContentsPanel *contentsPanel() const { return m_contentsPanel; }
    ReaderBookmarksPanel *bookmarksPanel() const { return m_bookmarksPanel; }
    ReaderSearchPanel *searchPanel() const { return m_searchPanel; }
    // The space the content leaves for the top bar, and in page mode for the page dock, shown or not, so that
    // toggling the controls never paginates the book again.
    static constexpr int kTopBarSpace = 112;
    static constexpr int kPageDockSpace = 76;
    // Starts the loads, as the first frame does in the running program.
    void start();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Hands the administrators' exports the book, the settings and this screen's dialogs and messages.
    void attachExports();
    void savePageImage();
    // Whether a key sent to the receiver is meant for the reader.
    bool takesKeysFrom(const QObject *receiver) const;
    class ScrollPort;

    void refresh();
    void placeLayers();
    void showBar(const QString &text, QColor colour, std::chrono::seconds duration);
    void openSettings();
    bool revealSegment(int position, std::function<void()> done);
    void showBookmarkDialog(double position, std::function<void(QList<BookmarkModel>)> saved);

    Clock &m_clock;
    std::unique_ptr<WordViewerState> m_state;
    std::unique_ptr<ScrollPort> m_scrollPort;
    ReaderShellBackground *m_background;
    ReaderTopBar *m_topBar;
    ReaderPageDock *m_dock;
    ReaderContentsPanel *m_contentsPanel;
    ReaderBookmarksPanel *m_bookmarksPanel;
    ReaderSearchPanel *m_searchPanel;
    std::unique_ptr<WordViewerReadAloud> m_readAloud;
    std::unique_ptr<WordViewerEditing> m_editing;
    QStackedWidget *m_pages;
    QLabel *m_loading;
    ReaderReadingArea *m_area;
    // The scroll mode's list, which the reading place reads and the pointer filter watches.
    QScrollArea *m_scroll;
    QString m_bookTitle;
    ClockTimer m_startTimer;
    // Mouse presses use one pointer id; touch points use theirs, shifted past it.
    static constexpr int kMousePointer = 0;
    QPointF m_pressAt;
    bool m_started = false;
    bool m_guarded = false;
    bool m_lifecycleBound = false;
    bool m_inFront = true;
};
