#pragma once

#include "app/models/read_aloud/zelmora_tts_karaoke_state.h"
#include "app/models/segments/inline_span.h"
#include "app/theme/text_style.h"
#include "app/widgets/segments/segment_render_options.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// What the text segment view is drawn with beyond the shared inputs: the highlight of recorded narration, the
// read-aloud karaoke state with the highlighter that applies it, and the HTML parser (replaceable in tests).
struct RichTextSegmentOptions {
    // The read-aloud highlighter: background, base style, dark mode, state, spans and transform in; the same
    // visible text with the spoken part restyled out.
    using KaraokeHook = std::function<QList<InlineSpan>(const QColor &background, const TextStyle &style, bool dark,
        const ZelmoraTtsKaraokeState &state, const QList<InlineSpan> &spans,
        const SegmentRenderOptions::TextTransform &textTransform)>;
    using HtmlParser = std::function<QList<InlineSpan>(const QString &html, const TextStyle &baseStyle)>;

    SegmentRenderOptions render {};
    bool isHighlighted = false;
    std::optional<ZelmoraTtsKaraokeState> karaokeState {};
    // Empty: TtsKaraokeHighlighter::applyKaraokeSpans.
    KaraokeHook applyKaraokeSpans {};
    // Empty: HtmlRichTextParser::parseHtml.
    HtmlParser parseHtml {};
};
