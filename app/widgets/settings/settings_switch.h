#pragma once

#include <QAbstractButton>

// An on-off switch in the settings dialog's accent colour: a rounded track and a round thumb at its end.
class SettingsSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit SettingsSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {52, 32}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
