#pragma once

#include "app/models/read_aloud/zelmora_tts_reader_state.h"
#include "app/widgets/read_aloud/draggable_tts_dock.h"
#include "app/widgets/read_aloud/glass_read_aloud_orb.h"
#include "app/widgets/reader/reader_tts_mini_player.h"

#include <QMarginsF>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <functional>

class Clock;
class HapticFeedback;

// The reader's read-aloud layer over its area: the dock with the mini player while the engine works or has
// failed, else the orb; neither in bulk-delete mode, during a PDF export or a page-image capture, and no orb for a
// book without segments. The dock keeps clear of the page dock and of the submit button. The orb and the dock
// are children of the area and placed in it; the layer only decides which shows and hands them their inputs.
class ReaderReadAloudLayer : public QObject {
public:
    enum class Shown { None, Orb, Dock };

    static constexpr double kDockMaxWidth = 520;
    static constexpr double kPageDockReserve = 76;
    static constexpr double kSubmitReserve = 68;

    struct Inputs {
        ZelmoraTtsReaderState state;
        bool hasReader = true;
        bool hasSegments = true;
        bool bulkDelete = false;
        // A PDF export or a page-image capture is under way.
        bool exporting = false;
        bool controlsShown = true;
        bool pageMode = false;
        int pageCount = 0;
        bool pendingEdits = false;
        bool canEdit = false;
        QPointF orbPosition {0.95, 0.8};
        QPointF dockPosition {0.5, 1.0};
        QMarginsF safePadding;
        ReaderTtsMiniPlayer::Look look;
    };
    struct Actions {
        std::function<void()> orbTap;
        std::function<void(QPointF)> orbMoved;
        std::function<void(QPointF)> dockMoved;
        ReaderTtsMiniPlayer::Actions player;
    };

    ReaderReadAloudLayer(QWidget *area, Clock &clock, HapticFeedback &haptics, Actions actions);
    ~ReaderReadAloudLayer() override;

    void update(const Inputs &inputs);
    static Shown placement(const Inputs &inputs);
    // 76 above the bottom while the page dock shows, 68 more while the submit button does.
    static double bottomReserve(const Inputs &inputs);

    Shown shown() const { return m_shown; }
    GlassReadAloudOrb *orb() const { return m_orb; }
    DraggableTtsDock *dock() const { return m_dock; }
    ReaderTtsMiniPlayer *player() const { return m_player; }

private:
    QPointer<GlassReadAloudOrb> m_orb;
    QPointer<DraggableTtsDock> m_dock;
    QPointer<ReaderTtsMiniPlayer> m_player;
    Shown m_shown = Shown::None;
};
