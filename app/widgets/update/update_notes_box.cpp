#include "app/widgets/update/update_notes_box.h"

#include "app/widgets/update/update_card_style.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

TextStyle noteStyle(ReleaseNoteItem::Kind kind)
{
    TextStyle style;
    style.fontSize = 14;
    if (kind == ReleaseNoteItem::Kind::Heading) {
        style.fontWeight = 700;
        style.color = UpdateCardStyle::headingText;
    } else {
        style.color = UpdateCardStyle::bodyText;
    }
    if (kind == ReleaseNoteItem::Kind::Body)
        style.height = 1.35;
    return style;
}

} // namespace

UpdateNotesBox::UpdateNotesBox(const QString &releaseNotes, QWidget *parent)
    : QWidget(parent)
    , m_items(UpdateReleaseNotes::build(releaseNotes))
    , m_content(new QWidget)
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("update-notes"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The box sizes its page itself (resizeEvent): the scroll area's own sizing reads the texts' minimum sizes,
    // which assume a narrow column, and would scroll notes that fit.
    m_scroll->setWidgetResizable(false);
    m_scroll->setWidget(m_content);
    // The box paints the fill; the scroll area and its page stay see-through.
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);

    // The page is in place before the texts are made, so each finds the script settings above it.
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const ReleaseNoteItem &item : m_items) {
        column->addSpacing(item.spaceAbove);
        column->addWidget(new ZazeText(item.text, noteStyle(item.kind), m_content));
        column->addSpacing(item.spaceBelow);
    }
}

int UpdateNotesBox::heightForWidth(int width) const
{
    constexpr int padding = UpdateCardStyle::notesPadding;
    const int content = m_content->layout()->totalHeightForWidth(std::max(0, width - 2 * padding));
    return std::min(UpdateCardStyle::notesMaxHeight, content + 2 * padding);
}

QSize UpdateNotesBox::sizeHint() const
{
    const int width = 320;
    return {width, heightForWidth(width)};
}

void UpdateNotesBox::resizeEvent(QResizeEvent *)
{
    constexpr int padding = UpdateCardStyle::notesPadding;
    const QRect inner = rect().adjusted(padding, padding, -padding, -padding);
    m_scroll->setGeometry(inner);
    int width = inner.width();
    int height = m_content->layout()->totalHeightForWidth(width);
    if (height > inner.height()) {
        // Longer than the box: the scroll bar takes its room beside the lines.
        width = std::max(0, width - m_scroll->verticalScrollBar()->sizeHint().width());
        height = m_content->layout()->totalHeightForWidth(width);
    }
    m_content->resize(width, height);
}

void UpdateNotesBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(UpdateCardStyle::notesFill);
    painter.drawRoundedRect(QRectF(rect()), UpdateCardStyle::notesRadius, UpdateCardStyle::notesRadius);
}
