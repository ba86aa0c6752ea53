#include "app/widgets/update/update_notes_box.h"

#include "app/widgets/update/update_card_style.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QPainter>
#include <QScrollArea>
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
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const ReleaseNoteItem &item : m_items) {
        column->addSpacing(item.spaceAbove);
        column->addWidget(new ZazeText(item.text, noteStyle(item.kind)));
        column->addSpacing(item.spaceBelow);
    }
    column->addStretch();
    m_content->setAutoFillBackground(false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_content);
    // The box paints the fill; the scroll area and its page stay see-through.
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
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
    m_scroll->setGeometry(rect().adjusted(padding, padding, -padding, -padding));
}

void UpdateNotesBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(UpdateCardStyle::notesFill);
    painter.drawRoundedRect(QRectF(rect()), UpdateCardStyle::notesRadius, UpdateCardStyle::notesRadius);
}
