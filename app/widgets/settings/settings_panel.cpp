/*
 * Builds the settings controls in one column and keeps them in step with the controller. A user's
 * change goes from the control's signal to a controller setter and then to refresh, which reads
 * the values back and places the controls from them; the controller's changed signal leads to
 * refresh as well. While refresh places the sliders and switches it blocks their signals, which
 * keeps this circle from running on. The reading format is the exception: the panel holds it
 * itself and reports it through the callback.
 */
#include "app/widgets/settings/settings_panel.h"

#include "app/controllers/settings_controller.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/settings/reading_mode_tile.h"
#include "app/widgets/settings/settings_colour_button.h"
#include "app/widgets/settings/settings_colour_row.h"
#include "app/widgets/settings/settings_slider.h"
#include "app/widgets/settings/settings_style.h"
#include "app/widgets/settings/settings_switch.h"
#include "app/widgets/settings/settings_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The ends of the two sliders, used in both directions of the mapping: by the valueChanged
// handlers and by refresh. A stored value outside them is shown at the nearest end but not written
// back.
constexpr double kFontMin = 12;
constexpr double kFontMax = 36;
constexpr double kLineMin = 1.5;
constexpr double kLineMax = 2.5;

struct BackgroundChoice {
    quint32 argb;
    // A reference, not a copy: the named text must outlive the list, which itself lasts only for
    // the constructor.
    const QString &label;
};

// Eight hex digits with leading zeros: 0xFFF8F3E6 gives settings-colour-FFF8F3E6. Only the digits
// are put in capitals, not the prefix.
QString colourName(quint32 argb)
{
    return u"settings-colour-"_s + QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

SettingsPanel::SettingsPanel(
    SettingsController &controller, bool isPageTurnMode, OnPageTurnModeChanged onPageTurnModeChanged, QWidget *parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_pageTurnMode(isPageTurnMode)
    , m_onPageTurnModeChanged(std::move(onPageTurnModeChanged))
{
    setObjectName(u"settings-panel"_s);
    setMaximumWidth(SettingsStyle::kPanelMaxWidth);
    AppFonts::ensureRoleSubstitutions();
    // The texts follow this controller wherever the panel is placed.
    DisplaySettings::provide(this, &controller);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(SettingsStyle::kPanelPadding, SettingsStyle::kPanelPadding, SettingsStyle::kPanelPadding,
        SettingsStyle::kPanelPadding);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->addWidget(addText(SettingsTexts::title, 18, 700), 1);
    m_close = new QToolButton;
    m_close->setObjectName(u"settings-close"_s);
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    QFont iconFont;
    iconFont.setFamilies(AppFonts::familiesFor(AppFonts::icons));
    iconFont.setPixelSize(20);
    m_close->setFont(iconFont);
    m_close->setText(QString(QChar(MaterialIcons::close)));
    m_close->setFixedSize(40, 40);
    connect(m_close, &QToolButton::clicked, this, &SettingsPanel::closeRequested);
    header->addWidget(m_close);
    column->addLayout(header);
    column->addSpacing(8);
    m_divider = new QWidget;
    m_divider->setFixedHeight(1);
    m_divider->setAttribute(Qt::WA_StyledBackground);
    column->addWidget(m_divider);
    column->addSpacing(8);

    // Without a callback both tiles stay null, and refresh skips them.
    if (m_onPageTurnModeChanged) {
        column->addWidget(buildFormatBlock());
        column->addSpacing(22);
    }

    column->addWidget(addText(SettingsTexts::fontSize, 14));
    m_fontSlider = new SettingsSlider;
    m_fontSlider->setObjectName(u"settings-font-slider"_s);
    // The range is set before the signal is connected, so building the slider calls no setter.
    m_fontSlider->setRange(0, kFontSliderSteps);
    // 100 steps are one whole unit of font size, for paging and arrow keys alike.
    m_fontSlider->setPageStep(100);
    m_fontSlider->setSingleStep(100);
    m_fontValue = addText(QString(), 14);
    m_fontValue->setObjectName(u"settings-font-value"_s);
    column->addWidget(buildSliderRow(m_fontSlider, m_fontValue));
    connect(m_fontSlider, &QAbstractSlider::valueChanged, this, [this](int position) {
        // Position 1200 gives 12 + 24 * 1200 / 2400 = 24. The bounds are doubles, so the division
        // keeps its fraction.
        if (m_controller)
            GlobalErrorHandler::startGuarded(
                m_controller->setFontSize(kFontMin + (kFontMax - kFontMin) * position / kFontSliderSteps));
        refresh();
    });
    column->addSpacing(24);

    column->addWidget(addText(SettingsTexts::lineSpacing, 14));
    m_lineSlider = new SettingsSlider;
    m_lineSlider->setObjectName(u"settings-line-slider"_s);
    m_lineSlider->setRange(0, kLineSliderSteps);
    m_lineSlider->setPageStep(1);
    m_lineValue = addText(QString(), 14);
    m_lineValue->setObjectName(u"settings-line-value"_s);
    column->addWidget(buildSliderRow(m_lineSlider, m_lineValue));
    connect(m_lineSlider, &QAbstractSlider::valueChanged, this, [this](int position) {
        // One step is 1 / 15: position 6 gives 1.5 + 6 / 15 = 1.9.
        if (m_controller)
            GlobalErrorHandler::startGuarded(
                m_controller->setLineHeight(kLineMin + (kLineMax - kLineMin) * position / kLineSliderSteps));
        refresh();
    });
    column->addSpacing(24);

    m_dark = new SettingsSwitch;
    m_dark->setObjectName(u"settings-dark"_s);
    column->addWidget(buildSwitchRow(SettingsTexts::darkMode, m_dark));
    // toggled also fires when setChecked changes the state from code, which is why refresh has to
    // block it.
    connect(m_dark, &QAbstractButton::toggled, this, [this](bool on) {
        if (m_controller)
            GlobalErrorHandler::startGuarded(m_controller->setDarkMode(on));
        refresh();
    });
    column->addSpacing(16);

    m_sound = new SettingsSwitch;
    m_sound->setObjectName(u"settings-sound"_s);
    column->addWidget(buildSwitchRow(SettingsTexts::navigationSound, m_sound));
    connect(m_sound, &QAbstractButton::toggled, this, [this](bool on) {
        if (m_controller)
            GlobalErrorHandler::startGuarded(m_controller->setNavigationSoundEnabled(on));
        refresh();
    });
    column->addSpacing(24);

    column->addWidget(addText(SettingsTexts::background, 14));
    column->addSpacing(12);
    auto *colours = new SettingsColourRow;
    const BackgroundChoice choices[] = {{SettingsController::kWhite, SettingsTexts::white},
        {0xFFF8F3E6, SettingsTexts::sepia}, {0xFFE6F3E6, SettingsTexts::green}, {0xFFE6E6F3, SettingsTexts::blue},
        {SettingsController::kDarkSurface, SettingsTexts::black}};
    for (const BackgroundChoice &choice : choices) {
        auto *button = new SettingsColourButton(QColor::fromRgba(choice.argb), choice.label);
        button->setObjectName(colourName(choice.argb));
        // argb is captured by value, because choices is gone by the time a button is clicked.
        connect(button, &QAbstractButton::clicked, this, [this, argb = choice.argb] {
            if (m_controller)
                GlobalErrorHandler::startGuarded(m_controller->setBackgroundColor(QColor::fromRgba(argb)));
            refresh();
        });
        colours->add(button);
        m_colours.append(button);
    }
    column->addWidget(colours);

    // Changes made elsewhere (a server merge, the script toggle) show as well.
    connect(&controller, &DisplaySettings::changed, this, &SettingsPanel::refresh);
    // The first refresh must come after the controls exist, as it checks only the tiles for null.
    // It gives the texts their style and the controls their positions.
    refresh();
    // The texts were made before their rows joined the panel; polishing makes them find its settings now.
    ensurePolished();
}

// Makes a text and notes its size and weight; the style itself comes with the next refresh, so a
// text added later stays unstyled until another one runs. The label has no parent until the caller
// puts it in a layout.
ZazeText *SettingsPanel::addText(const QString &text, double size, int weight)
{
    auto *label = new ZazeText(text);
    m_texts.append({label, size, weight});
    return label;
}

QWidget *SettingsPanel::buildFormatBlock()
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(addText(SettingsTexts::readingFormat, 14, 600));
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    m_scrollTile = new ReadingModeTile(MaterialIcons::swapVert, SettingsTexts::scrolling, [this] {
        // A tile runs its action on every tap, so this check drops taps on the format already
        // chosen, and the callback hears only real changes.
        if (m_pageTurnMode)
            choosePageTurnMode(false);
    });
    m_scrollTile->setObjectName(u"settings-format-scroll"_s);
    m_pageTile = new ReadingModeTile(MaterialIcons::menuBook, SettingsTexts::pageTurning, [this] {
        if (!m_pageTurnMode)
            choosePageTurnMode(true);
    });
    m_pageTile->setObjectName(u"settings-format-page"_s);
    tiles->addWidget(m_scrollTile, 1);
    tiles->addWidget(m_pageTile, 1);
    column->addLayout(tiles);
    return block;
}

void SettingsPanel::choosePageTurnMode(bool pageTurn)
{
    // Stored first, since refresh marks the tiles from it.
    m_pageTurnMode = pageTurn;
    refresh();
    // Last: the reader may close the dialog from its callback.
    if (m_onPageTurnModeChanged)
        m_onPageTurnModeChanged(pageTurn);
}

QWidget *SettingsPanel::buildSliderRow(SettingsSlider *slider, ZazeText *value)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(slider, 1);
    // The minimum keeps the slider from changing length as long as the number fits in 28.
    value->setMinimumWidth(28);
    layout->addWidget(value, 0, Qt::AlignVCenter);
    return row;
}

QWidget *SettingsPanel::buildSwitchRow(const QString &label, SettingsSwitch *toggle)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(addText(label, 14), 1, Qt::AlignVCenter);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

// Shows the controller's state in full, whatever has changed. It does nothing once the controller
// is destroyed, because m_controller is a QPointer and turns null with it.
void SettingsPanel::refresh()
{
    if (!m_controller)
        return;
    const SettingsController &settings = *m_controller;
    const bool dark = settings.isDarkMode();
    const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
    for (const StyledText &entry : m_texts) {
        TextStyle style;
        style.fontSize = entry.size;
        style.fontWeight = entry.weight;
        style.color = ink;
        entry.text->setBaseStyle(style);
    }
    m_close->setStyleSheet(u"QToolButton { color: %1; border: none; background: transparent; }"_s.arg(ink.name()));
    QColor line = ink;
    line.setAlphaF(0.12);
    // HexArgb keeps the alpha of 0.12; the plain name would leave it out and give a solid line.
    m_divider->setStyleSheet(u"background: %1;"_s.arg(line.name(QColor::HexArgb)));
    if (m_scrollTile) {
        m_scrollTile->setState(!m_pageTurnMode, dark);
        m_pageTile->setState(m_pageTurnMode, dark);
    }

    const double fontSize = settings.fontSize();
    {
        // Without the blocker setValue would emit valueChanged and write the placed value back: a
        // stored size of 40 is placed at 36 and would be overwritten with it.
        const QSignalBlocker blocker(m_fontSlider);
        const double placed = std::clamp(fontSize, kFontMin, kFontMax);
        // The inverse of the slider's handler, rounded to the nearest step: size 18 gives 6 / 24 *
        // 2400 = 600.
        m_fontSlider->setValue(int(std::lround((placed - kFontMin) / (kFontMax - kFontMin) * kFontSliderSteps)));
    }
    // The label shows the stored size, not the clamped one, cut to a whole number: 17.9 reads 17.
    m_fontValue->setText(QString::number(qint64(std::floor(fontSize))));

    const double lineHeight = settings.lineHeight();
    {
        const QSignalBlocker blocker(m_lineSlider);
        const double placed = std::clamp(lineHeight, kLineMin, kLineMax);
        // Line height 1.75 gives 0.25 * 15 = 3.75, so the thumb goes to step 4 while the stored
        // value stays 1.75.
        m_lineSlider->setValue(int(std::lround((placed - kLineMin) / (kLineMax - kLineMin) * kLineSliderSteps)));
    }
    m_lineValue->setText(QString::number(lineHeight, 'f', 1));

    {
        const QSignalBlocker darkBlocker(m_dark);
        m_dark->setChecked(dark);
        const QSignalBlocker soundBlocker(m_sound);
        m_sound->setChecked(settings.navigationSoundEnabled());
    }
    const QRgb background = settings.backgroundColor().rgba();
    // Alpha is compared along with the colour, and a background outside the choices leaves no
    // button selected.
    for (SettingsColourButton *button : m_colours)
        button->setSelected(button->colour().rgba() == background, dark ? QColor(Qt::white) : SettingsStyle::accent);
    // paintEvent fills the panel with the background colour, so the panel itself needs a repaint
    // too.
    update();
}

void SettingsPanel::paintEvent(QPaintEvent *)
{
    if (!m_controller)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_controller->backgroundColor());
    painter.drawRoundedRect(QRectF(rect()), SettingsStyle::kDialogRadius, SettingsStyle::kDialogRadius);
}
