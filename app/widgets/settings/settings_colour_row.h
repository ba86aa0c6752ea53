#pragma once

#include <QList>
#include <QWidget>

class SettingsColourButton;

// The background buttons in rows that wrap, 12 apart both ways, starting at the reading direction's start.
class SettingsColourRow : public QWidget {
    Q_OBJECT

public:
    explicit SettingsColourRow(QWidget *parent = nullptr);

    void add(SettingsColourButton *button);
    const QList<SettingsColourButton *> &buttons() const { return m_buttons; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Lays the buttons out for a width; the height used.
    int place(int width, bool move) const;

    QList<SettingsColourButton *> m_buttons;
};
