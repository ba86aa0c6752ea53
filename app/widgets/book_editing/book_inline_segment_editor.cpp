/*
 * Edits one segment's text in a framed field that resizes itself to fit. Each edit first refits
 * the height and then reports the whole text, while cancel and save only send an event: the editor
 * neither stores the result nor closes itself. Its height depends on the text, the font and the
 * width, so it is measured again after an edit and after a resize.
 */
#include "app/widgets/book_editing/book_inline_segment_editor.h"

#include "app/models/book_editing/book_edit_texts.h"
#include "app/theme/theme_role.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

BookInlineSegmentEditor::BookInlineSegmentEditor(const QString &text, Look look, Events events, QWidget *parent)
    : QFrame(parent)
    , m_field(new QPlainTextEdit(this))
    , m_look(look)
{
    setObjectName(u"book-inline-editor"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->setSpacing(8);
    m_field->setObjectName(u"book-inline-editor-field"_s);
    QFont font;
    font.setFamilies({u"DurAra"_s, u"NotoSans"_s});
    // Rounds to whole pixels, 18.5 to 19, and never goes below 1, since Qt refuses a pixel size of
    // 0 or less.
    font.setPixelSize(std::max(1, int(std::lround(look.fontSize))));
    m_field->setFont(font);
    m_field->setLayoutDirection(look.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->setStyleSheet(u"QPlainTextEdit { color: %1; background: transparent; border: 1px solid #BDBDBD;"
                           " border-radius: 6px; padding: 4px; }"_s.arg(look.text.name()));
    m_field->setPlainText(text);
    // The option is read, changed and set back, so its other settings, such as wrapping, stay as
    // they were.
    QTextOption option = m_field->document()->defaultTextOption();
    option.setTextDirection(look.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    m_field->document()->setDefaultTextOption(option);
    layout->addWidget(m_field);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(this);
    cancel->setObjectName(u"book-inline-editor-cancel"_s);
    setThemeRole(cancel, ThemeRole::TextButton);
    ScriptTexts::setText(cancel, BookEditTexts::cancel);
    auto *save = new QPushButton(this);
    save->setObjectName(u"book-inline-editor-save"_s);
    save->setDefault(true);
    ScriptTexts::setText(save, BookEditTexts::save);
    buttons->addWidget(cancel);
    buttons->addSpacing(8);
    buttons->addWidget(save);
    layout->addLayout(buttons);

    // Connected after the first setPlainText, so filling the field is not reported as an edit.
    // That is also why the constructor has to call fitHeight itself.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this, changed = events.textChanged] {
        fitHeight();
        if (changed)
            changed(m_field->toPlainText());
    });
    // Queued: what the buttons change rebuilds the segment views, this editor among them.
    connect(cancel, &QPushButton::clicked, this, [this, cancelled = events.cancel] {
        // The queued call is bound to this editor: if the editor is destroyed before the call is
        // delivered, Qt drops it.
        if (cancelled)
            QMetaObject::invokeMethod(this, cancelled, Qt::QueuedConnection);
    });
    connect(save, &QPushButton::clicked, this, [this, saved = events.save] {
        if (saved)
            QMetaObject::invokeMethod(this, saved, Qt::QueuedConnection);
    });
    fitHeight();
}

void BookInlineSegmentEditor::focusField()
{
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->moveCursor(QTextCursor::End);
}

void BookInlineSegmentEditor::fitHeight()
{
    const QFontMetrics metrics(m_field->font());
    // The line height is scaled by 0.8 but never shrinks the font's own height. With 1.6 the
    // factor is 1.28, so a font height of 24 gives 31; with 1.0 the factor stays 1.
    const int line = int(std::ceil(metrics.height() * std::max(1.0, m_look.lineHeight * 0.8)));
    const int width = std::max(50, m_field->viewport()->width());
    // Measured in a separate document because the layout behind QPlainTextEdit reports its height
    // in lines, not in pixels. The probe wraps the same text in the same font at the field's
    // width, taken as at least 50.
    QTextDocument probe;
    probe.setDefaultFont(m_field->font());
    probe.setPlainText(m_field->toPlainText());
    probe.setTextWidth(width);
    const int content = int(std::ceil(probe.size().height()));
    // With a line of 31 the field is at least 62 + 14 = 76 high; text measuring 100 makes it 114.
    // The vertical scroll bar is off, so this height has to show the whole text.
    m_field->setFixedHeight(std::max(2 * line, content) + 14);
}

void BookInlineSegmentEditor::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // A new width wraps the text differently. Setting the height may cause another resize, but at
    // an unchanged width the result is the same and it ends there.
    fitHeight();
}

void BookInlineSegmentEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xFF, 0x98, 0x00, 120), 1));
    painter.setBrush(QColor(0xFF, 0xF8, 0xE1));
    // Moved in by half a pixel so that the 1-pixel outline falls on whole pixels and isn't cut at
    // the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
