#pragma once

#include <QAbstractButton>
#include <QColor>

// One background choice of the settings dialog: a 40 by 40 circle of the colour with a margin of 4, ringed in the
// accent colour with a check mark when it is the current background, in grey otherwise.
class SettingsColourButton : public QAbstractButton {
    Q_OBJECT

public:
    SettingsColourButton(QColor colour, QString label, QWidget *parent = nullptr);

    const QColor &colour() const { return m_colour; }
    const QString &label() const { return m_label; }
    bool isSelected() const { return m_selected; }
    QColor checkColour() const { return m_checkColour; }
    void setSelected(bool selected, QColor checkColour);

    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    QString m_label;
    bool m_selected = false;
    QColor m_checkColour;
};
