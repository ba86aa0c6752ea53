#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

// Small pieces every part of the discovery view builds the same way.
namespace DiscoveryParts {

// A plain label in the reader's script, in `colour`, at most `maxLines` lines high (0: no limit).
QLabel *label(
    QWidget *parent, const QString &text, QColor colour, qreal scale = 1.0, bool bold = false, int maxLines = 0);
// The height `lines` lines of a label made by `label` take at most.
int linesHeight(qreal scale, bool bold, int lines);
// A label shown exactly as given, never converted: texts stored in the Zaze script already.
QLabel *storedLabel(QWidget *parent, const QString &text, QColor colour, qreal scale = 1.0, bool bold = false);
// `colour` at `alpha` (0..1).
QColor withAlpha(QColor colour, qreal alpha);
// `colour` mixed `amount` (0..1) towards white.
QColor towardsWhite(QColor colour, qreal amount);
// The accessibility text in the reader's script.
void setAccessibleText(QWidget *widget, const QString &text);

} // namespace DiscoveryParts
