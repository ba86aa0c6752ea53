/*
 * Lays out a pressable card as a row of icon, text column and chevron, and paints a tinted rounded
 * frame behind them. The press is left to the base class, which receives the action in the
 * constructor. The icons and texts are child widgets, so the paint handler covers only the
 * background.
 */
#include "app/widgets/secretary/ai_secretary_entry_card.h"

#include "app/controllers/secretary/ai_secretary_screen_texts.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AiSecretaryEntryCard::AiSecretaryEntryCard(std::function<void()> onOpen, QWidget *parent)
    : Pressable(std::move(onOpen), parent)
{
    setObjectName(u"ai-secretary-entry"_s);
    setAccessibleName(AiSecretaryTexts::title);
    setAccessibleDescription(AiSecretaryTexts::entryNote);
    setFocusPolicy(Qt::StrongFocus);
    const DiscoveryColors colors = DiscoveryColors::of(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 16, 14, 16);
    row->setSpacing(14);
    row->addWidget(new MaterialIcon(MaterialIcons::mic, 40, colors.accent(), this));
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *title = new ZazeText(AiSecretaryTexts::title, std::nullopt, this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    column->addWidget(title);
    column->addWidget(new ZazeText(AiSecretaryTexts::entryNote, std::nullopt, this));
    auto *note = new ZazeText(AiSecretaryTexts::entrySmallNote, std::nullopt, this);
    QFont small = note->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    note->setFont(small);
    column->addWidget(note);
    // The stretch gives the column the spare width, which keeps the chevron at the far end.
    row->addLayout(column, 1);
    row->addWidget(new MaterialIcon(MaterialIcons::chevronRight, 24, colors.secondaryText(), this));
}

void AiSecretaryEntryCard::paintEvent(QPaintEvent *)
{
    // Read anew at each paint, so the frame uses the colours in force at that time.
    const QColor accent = DiscoveryColors::of(this).accent();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = accent;
    fill.setAlphaF(0.08);
    QColor edge = accent;
    edge.setAlphaF(0.45);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    // A pen one wide is centred on its path, so half a pixel of inset keeps it inside: a card 200
    // wide is outlined from 0.5 to 199.5 and the stroke covers 0 to 200.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(area, 24, 24);
}
