#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

// The Word export's blocks other than text: the divider, a table, a picture's paragraph, an empty paragraph and a
// page break.
namespace DocxBlockXml {

QString dividerParagraphXml(bool monochrome);
QString tableXml(int contentWidth, Qt::LayoutDirection direction, bool monochrome, const QList<QStringList> &rows);
QString imageParagraphXml(
    int widthPx, int heightPx, int pictureId, int largestHeight, int contentWidth, const QString &relationshipId);
QString emptyParagraph();
QString pageBreakParagraph();

} // namespace DocxBlockXml
