/*
 * Keeps the source text of a widget in a dynamic property and shows a converted copy of it, so a
 * change of script converts from the source and not from text already converted. The setters store
 * first and then call show, which reads the property back; refresh runs the same step over a whole
 * tree.
 */
#include "app/widgets/zaze_text/script_texts.h"

#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>

namespace {

const char *const kSourceText = "zelmoraScriptText";
const char *const kSourceHint = "zelmoraScriptHint";

void show(QWidget *widget)
{
    // An invalid value means no text was set here, so refresh leaves such a widget alone. An empty
    // text is still valid and is shown.
    const QVariant text = widget->property(kSourceText);
    if (text.isValid()) {
        const QString shown = ZazeTextTransformer::transform(widget, text.toString());
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            button->setText(shown);
        else if (auto *label = qobject_cast<QLabel *>(widget))
            label->setText(shown);
    }
    const QVariant hint = widget->property(kSourceHint);
    if (auto *field = qobject_cast<QLineEdit *>(widget); field != nullptr && hint.isValid())
        field->setPlaceholderText(ZazeTextTransformer::transform(widget, hint.toString()));
}

} // namespace

namespace ScriptTexts {

void setText(QAbstractButton *button, const QString &text)
{
    button->setProperty(kSourceText, text);
    show(button);
}

void setText(QLabel *label, const QString &text)
{
    label->setProperty(kSourceText, text);
    show(label);
}

QString sourceText(const QWidget *widget)
{
    const QVariant text = widget->property(kSourceText);
    return text.isValid() ? text.toString() : QString();
}

QLabel *label(QWidget *parent, const QString &text, qreal scale, bool bold)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    // Stops QLabel from reading text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    label->setFont(font);
    // The label already has its parent, so this first conversion can find the settings above it.
    setText(label, text);
    return label;
}

void setPlaceholder(QLineEdit *field, const QString &hint)
{
    field->setProperty(kSourceHint, hint);
    show(field);
}

void refresh(QWidget *root)
{
    // findChildren returns descendants at every depth but not the root itself.
    show(root);
    for (QWidget *widget : root->findChildren<QWidget *>())
        show(widget);
}

} // namespace ScriptTexts
