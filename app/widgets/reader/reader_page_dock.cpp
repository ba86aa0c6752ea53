/*
 * Puts a slider and its label between two arrow buttons and turns what the user does with them
 * into calls of Actions. The dock does not change the page itself: setModel() brings the page
 * range, the page shown, the label and which arrows work, and then calls refresh() for icons and
 * colours. The slider's signals are blocked while a model is applied, so the dock does not report
 * the model's own values back as the user's choice.
 */
#include "app/widgets/reader/reader_page_dock.h"

#include "app/services/reader/reader_texts.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ReaderPageDock::ReaderPageDock(Actions actions, QWidget *parent)
    : DiscoveryGlass(nullptr, DiscoveryGlassOptions {.padding = {8, 6, 8, 6}, .radius = 24}, parent)
    , m_actions(std::move(actions))
{
    setObjectName(u"reader-page-dock"_s);
    setMaximumWidth(kMaxWidth);
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_previous = makeButton(u"reader-page-previous"_s, [this] {
        if (m_actions.previous)
            m_actions.previous();
    });
    m_next = makeButton(u"reader-page-next"_s, [this] {
        if (m_actions.next)
            m_actions.next();
    });
    auto *middle = new QVBoxLayout;
    middle->setSpacing(0);
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(u"reader-page-slider"_s);
    // Tracking makes valueChanged fire during a drag; without it the value would change only at
    // the end and moved would not be called.
    m_slider->setTracking(true);
    TextStyle labelStyle;
    labelStyle.fontSize = 12.5;
    labelStyle.fontWeight = 600;
    m_label = new ZazeText(QString(), labelStyle);
    m_label->setObjectName(u"reader-page-label"_s);
    m_label->setTextAlign(TextAlign::Center);
    middle->addWidget(m_slider);
    middle->addWidget(m_label);
    row->addWidget(m_previous, 0, Qt::AlignVCenter);
    row->addLayout(middle, 1);
    row->addWidget(m_next, 0, Qt::AlignVCenter);
    // A drag reports every page it passes; a release, a click on the track or a key reports where it stopped.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // A drag from page 3 to page 5 gives moved(4) and moved(5) if it passes each, then
        // released(5) from sliderReleased below.
        if (m_slider->isSliderDown()) {
            if (m_actions.moved)
                m_actions.moved(value);
        } else if (m_actions.released) {
            // A key press emits no sliderReleased, so this branch is its only report.
            m_actions.released(value);
        }
    });
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        if (m_actions.released)
            m_actions.released(m_slider->value());
    });
    setChild(content);
    refresh();
}

QToolButton *ReaderPageDock::makeButton(const QString &name, std::function<void()> action)
{
    // Made without a parent; adding it to the row gives it one.
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(26, 26));
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, button, std::move(action));
    return button;
}

void ReaderPageDock::setModel(const ReaderPageDockModel &model)
{
    m_model = model;
    {
        // Both setRange(), which may clamp the old value, and setValue() can emit valueChanged,
        // which the handler would pass on as released().
        const QSignalBlocker blocker(m_slider);
        m_slider->setRange(0, model.last);
        // During a drag the handle stays under the pointer; a model that arrives meanwhile changes
        // only the range and the rest of the dock.
        if (!m_slider->isSliderDown())
            m_slider->setValue(model.shown);
    }
    // With last at 0 there is one page and nothing to slide over; the label and arrows stay.
    m_slider->setVisible(model.last > 0);
    m_label->setText(model.label);
    m_previous->setEnabled(model.canPrevious);
    m_next->setEnabled(model.canNext);
    refresh();
}

void ReaderPageDock::refresh()
{
    const DiscoveryColors colours = DiscoveryColors::of(this);
    const QColor ink = colours.text();
    QColor faded = ink;
    faded.setAlphaF(0.28);
    // Backwards is left in a left-to-right layout, right in the Zaze script's.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // The row layout mirrors itself from right to left and puts the previous button on the right,
    // so its chevron has to turn as well.
    const char16_t back = rightToLeft ? MaterialIcons::chevronRight : MaterialIcons::chevronLeft;
    const char16_t forward = rightToLeft ? MaterialIcons::chevronLeft : MaterialIcons::chevronRight;
    m_previous->setIcon(AuthIcons::glyphIcon(back, m_model.canPrevious ? ink : faded, 26));
    m_next->setIcon(AuthIcons::glyphIcon(forward, m_model.canNext ? ink : faded, 26));
    m_previous->setToolTip(ZazeTextTransformer::transform(this, ReaderTexts::previousPage));
    m_next->setToolTip(ZazeTextTransformer::transform(this, ReaderTexts::nextPage));
    m_previous->setAccessibleName(m_previous->toolTip());
    m_next->setAccessibleName(m_next->toolTip());
    const QString accent = colours.accent().name(QColor::HexArgb);
    QColor groove = ink;
    groove.setAlphaF(0.15);
    // The part already read is filled; in a right-to-left dock it lies on the slider's far side.
    const QString read = accent;
    const QString unread = groove.name(QColor::HexArgb);
    // From left to right sub-page takes the accent and add-page the faint groove; from right to
    // left the two are exchanged. The margin of -6 lets the handle stand out of the groove on both
    // sides: 4 + 6 + 6 = 16, its height.
    m_slider->setStyleSheet(
        u"QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
        "QSlider::sub-page:horizontal { border-radius: 2px; background: %3; }"
        "QSlider::add-page:horizontal { border-radius: 2px; background: %4; }"
        "QSlider::handle:horizontal { width: 16px; height: 16px; margin: -6px 0; border-radius: 8px; background: %2; }"_s
            .arg(unread, accent, rightToLeft ? unread : read, rightToLeft ? read : unread));
    // Only the colour is replaced; the size and weight set in the constructor stay.
    TextStyle style = m_label->baseStyle().value_or(TextStyle {});
    style.color = ink;
    m_label->setBaseStyle(style);
}
