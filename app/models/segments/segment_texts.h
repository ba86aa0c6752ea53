#pragma once

#include <QString>

// Messages of the segments reader, shown in the article editor's preview.
namespace SegmentTexts {
using namespace Qt::StringLiterals;

inline const QString jsonEmpty = u"JSON бос"_s;
inline const QString noSegmentsList = u"JSON ішінде segments массиві табылмады"_s;
inline const QString segmentsEmpty = u"Segments бос"_s;
inline const QString noSegmentsInMarkup = u"Мәтіннен segment табылмады"_s;
inline const QString jsonFormatError = u"JSON форматы қате: "_s; // followed by the reader's description

} // namespace SegmentTexts
