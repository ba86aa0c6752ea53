/*
 * Lays out an article's segments as a column of rows, where a row is either a rendered segment
 * that reacts to gestures or, for the entry whose source index equals the editing index, a text
 * field with cancel and save buttons. The constructor builds everything once. After that,
 * gestures, typing and button clicks leave through the behaviour callbacks, and the list does not
 * change its own rows in response. Callbacks may be left empty. The source index, not the place in
 * the column, goes to the callbacks and into the row's object name, by which a row is found again.
 */
#include "app/widgets/articles/editable_segments_list.h"

#include "app/theme/material_icons.h"
#include "app/utils/async/clock.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/segments/shared_segment_renderer.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QColor kAccent = QColor::fromRgba(0xFF2F654B);

// A row's gestures over its whole area: the open tap (single or double) and the long press (held, or the
// context-menu request of a mouse). Children keep their own clicks (book cards, video controls).
class SegmentRow : public QWidget {
public:
    SegmentRow(Clock &clock, bool doubleTap, std::function<void()> open, std::function<void()> actions)
        : m_clock(clock)
        , m_doubleTap(doubleTap)
        , m_open(std::move(open))
        , m_actions(std::move(actions))
    {
    }

protected:
    // A left press starts the hold timer, and what happens next depends on which comes first: the
    // timer, a move that is too long, or the release. Other buttons go to the base class, which
    // leaves them to the parent.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        m_pressAt = event->position();
        m_longPressed = false;
        // The timer may fire after the row has been deleted, so the callback goes through a
        // guarded pointer instead of this.
        QPointer<SegmentRow> self = this;
        m_hold = m_clock.singleShot(EditableSegmentsList::kLongPress, [self] {
            if (!self)
                return;
            // Set before the actions run, so that the release which ends the hold does not also
            // open the row.
            self->m_longPressed = true;
            if (self->m_actions)
                self->m_actions();
        });
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // The distance is the sum of both axes, measured from the press: 7 across and 5 down is 12
        // and keeps the hold, 8 and 5 is 13 and ends it.
        if ((event->position() - m_pressAt).manhattanLength() > 12)
            m_hold.cancel();
        QWidget::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release before the timer fires ends the hold, so a short tap does not bring up the
        // actions later.
        m_hold.cancel();
        if (event->button() == Qt::LeftButton && !m_doubleTap && !m_longPressed && m_open)
            m_open();
        event->accept();
    }
    // Qt delivers the second press of a double click here and not to mousePressEvent, so no new
    // hold is started by it. The release that follows does not open the row again in double-tap
    // mode, because the release handler tests m_doubleTap.
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        m_hold.cancel();
        if (m_doubleTap && m_open)
            m_open();
        event->accept();
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        if (m_actions)
            m_actions();
        event->accept();
    }

private:
    Clock &m_clock;
    bool m_doubleTap;
    std::function<void()> m_open;
    std::function<void()> m_actions;
    // Where the last left press landed; moves are measured from it.
    QPointF m_pressAt;
    ClockTimer m_hold;
    // Cleared by each left press and set when the hold fires; it tells the release that the
    // gesture is already used up.
    bool m_longPressed = false;
};

// A plain text field as tall as its wrapped text.
class GrowingField : public QPlainTextEdit {
public:
    GrowingField(double lineHeight, QWidget *parent)
        : QPlainTextEdit(parent)
        , m_lineHeight(lineHeight)
    {
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // With both scroll bars off, the field has to grow to show its whole text, which is what
        // the size methods below provide.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // Rewrapping can change the number of lines while the text stays the same, so the layout's
        // size signal is watched as well as textChanged.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateGeometry(); });
        connect(this, &QPlainTextEdit::textChanged, this, [this] { updateGeometry(); });
    }

    // Gives the height for the current wrapping. For example, 3 lines with a spacing of 24 and a
    // line height of 1.7 need 122.4, rounded up to 123; with no frame and a document margin of 4
    // the hint is 123 + 8 + 4 = 135.
    QSize sizeHint() const override
    {
        // The plain layout counts wrapped lines.
        const int lines = std::max(1, int(std::ceil(document()->documentLayout()->documentSize().height())));
        const QFontMetricsF metrics(font());
        const int height = int(std::ceil(lines * metrics.lineSpacing() * std::max(1.0, m_lineHeight)))
            + 2 * frameWidth() + int(2 * document()->documentMargin()) + 4;
        return {QPlainTextEdit::sizeHint().width(), height};
    }
    // The minimum is the height the text needs, so a layout cannot squeeze lines out of view. The
    // floor of 120 on the width keeps a field that is still very narrow from asking for a huge
    // height.
    QSize minimumSizeHint() const override { return {0, heightForWidth(std::max(width(), 120))}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The document is wrapped for the present width, so a height for another width is measured
        // with font metrics instead. The box is given a height of 1e6 so that only its width
        // limits the text.
        const qreal margins = 2 * frameWidth() + 2 * document()->documentMargin() + 4;
        const QFontMetricsF metrics(font());
        const QString text = toPlainText().isEmpty() ? QStringLiteral(" ") : toPlainText();
        const QRectF bounds = metrics.boundingRect(
            QRectF(0, 0, std::max<qreal>(1, width - margins), 1e6), Qt::TextWordWrap, text);
        // Rounding recovers the line count when the measured box is slightly off a whole number of
        // spacings: 70 / 24 is 2.92 and counts as 3 lines. The line height factor is applied
        // afterwards, since the metrics know nothing of it.
        const int lines = std::max(1, int(std::lround(bounds.height() / metrics.lineSpacing())));
        return int(std::ceil(lines * metrics.lineSpacing() * std::max(1.0, m_lineHeight) + margins));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPlainTextEdit::resizeEvent(event);
        updateGeometry();
    }

private:
    double m_lineHeight;
};

} // namespace

EditableSegmentsList::EditableSegmentsList(Clock &clock, QList<Entry> entries, Look look, Behaviour behaviour,
    std::optional<qsizetype> editingIndex, QString draft, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_look(std::move(look))
    , m_behaviour(std::move(behaviour))
{
    setObjectName(u"editable-segments"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const Entry &entry : entries) {
        // The open row shows the draft and not the entry's own segment, so text typed earlier
        // survives when the host builds a new list.
        if (editingIndex && entry.sourceIndex == *editingIndex) {
            column->addWidget(buildField(entry, draft));
            continue;
        }
        const qsizetype position = entry.sourceIndex;
        // Copied because the entries end with the constructor, while the lambda for the actions
        // lives as long as the row.
        const Segment segment = entry.segment;
        std::function<void()> open;
        // Without a callback the function stays empty, and the row tests for that before it calls.
        if (m_behaviour.startEditing)
            open = [this, position] { m_behaviour.startEditing(position); };
        std::function<void()> actions;
        if (m_behaviour.showActions)
            actions = [this, segment, position] { m_behaviour.showActions(segment, position); };
        auto *row = new SegmentRow(m_clock, m_behaviour.openOnDoubleTap, std::move(open), std::move(actions));
        row->setObjectName(u"editable-segment-%1"_s.arg(position));
        auto *inner = new QVBoxLayout(row);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(new SharedSegmentRenderer(segment, m_look.options, m_look.media));
        if (m_behaviour.highlight && m_behaviour.highlight(segment)) {
            row->setProperty("edited", true);
            // A child widget does not paint its palette's window colour by itself; without this
            // the fill set below would not show.
            row->setAutoFillBackground(true);
            QPalette palette = row->palette();
            palette.setColor(QPalette::Window, kEditedFill);
            row->setPalette(palette);
        }
        column->addWidget(row);
    }
}

QWidget *EditableSegmentsList::buildField(const Entry &entry, const QString &draft)
{
    auto *box = new QWidget;
    // Uses the same name pattern as the rendered rows, so row() finds the open row too, and the
    // style sheet below selects the box by it.
    box->setObjectName(u"editable-segment-%1"_s.arg(entry.sourceIndex));
    box->setProperty("editing", true);
    box->setAttribute(Qt::WA_StyledBackground);
    QColor tint = kAccent;
    tint.setAlphaF(0.06);
    QColor border = kAccent;
    border.setAlphaF(0.45);
    // The id selector keeps the background and border off the field and buttons inside. HexArgb
    // puts the alpha first: 0.06 of the accent becomes #0f2f654b.
    box->setStyleSheet(u"#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }"_s.arg(
        box->objectName(), tint.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(10, 8, 10, 8);

    auto *field = new GrowingField(m_look.fieldLineHeight, box);
    field->setObjectName(u"inline-segment-field"_s);
    field->setFrameShape(QFrame::NoFrame);
    field->setCursorWidth(2);
    field->setLayoutDirection(m_look.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    QFont font = field->font();
    font.setPixelSize(int(std::lround(m_look.fieldFontSize)));
    field->setFont(font);
    field->setStyleSheet(u"QPlainTextEdit { background: transparent; border: none; color: %1; }"_s.arg(
        m_look.fieldText.name()));
    // The text, its direction and the line spacing are set before textChanged is connected below,
    // so filling the field is not reported as a draft change.
    field->setPlainText(draft);
    QTextOption option = field->document()->defaultTextOption();
    option.setTextDirection(m_look.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    field->document()->setDefaultTextOption(option);
    QTextCursor cursor(field->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    // Proportional line height is a percentage, so 1.7 becomes 170. The whole document is selected
    // first so that each paragraph gets it; moving to the end then drops the selection and leaves
    // the caret after the draft.
    spacing.setLineHeight(m_look.fieldLineHeight * 100, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(spacing);
    cursor.movePosition(QTextCursor::End);
    field->setTextCursor(cursor);
    connect(field, &QPlainTextEdit::textChanged, this, [this, field] {
        field->updateGeometry();
        if (m_behaviour.draftChanged)
            m_behaviour.draftChanged(field->toPlainText());
    });
    column->addWidget(field);
    // Stays null when no entry matches the editing index, which is why focusField() tests it.
    m_field = field;

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(box);
    cancel->setObjectName(u"inline-segment-cancel"_s);
    cancel->setFlat(true);
    ScriptTexts::setText(cancel, u"Бас тарту"_s);
    // Cancel and save only notify the host; the field stays open until the host replaces the list.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_behaviour.cancel)
            m_behaviour.cancel();
    });
    auto *save = new QPushButton(box);
    save->setObjectName(u"inline-segment-save"_s);
    save->setIcon(AuthIcons::glyphIcon(MaterialIcons::check, Qt::white, 16));
    ScriptTexts::setText(save, u"Сақтау"_s);
    save->setStyleSheet(
        u"QPushButton { background: %1; color: white; border-radius: 10px; padding: 6px 14px; }"_s.arg(kAccent.name()));
    connect(save, &QPushButton::clicked, this, [this] {
        if (m_behaviour.save)
            m_behaviour.save();
    });
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    return box;
}

QWidget *EditableSegmentsList::row(qsizetype position) const
{
    // Adding a row to the column makes it a direct child of the list, so the search need not
    // descend into the rendered segments.
    return findChild<QWidget *>(u"editable-segment-%1"_s.arg(position), Qt::FindDirectChildrenOnly);
}

void EditableSegmentsList::focusField()
{
    if (m_field)
        m_field->setFocus(Qt::OtherFocusReason);
}

int EditableSegmentsList::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}
