/*
 * Stacks a small label over a bold value and paints the panel, its border and the icon around
 * them. Theme colours are read on each paint and passed to the labels there, so no colour is kept
 * in the chip.
 */
#include "app/widgets/books/download_detail_chip.h"

#include "app/theme/discovery_colors.h"
#include "app/widgets/books/book_glyph.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QVBoxLayout>

DownloadDetailChip::DownloadDetailChip(char16_t icon, const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_label(new QLabel(this))
    , m_value(new QLabel(this))
{
    auto *row = new QHBoxLayout(this);
    // The left margin of 36 keeps the texts clear of the icon, which paintEvent draws between x 10
    // and 30; the two must change together.
    row->setContentsMargins(36, 8, 14, 8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    QFont small = m_label->font();
    small.setPixelSize(11);
    m_label->setFont(small);
    QFont strong = m_value->font();
    strong.setPixelSize(14);
    strong.setBold(true);
    m_value->setFont(strong);
    m_value->setObjectName(QStringLiteral("downloadDetailValue"));
    ScriptTexts::setText(m_label, label);
    texts->addWidget(m_label);
    texts->addWidget(m_value);
    row->addLayout(texts);
}

void DownloadDetailChip::setValue(const QString &value)
{
    ScriptTexts::setText(m_value, value);
}

QString DownloadDetailChip::value() const
{
    return m_value->text();
}

void DownloadDetailChip::paintEvent(QPaintEvent *)
{
    const DiscoveryColors colors = DiscoveryColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A pen 1 wide is centred on its path, so the half-pixel inset keeps the border inside the
    // widget: at width 100 the right edge runs at 99.5 and covers 99 to 100.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(shape, colors.panelBackground());
    painter.setPen(QPen(colors.panelBorder(), 1));
    painter.drawPath(shape);
    paintBookGlyph(painter, QRectF(10, 0, 20, height()), m_icon, 18, colors.accent());
    // QLabel draws its text in the WindowText role, so changing that role is enough to colour each
    // label.
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, colors.secondaryText());
    m_label->setPalette(palette);
    palette.setColor(QPalette::WindowText, colors.text());
    m_value->setPalette(palette);
}
