#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QToolButton;
class ReadingModeTile;
class SettingsColourButton;
class SettingsController;
class SettingsSlider;
class SettingsSwitch;
class ZazeText;

// The content of the settings dialog: reading format (only with a callback), font size, line spacing, dark mode,
// navigation sound and background colour. Every control applies its change at once through the controller, and
// the panel shows the controller's values again after each change, on its background colour with white texts
// while dark. Placing a control never calls the controller; only the user's own movement does.
class SettingsPanel : public QWidget {
    Q_OBJECT

public:
    using OnPageTurnModeChanged = std::function<void(bool pageTurn)>;

    static constexpr int kFontSliderSteps = 2400; // 12 to 36 in hundredths: no visible steps
    static constexpr int kLineSliderSteps = 15;

    SettingsPanel(SettingsController &controller, bool isPageTurnMode, OnPageTurnModeChanged onPageTurnModeChanged,
        QWidget *parent = nullptr);

    bool isPageTurnMode() const { return m_pageTurnMode; }
    // Reads the controller again.
    void refresh();

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ZazeText *addText(const QString &text, double size, int weight = 400);
    QWidget *buildFormatBlock();
    QWidget *buildSliderRow(SettingsSlider *slider, ZazeText *value);
    QWidget *buildSwitchRow(const QString &label, SettingsSwitch *toggle);
    void choosePageTurnMode(bool pageTurn);

    QPointer<SettingsController> m_controller;
    bool m_pageTurnMode;
    OnPageTurnModeChanged m_onPageTurnModeChanged;
    struct StyledText {
        ZazeText *text;
        double size;
        int weight;
    };
    // Every text with its size and weight, recoloured on each refresh.
    QList<StyledText> m_texts;
    QToolButton *m_close = nullptr;
    QWidget *m_divider = nullptr;
    ReadingModeTile *m_scrollTile = nullptr;
    ReadingModeTile *m_pageTile = nullptr;
    SettingsSlider *m_fontSlider = nullptr;
    ZazeText *m_fontValue = nullptr;
    SettingsSlider *m_lineSlider = nullptr;
    ZazeText *m_lineValue = nullptr;
    SettingsSwitch *m_dark = nullptr;
    SettingsSwitch *m_sound = nullptr;
    QList<SettingsColourButton *> m_colours;
};
