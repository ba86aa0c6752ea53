#pragma once

#include <QHash>
#include <QPointF>
#include <QSet>
#include <optional>

// The pointers of one touch on the reader's content: where and when each went down, whether a third finger came
// (once per touch), and, for a release, whether it ends a one-pointer touch that may be a back swipe.
class ReaderTouchTracker {
public:
    // Where and when (steady micros) the released pointer went down.
    struct Start {
        QPointF position;
        qint64 atMicros = 0;
    };

    void down(int pointer, QPointF position, qint64 nowMicros);
    // True the first time in a touch that more than two pointers are down.
    bool takeMultiTouch();
    // The release of the touch's only pointer, never joined by another: where and when it began; none otherwise.
    std::optional<Start> up(int pointer);
    void cancel(int pointer);

private:
    QSet<int> m_active;
    QHash<int, QPointF> m_downPositions;
    QHash<int, qint64> m_downTimes;
    bool m_multiTouchHandled = false;
    // More than one pointer was down during this touch: no swipe until every pointer is up.
    bool m_severalPointers = false;
};
