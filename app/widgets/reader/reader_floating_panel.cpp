/*
 * Stacks a head row, a rule and a scroll box in one content widget, hands it to the glass base and
 * colours it through refreshChrome(). A derived panel fills the box by calling resetBox() and
 * adding rows to the layout it gets back, or by calling placeholder() for a single line. Theme
 * colours are read only when a widget is made or refreshChrome() runs; that call recolours the
 * heading, the close icon and the head rule, while rows already in the box keep their colours
 * until they are built again.
 */
#include "app/widgets/reader/reader_floating_panel.h"

#include "app/services/reader/reader_texts.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ReaderFloatingPanel::ReaderFloatingPanel(
    const QString &name, const QString &heading, std::function<void()> onClose, QWidget *parent)
    : DiscoveryGlass(nullptr, DiscoveryGlassOptions {.padding = {14, 10, 10, 12}, .radius = 20}, parent)
    , m_onClose(std::move(onClose))
    , m_name(name)
{
    setObjectName(name);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    TextStyle style;
    style.fontSize = 16;
    style.fontWeight = 700;
    m_heading = new ZazeText(heading, style);
    m_heading->setObjectName(name + u"-heading"_s);
    m_close = new QToolButton;
    m_close->setObjectName(name + u"-close"_s);
    m_close->setAutoRaise(true);
    m_close->setFixedSize(32, 32);
    m_close->setIconSize(QSize(20, 20));
    m_close->setCursor(Qt::PointingHandCursor);
    // A click does not hide the panel by itself; closing is left to the callback, and with an
    // empty one the button does nothing.
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    head->addWidget(m_heading, 1, Qt::AlignVCenter);
    head->addWidget(m_close, 0, Qt::AlignVCenter);
    column->addLayout(head);
    m_rule = divider();
    column->addWidget(m_rule);
    m_box = new QScrollArea;
    m_box->setObjectName(name + u"-box"_s);
    m_box->setFrameShape(QFrame::NoFrame);
    // The list takes the viewport's width; as there is no horizontal bar, rows have to wrap or
    // shorten to fit.
    m_box->setWidgetResizable(true);
    m_box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_box->setStyleSheet(u"QScrollArea { background: transparent; }"
                         " QScrollArea > QWidget > QWidget { background: transparent; }"
                         " QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
                         " QScrollBar::handle:vertical { background: rgba(128, 128, 128, 110); border-radius: 3px;"
                         " min-height: 24px; }"
                         " QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                         " QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"_s);
    m_box->viewport()->setAutoFillBackground(false);
    column->addWidget(m_box);
    setChild(content);
    // Comes last because it uses the heading, the button and the rule, and gives the button the
    // icon and tooltip not set above.
    refreshChrome();
}

QColor ReaderFloatingPanel::ink() const
{
    return DiscoveryColors::of(this).text();
}

QWidget *ReaderFloatingPanel::divider() const
{
    auto *rule = new QWidget;
    rule->setFixedHeight(1);
    rule->setAttribute(Qt::WA_StyledBackground);
    QColor colour = ink();
    colour.setAlphaF(0.12);
    // HexArgb keeps the alpha in the string; the default name() would drop it and draw the rule
    // opaque.
    rule->setStyleSheet(u"background: %1;"_s.arg(colour.name(QColor::HexArgb)));
    return rule;
}

// Pointers to rows of the former list, the line from an earlier placeholder() among them, must not
// be used after this call.
QVBoxLayout *ReaderFloatingPanel::resetBox(int height)
{
    m_box->setFixedHeight(height);
    auto *list = new QWidget;
    list->setObjectName(m_name + u"-list"_s);
    list->setAutoFillBackground(false);
    // The layout has to be installed before setWidget(), as QScrollArea demands; the rows may
    // follow later.
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_box->setWidget(list); // the former list goes with its rows
    return column;
}

ZazeText *ReaderFloatingPanel::placeholder(const QString &text, const QString &name)
{
    // Keeps the box's present height, so a caller who wants another one sets it first.
    QVBoxLayout *column = resetBox(m_box->height());
    TextStyle style;
    style.fontSize = 14;
    QColor muted = ink();
    muted.setAlphaF(0.6);
    style.color = muted;
    auto *line = new ZazeText(text, style);
    line->setObjectName(name);
    line->setTextAlign(TextAlign::Center);
    column->addStretch(1);
    column->addWidget(line);
    column->addStretch(1);
    return line;
}

void ReaderFloatingPanel::refreshChrome()
{
    const QColor colour = ink();
    // Starts from the heading's own style, so that size 16 and weight 700 survive and only the
    // colour changes.
    TextStyle style = m_heading->baseStyle().value_or(TextStyle {});
    style.color = colour;
    m_heading->setBaseStyle(style);
    m_close->setIcon(AuthIcons::glyphIcon(MaterialIcons::close, colour, 20));
    m_close->setToolTip(ZazeTextTransformer::transform(this, ReaderTexts::close));
    QColor rule = colour;
    rule.setAlphaF(0.12);
    m_rule->setStyleSheet(u"background: %1;"_s.arg(rule.name(QColor::HexArgb)));
}
