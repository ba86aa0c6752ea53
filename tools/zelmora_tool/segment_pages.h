#pragma once

#include "app/models/segments/segment_model.h"
#include "app/widgets/segments/rich_text_segment_options.h"

#include <QImage>
#include <QList>

class QWidget;

// Content segments drawn as the reader shows them, for the tool's pictures: each through the shared segment
// renderer, offline (pictures from "data:" addresses, videos as a still frame).
namespace segmentPages {

// pageHeight stands for the screen height that limits pictures.
QWidget *segmentView(const Segment &segment, const RichTextSegmentOptions &options, int pageHeight);

// The segments laid out at `width` and cut into pages of at most `pageHeight` between segments; a segment taller
// than a page gets a page of its own.
QList<QImage> renderPages(const QList<Segment> &segments, const RichTextSegmentOptions &options, int width,
    int pageHeight, qreal devicePixelRatio = 1);

} // namespace segmentPages
