#pragma once

#include <QString>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QWidget;

// Plain widget texts (button labels, hints, field messages) kept in Cyrillic and shown in the reader's script.
// A widget built before it has a place under the settings is set again by refreshScriptTexts once it has one.
namespace ScriptTexts {

void setText(QAbstractButton *button, const QString &text);
void setText(QLabel *label, const QString &text);
// A word-wrapped plain-text label showing `text` as above, its font scaled and bold as asked.
QLabel *label(QWidget *parent, const QString &text, qreal scale = 1.0, bool bold = false);
// The Cyrillic text set above on the widget; a null text when none was.
QString sourceText(const QWidget *widget);
void setPlaceholder(QLineEdit *field, const QString &hint);
// Shows every text set above under `root` in the script of the settings above `root`.
void refresh(QWidget *root);

} // namespace ScriptTexts
