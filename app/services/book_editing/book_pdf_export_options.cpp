/*
 * Turns the export options into two derived forms: page margins in points for the layout, and one
 * JSON text holding each option's value.
 */
#include "app/services/book_editing/book_pdf_export_options.h"

#include "app/utils/json/json.h"

#include <algorithm>

QMarginsF BookPdfExportOptions::resolvedPageInsets() const
{
    // Odd and even pages share one text area: with the default 2 and 2.5 cm, both sides get 2.5
    // cm, about 70.9 points.
    return QMarginsF(std::max(oddLeft, evenLeft) * kPointsPerCm, top * kPointsPerCm,
        std::max(oddRight, evenRight) * kPointsPerCm, bottom * kPointsPerCm);
}

QString BookPdfExportOptions::cacheDescriptor() const
{
    ordered_json object = ordered_json::object();
    object["suffix"] = suffix.toStdString();
    object["width"] = pageFormat.width();
    object["height"] = pageFormat.height();
    object["top"] = top;
    object["bottom"] = bottom;
    object["oddLeft"] = oddLeft;
    object["oddRight"] = oddRight;
    object["evenLeft"] = evenLeft;
    object["evenRight"] = evenRight;
    object["monochrome"] = monochrome;
    return QString::fromStdString(object.dump());
}
