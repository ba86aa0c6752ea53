#pragma once

#include "app/controllers/reader/word_viewer_state.h"
#include "app/platform/clock_timer.h"

#include <QColor>
#include <QWidget>
#include <memory>

class QLabel;
class QScrollArea;
class QStackedWidget;
class Clock;
class ReaderReadingArea;
class WordViewerReadAloud;

// The reader screen for one book: its top bar with the back arrow, the reading area and the bars that report a
// failed load. Its state and rules live in WordViewerState; the screen forwards taps, pointers, scrolling, the
// program's lifecycle and the back action (Escape, Alt+Left, the mouse's back button) through the pop guard.
class WordViewerScreen : public QWidget {
    Q_OBJECT

public:
    WordViewerScreen(
        BookModel book, Clock &clock, WordViewerState::Dependencies dependencies, QWidget *parent = nullptr);
    ~WordViewerScreen() override;

    WordViewerState &state() { return *m_state; }
    ReaderReadingArea *readingArea() const { return m_area; }
    WordViewerReadAloud *readAloud() const { return m_readAloud.get(); }
    // Starts the loads, as the first frame does in the running program.
    void start();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class ScrollPort;

    void refresh();
    void showBar(const QString &text, QColor colour, std::chrono::seconds duration);

    Clock &m_clock;
    std::unique_ptr<WordViewerState> m_state;
    std::unique_ptr<ScrollPort> m_scrollPort;
    std::unique_ptr<WordViewerReadAloud> m_readAloud;
    QWidget *m_topBar;
    QStackedWidget *m_pages;
    QLabel *m_loading;
    ReaderReadingArea *m_area;
    // The scroll mode's list, which the reading place reads and the pointer filter watches.
    QScrollArea *m_scroll;
    QLabel *m_title;
    QString m_bookTitle;
    ClockTimer m_startTimer;
    // Mouse presses use one pointer id; touch points use theirs, shifted past it.
    static constexpr int kMousePointer = 0;
    QPointF m_pressAt;
    bool m_started = false;
    bool m_guarded = false;
};
