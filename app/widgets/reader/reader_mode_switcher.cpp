/*
 * Lays two checkable buttons over a painted capsule and reports which one was tapped. A tap does
 * not change m_pageMode: it passes false or true to m_onChoose, and the new mode arrives through
 * setPageMode(). From there refresh() derives the checked state, icons, texts and fills of both
 * buttons from m_pageMode and the theme, while paintEvent() draws only the track behind them.
 */
#include "app/widgets/reader/reader_mode_switcher.h"

#include "app/services/reader/reader_texts.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

using namespace Qt::StringLiterals;

ReaderModeSwitcher::ReaderModeSwitcher(std::function<void(bool)> onChoose, QWidget *parent)
    : QWidget(parent)
    , m_onChoose(std::move(onChoose))
{
    setObjectName(u"reader-mode-switcher"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    m_scroll = buildSegment(u"reader-mode-scroll"_s, [this] {
        if (m_onChoose)
            m_onChoose(false);
    });
    m_page = buildSegment(u"reader-mode-pages"_s, [this] {
        if (m_onChoose)
            m_onChoose(true);
    });
    row->addWidget(m_scroll);
    row->addWidget(m_page);
    refresh();
}

QToolButton *ReaderModeSwitcher::buildSegment(const QString &name, std::function<void()> onTap)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setAutoRaise(true);
    // Qt flips the checked state itself on a click, before onTap runs, so a button can differ from
    // m_pageMode until refresh() sets it.
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(18, 18));
    button->setMinimumHeight(32);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, this, std::move(onTap));
    return button;
}

void ReaderModeSwitcher::setPageMode(bool pageMode)
{
    // Equal modes alone are no reason to return. A tap on the page segment while it is selected
    // unchecks it, so setPageMode(true) finds m_pageMode already true but isChecked() false, and
    // refresh() checks it again.
    if (m_pageMode == pageMode && m_page->isChecked() == pageMode)
        return;
    m_pageMode = pageMode;
    refresh();
}

void ReaderModeSwitcher::refresh()
{
    const DiscoveryColors colours = DiscoveryColors::of(this);
    // The two selected flags are opposites of one m_pageMode, so one segment is filled at a time.
    const struct {
        QToolButton *button;
        bool selected;
        char16_t icon;
        const QString &label;
        const QString &tooltip;
    } segments[] = {
        {m_scroll, !m_pageMode, MaterialIcons::swapVert, ReaderTexts::scrollMode, ReaderTexts::scrollModeTooltip},
        {m_page, m_pageMode, MaterialIcons::menuBook, ReaderTexts::pageMode, ReaderTexts::pageModeTooltip},
    };
    for (const auto &segment : segments) {
        const QColor ink = segment.selected ? QColor(Qt::white) : colours.text();
        segment.button->setChecked(segment.selected);
        segment.button->setIcon(AuthIcons::glyphIcon(segment.icon, ink, 18));
        segment.button->setText(ZazeTextTransformer::transform(this, segment.label));
        segment.button->setToolTip(ZazeTextTransformer::transform(this, segment.tooltip));
        segment.button->setAccessibleName(segment.button->text());
        // The radius of 16 is half the minimum height of 32, which makes the ends of a segment
        // round.
        segment.button->setStyleSheet(
            u"QToolButton { color: %1; border: none; border-radius: 16px; padding: 4px 12px;"
            " background: %2; font-weight: 600; }"_s.arg(ink.name(QColor::HexArgb),
                segment.selected ? colours.accent().name(QColor::HexArgb) : u"transparent"_s));
    }
    update();
}

void ReaderModeSwitcher::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const DiscoveryColors colours = DiscoveryColors::of(this);
    QColor track = colours.text();
    track.setAlphaF(colours.dark() ? 0.10 : 0.06);
    QPainterPath capsule;
    // Half a pixel inside the widget, so the edge's 1-pixel pen is not cut off: a widget of 200 by
    // 38 gives a box of 199 by 37 with a radius of 18.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, track);
    QColor edge = colours.edge();
    painter.setPen(QPen(edge, 1));
    painter.drawPath(capsule);
}
