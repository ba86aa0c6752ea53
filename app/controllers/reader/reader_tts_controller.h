#pragma once

#include "app/models/read_aloud/zelmora_tts_book_segment.h"
#include "app/models/segments/segment_model.h"
#include "app/utils/async/clock_timer.h"

#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class BookPageTurnController;
class Clock;
class KvStore;
class ReaderNarration;
class ReaderReadAloud;
class ReadingPlaceController;

// What read-aloud needs of the reading screen's widgets: the screen's height and insets, the laid-out boxes of
// the scroll list's segments, and a way to bring one of them into view. The screen implements it.
class ReaderTtsView {
public:
    enum class Curve { EaseInOutCubic, EaseOutCubic };
    struct SegmentBox {
        int position = 0;
        // Screen coordinates.
        double top = 0;
        double bottom = 0;
    };

    virtual ~ReaderTtsView() = default;
    virtual double screenHeight() const = 0;
    virtual QMarginsF safeInsets() const = 0;
    // The segments of the scroll list that have a laid-out box now, in list order.
    virtual QList<SegmentBox> laidOutSegments() const = 0;
    // Scrolls a laid-out segment so that its top sits at `alignment` of the viewport; false when it has no box.
    virtual bool ensureSegmentVisible(int position, double alignment, std::chrono::milliseconds duration, Curve curve)
        = 0;
};

// The reader's side of read-aloud, without widgets: which segments may be read and where reading starts, the
// orb's and the dock's actions, sign-in for read-aloud, the intonation demonstration, the stored orb and dock
// places, and following the spoken segment (a page turn or a jump in page mode, a scroll in scroll mode). The
// reader state owns it and forwards the engine's notifications; the screen hands in its view and its pages.
class ReaderTtsController {
public:
    static constexpr double kBandTopGap = 64;
    static constexpr double kBandBottomGap = 24;
    static constexpr std::chrono::milliseconds kScrollDuration {420};
    static constexpr std::chrono::milliseconds kAlignDelay {450};
    static constexpr std::chrono::milliseconds kAlignDuration {300};
    static constexpr std::chrono::milliseconds kDemoPause {550};
    static constexpr double kAlignment = 0.25;
    // One frame, for steps that try again on the next frames: a zero delay would run them all in one turn.
    static constexpr std::chrono::milliseconds kFrame {16};

    struct Dependencies {
        Clock &clock;
        std::shared_ptr<KvStore> store;
        ReadingPlaceController &place;
        BookPageTurnController &turns;
        std::function<const QList<Segment> &()> segments;
        std::function<bool()> mounted;
        std::function<ReaderReadAloud *()> readAloud;
        std::function<ReaderNarration *()> narration;
        std::function<bool()> narrationPlaying;
        // The engine's spoken segment as of its last notification.
        std::function<std::optional<int>()> lastSeen;
        // Rebuilds the screen.
        std::function<void()> changed;
        // Reads the signed-in user again, after the sign-in screen closed.
        std::function<QCoro::Task<>()> loadUserStatus {};
    };

    // What the screen brings; each may be left empty.
    struct Screen {
        ReaderTtsView *view = nullptr;
        // Pushes the sign-in screen; completes when it closes.
        std::function<QCoro::Task<>()> openLogin;
        // Makes sure the synthesis runtime exists before the first start.
        std::function<void()> ensureRuntime;
        // A separate engine for the intonation demonstration, with its voice and fixed pause.
        std::function<std::unique_ptr<ReaderReadAloud>(QString voice, std::chrono::milliseconds pause)> makeDemoReader;
        // Shows the demonstration dialog over that engine; completes when it closes.
        std::function<QCoro::Task<>(ReaderReadAloud &demo)> showDemoDialog;
    };

    explicit ReaderTtsController(Dependencies dependencies);
    ~ReaderTtsController();
    ReaderTtsController(const ReaderTtsController &) = delete;
    ReaderTtsController &operator=(const ReaderTtsController &) = delete;

    void setScreen(Screen screen) { m_screen = std::move(screen); }
    ReaderTtsView *view() const { return m_screen.view; }

    QList<ZelmoraTtsBookSegment> collectReadableSegments() const;
    int resolveStartSegmentPosition() const;
    // The engine notified; `previous` is the spoken segment seen before this notification.
    void onReaderChanged(std::optional<int> previous);
    void followTtsSegment(int position, bool animate);
    void scrollToTtsSegment(int position);

    // The orb's tap and the dock's retry.
    QCoro::Task<> handlePlayerButtonTap();
    // The dock's sign-in button.
    QCoro::Task<> openLoginForTts();
    QCoro::Task<> listenToTtsPunctuation(QString voiceName);
    QCoro::Task<> saveOrbPosition(QPointF position);
    QCoro::Task<> saveDockPosition(QPointF position);

    // The dock's buttons. Play/pause reads the phase at the tap.
    QCoro::Task<> skipNext();
    QCoro::Task<> skipPrevious();
    QCoro::Task<> togglePlayPause();
    QCoro::Task<> stop();
    QCoro::Task<> cycleSpeed();
    QCoro::Task<> selectVoice(int index);

    // The mode switch's steps. The spoken segment while reading is active and it lies inside the book.
    std::optional<int> activeSpokenPosition() const;
    // After the frame that follows a switch into page mode: turns, without a curl, to the page being read when
    // reading is active and pages exist. True when it did.
    bool followSpokenPageAfterSwitch();
    // After a switch into scroll mode while reading: scroll tracking is suppressed and, once the list has a scroll
    // position (trying again on up to `retries` further frames), the spoken segment is scrolled to. The flag is
    // cleared on every way out, a return to page mode included.
    void syncScrollToSpokenSegmentAfterSwitch(int position, int retries = 6);
    // A switch drops the follow steps still waiting for their frame or their alignment.
    void cancelPendingFollow();

    static QList<ZelmoraTtsBookSegment> demoSegments();
    static inline const QString kOrbX = QStringLiteral("word_viewer_tts_orb_x");
    static inline const QString kOrbY = QStringLiteral("word_viewer_tts_orb_y");
    static inline const QString kDockX = QStringLiteral("word_viewer_tts_dock_x");
    static inline const QString kDockY = QStringLiteral("word_viewer_tts_dock_y");

private:
    bool isActive() const;
    static QPointF clampedToUnit(QPointF position);
    QCoro::Task<> storePoint(QString xKey, QString yKey, QPointF position);

    Dependencies m_deps;
    Screen m_screen;
    std::shared_ptr<bool> m_alive;
    ClockTimer m_followTimer;
    ClockTimer m_alignTimer;
    ClockTimer m_syncTimer;
};
