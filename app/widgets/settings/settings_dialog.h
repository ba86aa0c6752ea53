#pragma once

#include "app/widgets/settings/settings_panel.h"

#include <QWidget>

class QScrollArea;
class SettingsController;

// The settings dialog: a modal layer over the whole window that dims it and holds the settings panel in the
// middle, scrolling when it does not fit. A click outside the panel, Escape or the panel's close button closes it;
// it deletes itself when closed.
class SettingsDialog : public QWidget {
    Q_OBJECT

public:
    // Opens the dialog over `parent`'s window. The reading-format choice is offered only with a callback.
    static SettingsDialog *show(QWidget *parent, SettingsController &controller, bool isPageTurnMode = false,
        SettingsPanel::OnPageTurnModeChanged onPageTurnModeChanged = nullptr);

    SettingsPanel *panel() const { return m_panel; }
    // The panel's frame, in the dialog's coordinates.
    QRect panelGeometry() const;

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    SettingsDialog(QWidget *window, SettingsController &controller, bool isPageTurnMode,
        SettingsPanel::OnPageTurnModeChanged onPageTurnModeChanged);
    void place();
    void dismiss();

    QScrollArea *m_scroll;
    SettingsPanel *m_panel;
    bool m_dismissed = false;
};
