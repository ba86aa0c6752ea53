#pragma once

class QWidget;

// The content pieces of the gallery: tag callouts and table segments on a reading page, drawn with fixture
// segments as the reader would draw them.
namespace gallerySegments {

struct Look {
    bool dark;
    bool zaze;
};

// A short Kazakh paragraph in every flowing callout style, the grey card of an unknown tag among them.
QWidget *flowingCallouts(Look look);
// The quote card, subheading banner, lead, conclusion, code, poem, dialogue, story and task boxes.
QWidget *blockCallouts(Look look);
// A table callout and a bulleted tip, then the flat forms of a tip, a quote and a table.
QWidget *tableAndFlatCallouts(Look look);
// Table segments: from markdown, from HTML, flat, and one row wide enough to scroll.
QWidget *tables(Look look);
// Text segments through the rich-text segment view: heading cards, the subheading banner, inline markers,
// sentences, an indented paragraph and the css-class boxes.
QWidget *richSegments(Look look);
// Inline callouts inside paragraphs, a paragraph of callouts only, list items, a signature line and the flat
// forms.
QWidget *richSegmentCallouts(Look look);
// A paragraph read aloud on each of the five reading backgrounds, the third chunk speaking its second word,
// then the same paragraph while its chunk is still being synthesised.
QWidget *karaokeSegments(Look look);

} // namespace gallerySegments
