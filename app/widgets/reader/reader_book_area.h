#pragma once

#include "app/platform/players/audio_player.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

class BookPageTurnController;
class BookPageTurnView;
class Clock;
class ReaderPaintBox;

// Page mode's reading area: the outer surface with a safe margin, and in it a drawn hardcover book at most 836
// pixels wide whose pages the page-turn view shows and turns. Every layout reports its size first, so the
// reader can paginate; the pages are made by index on demand.
class ReaderBookArea : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSafeMargin = 6;
    static constexpr int kMaxBookWidth = 836;

    struct Look {
        QColor outerSurface;
        QColor bookPaper;
        QColor shadow;
        bool dark = false;
        bool rightToLeft = false;
        bool soundOn = true;

        bool operator==(const Look &) const = default;
    };
    struct Hooks {
        // Called with the area's height and width inside the margin before the pages are asked for.
        std::function<void(double height, double width)> layout;
        std::function<int()> pageCount;
        std::function<int()> currentPage;
        std::function<QWidget *(int index)> makePage;
        std::function<void(int index)> pageChanged;
        std::function<void()> contentTap;
    };

    ReaderBookArea(Clock &clock, AudioPlayerFactory players, BookPageTurnController *controller, Hooks hooks,
        QWidget *parent = nullptr);

    void setLook(Look look);
    // The pages changed (count, marks, colours): the view makes them again after this event.
    void refresh();
    // Makes the pages again now.
    void rebuildNow();
    // Lays the book out again: the made pages stay unless the size, the page count or the look moved.
    void relayout();
    // Makes one page again, when it is made: its content changed.
    void refreshPage(int index);

    BookPageTurnView *view() const { return m_view; }
    QWidget *book() const { return m_book; }
    // The reading progress handed to the frame: current / last page, 0 with one page.
    double frameProgress() const;
    static double frameProgress(int current, int count);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeBook();

    Clock &m_clock;
    AudioPlayerFactory m_players;
    BookPageTurnController *m_controller;
    Hooks m_hooks;
    Look m_look;
    QWidget *m_book;
    ReaderPaintBox *m_frame;
    ReaderPaintBox *m_gutter;
    QPointer<BookPageTurnView> m_view;
    // What the view was last given: a layout that changes neither keeps its pages.
    QSize m_laidOutFor;
    int m_laidOutCount = 0;
    Look m_laidOutLook;
    bool m_refreshQueued = false;
};
