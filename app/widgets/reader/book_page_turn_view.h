#pragma once

#include "app/controllers/reader/page_turn_engine.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class BookPageTurnController;
class Clock;
class QAbstractScrollArea;
class QMouseEvent;
class QPointerEvent;
class QScrollBar;

// The page mode of the reader: the book's ready-made page views, one shown at a time, turned like paper with a
// curl. The current page lies over its laid-out neighbours so that a turn captures them at once; while a page
// turns, the page beneath shows under the curl. Mouse and touch drags turn pages; a tap on a control of the page
// (a link, a picture, a card) goes to it, else taps in the outer 28 % turn pages and a tap in the middle goes to the
// reader. The wheel, other buttons and context menus go to the page under the pointer. A page that holds more than
// fits scrolls by the wheel, by a drag up or down over it, by its scroll bar and by Up and Down. The turn rules live
// in PageTurnEngine. UI thread.
class BookPageTurnView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Owned by the view from here on.
        QList<QWidget *> pages;
        // Pages made on demand instead: only the current page, its neighbours and the page under a turn exist,
        // so a long book never builds thousands of views. Used when set, with pageCount.
        std::function<QWidget *(int index)> makePage;
        int pageCount = 0;
        int initialIndex = 0;
        std::function<void(int index)> onPageChanged;
        QColor paper = QColor(0xFF, 0xFF, 0xFF);
        QColor shadow = QColor(0, 0, 0, 41);
        // On while the Zaze script is shown.
        bool rightToLeft = false;
        // The navigation sound setting.
        bool soundOn = true;
        std::function<void()> onContentTap;
        BookPageTurnController *controller = nullptr;
    };

    BookPageTurnView(Clock &clock, AudioPlayerFactory playerFactory, Options options, QWidget *parent = nullptr);
    ~BookPageTurnView() override;

    // New inputs from the reader: pages no longer listed are deleted; a turn under way is cancelled where the
    // pages, the direction or the colours changed. Pages made on demand are made again unless `keepMadePages`
    // (what they show has not changed, only the index or the callbacks).
    void updateOptions(Options options, bool keepMadePages = false);
    // Makes a page made on demand again, when it is made: its content changed.
    void remakePage(int index);

    PageTurnEngine &engine() { return *m_engine; }
    const PageTurnEngine &engine() const { return *m_engine; }
    QWidget *pageAt(int index) const;
    int pageCount() const;

    // The largest ratio pages are captured at.
    static constexpr double kMaxPixelRatio = 2;
    // Movement before a press becomes a drag, logical pixels.
    static constexpr double kTouchSlop = 18;

protected:
    bool event(QEvent *event) override;
    // Up and Down scroll an overfull page's body; the page keys belong to the reader.
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class CurlLayer;

    // What the view reads from the platform when it is shown, resized, moved to a screen or pressed: the device
    // ratio and the reduce-motion flag.
    void syncPlatform();
    // Mouse, touch, wheel and context menus that reach the layer over the pages.
    bool handleInput(QEvent *event);
    // The deepest widget of the shown page at a point of the view; none while a page turns.
    QWidget *widgetUnder(QPointF position) const;
    // Sends a copy of the event to the widget under the point; true when something on the page took it.
    bool forwardToPage(QEvent *event, QPointF position);
    // Sends a copy of a mouse event to a widget, at the point it falls on there; true when it took it.
    bool sendMouse(QWidget *target, const QMouseEvent &mouse);
    // A left click on the control under a tap; true when the page took it.
    bool clickPage(QPointF position, quint64 timestampMs);
    void followHover(QPointF position);
    void adopt(QWidget *page);
    void arrangePages();
    QImage capturePage(PageSlot slot, double pixelRatio);
    PageTurnEngine::Inputs engineInputs() const;

    void pressed(int pointer, QPointF position, quint64 timestampMs);
    void moved(int pointer, QPointF position, quint64 timestampMs);
    void released(int pointer, QPointF position, quint64 timestampMs);
    void cancelled(int pointer);
    double releaseVelocity() const;

    // Makes the page when pages are made on demand.
    QWidget *ensurePage(int index);

    Options m_options;
    // The pages made so far, by index, when they are made on demand.
    QHash<int, QWidget *> m_made;
    std::unique_ptr<PageTurnEngine> m_engine;
    CurlLayer *m_layer = nullptr;

    // The press being followed: where it went down, the last x fed to a drag, and recent moves for the velocity.
    // A press that moves up or down over a body that holds more than fits scrolls it instead.
    struct Press {
        int pointer = -1;
        QPointF start;
        double lastX = 0;
        bool dragging = false;
        QList<std::pair<quint64, double>> samples;
        QPointer<QAbstractScrollArea> scrolling {};
        double lastY = 0;
    };
    std::optional<Press> m_press;
    // A left press on a page's scroll bar: the bar takes the whole press, as its thumb is dragged.
    QPointer<QScrollBar> m_barPress;
};
