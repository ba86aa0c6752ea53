#pragma once

#include "app/models/read_aloud/zelmora_tts_karaoke_state.h"
#include "app/models/read_aloud/zelmora_tts_reader_state.h"
#include "app/utils/async/subscription.h"

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The on-device read-aloud engine of the open book as the reader's state uses it: its state and change
// notifications, a stop when the session is revoked, and its disposal with the screen.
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
};
