#pragma once

#include "app/models/books/book_card_data.h"
#include "app/models/read_aloud/zelmora_tts_karaoke_state.h"
#include "app/widgets/segments/segment_render_options.h"

#include <QMargins>
#include <Qt>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// What a host draws a segment with through the shared segment renderer: the shared inputs (settings, text
// transform, direction, flat drawing), the narration highlight and karaoke state, the book-card action, the
// spacing around each kind and the picture layout.
struct SharedSegmentOptions {
    // Opens the book of a card. It must not read its captures after its first wait: the renderer that called it
    // may be gone by then.
    using BookTap = std::function<QCoro::Task<>(BookCardData book)>;

    SegmentRenderOptions render {};
    bool isHighlighted = false;
    std::optional<ZelmoraTtsKaraokeState> karaokeState {};
    // None: no book card takes taps.
    BookTap onBookTap {};
    QMargins dividerPadding {};
    QMargins imagePadding {0, 12, 0, 12};
    QMargins tablePadding {};
    QMargins textPadding {};
    Qt::Alignment imageAlignment = Qt::AlignHCenter;
    // A picture of known size is at most this fraction of the screen height.
    qreal imageMaxHeightFactor = 0.42;
    qreal imageBorderRadius = 14;
};
