#pragma once

#include "app/models/segments/segment_model.h"

#include <QString>
#include <Qt>
#include <functional>
#include <optional>

// One text segment of the book as a Word paragraph: its text for the export, its direction, alignment and
// indents, its callout and its paragraph XML.
namespace DocxSegmentXml {

// What the writers read of the reader and the export.
struct Context {
    bool useZaze = false;
    double fontSize = 18; // the reader's, in logical pixels
    bool monochrome = false;
    Qt::LayoutDirection ambient = Qt::LeftToRight;
    std::function<QString(const QString &)> zazeTransform {};
};

QString segmentDocumentExportText(const Segment &segment, const Context &context);
Qt::LayoutDirection segmentDirection(const Segment &segment, const Context &context);
QString segmentExportAlignment(const Segment &segment, Qt::LayoutDirection direction);
std::optional<QString> segmentCalloutLabel(const Segment &segment);
std::optional<double> parseTextIndentPx(const QString &value, double fontSize);
std::optional<int> segmentFirstLineIndentTwips(
    const Segment &segment, const QString &alignment, const Context &context);
int calloutIndentTwips(double fontSize);
// A chapter start: the title tag, or a heading of a level below 2.
bool isChapterStart(const Segment &segment);
QString textSegmentXml(const Segment &segment, const Context &context, bool pageBreakBefore);

} // namespace DocxSegmentXml
