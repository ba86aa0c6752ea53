#pragma once

#include "app/controllers/reader/reader_tts_controller.h"
#include "app/screens/reader/word_viewer_read_aloud_engines.h"

#include <QObject>
#include <QPointer>

class Clock;
class ReaderReadAloudLayer;
class ReaderReadingArea;
class WordViewerState;

// The reader screen's read-aloud: the orb and dock layer over the screen, the voice picker and the intonation
// dialog, wired to the state's read-aloud controller, and the scroll list's segment boxes the controller asks
// for. The screen owns it, drops it before its state, and calls refresh whenever it rebuilds.
class WordViewerReadAloud : public QObject, public ReaderTtsView {
public:
    WordViewerReadAloud(QWidget *screen, WordViewerState &state, ReaderReadingArea *area, Clock &clock,
        WordViewerReadAloudEngines engines);
    ~WordViewerReadAloud() override;

    void refresh();
    ReaderReadAloudLayer *layer() const { return m_layer; }
    QCoro::Task<> showVoicePicker();

    double screenHeight() const override;
    QMarginsF safeInsets() const override;
    QList<SegmentBox> laidOutSegments() const override;
    bool ensureSegmentVisible(int position, double alignment, std::chrono::milliseconds duration, Curve curve) override;

private:
    bool useZaze() const;

    QPointer<QWidget> m_screen;
    WordViewerState &m_state;
    QPointer<ReaderReadingArea> m_area;
    Clock &m_clock;
    ReaderReadAloudLayer *m_layer;
};
