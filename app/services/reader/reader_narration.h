#pragma once

#include "app/utils/async/subscription.h"

#include <QtGlobal>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The book's recorded narration as the reader uses it: its playing state and highlighted timeline entry, the
// text tap that pauses it, the toggle, and its disposal with the screen.
class ReaderNarration {
public:
    virtual ~ReaderNarration() = default;

    [[nodiscard]] virtual Subscription onPlayingState(std::function<void(bool)> listener) = 0;
    // The highlighted timeline entry number (one more than its segment, sentence or part number); none when
    // nothing is highlighted.
    [[nodiscard]] virtual Subscription onHighlight(std::function<void(std::optional<qint64>)> listener) = 0;
    virtual QCoro::Task<> handleTextTap() = 0;
    virtual QCoro::Task<> togglePlayback() = 0;
    virtual QCoro::Task<> dispose() = 0;
};
