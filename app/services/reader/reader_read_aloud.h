#pragma once

#include "app/models/read_aloud/zelmora_tts_book_segment.h"
#include "app/models/read_aloud/zelmora_tts_karaoke_state.h"
#include "app/models/read_aloud/zelmora_tts_reader_state.h"
#include "app/utils/async/subscription.h"

#include <QList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The on-device read-aloud engine of the open book as the reader uses it: its state and change notifications,
// the orb's and the dock's controls, a stop when the session is revoked, and its disposal with the screen. The
// controls answer nothing by default, for engines that only report.
class ReaderReadAloud {
public:
    virtual ~ReaderReadAloud() = default;

    [[nodiscard]] virtual Subscription onChanged(std::function<void()> listener) = 0;
    virtual const ZelmoraTtsReaderState &state() const = 0;
    // The spoken chunk and its progress, for the karaoke highlight; none answers for an engine without one.
    virtual std::optional<ZelmoraTtsKaraokeState> karaoke() const { return std::nullopt; }
    [[nodiscard]] virtual Subscription onKaraoke(std::function<void()>) { return {}; }
    virtual QCoro::Task<> stop() = 0;
    virtual void dispose() = 0;

    // Pauses when playing, resumes when paused, stops while busy, else starts reading at `startPosition`.
    virtual QCoro::Task<> startOrToggle(QList<ZelmoraTtsBookSegment>, int) { co_return; }
    virtual QCoro::Task<> startReading(QList<ZelmoraTtsBookSegment>, int) { co_return; }
    virtual QCoro::Task<> pause() { co_return; }
    virtual QCoro::Task<> resume() { co_return; }
    virtual QCoro::Task<> skipNext() { co_return; }
    virtual QCoro::Task<> skipPrevious() { co_return; }
    virtual QCoro::Task<> setSpeed(double) { co_return; }
    virtual QCoro::Task<> setVoiceIndex(int) { co_return; }
    // The prepared engine renders sentence intonation from punctuation.
    virtual bool punctuationProsody() const { return false; }
};
