#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

// One row of the profile's menu: a tinted square with the icon, a title, a grey subtitle and a chevron; the
// whole row is pressable.
class ProfileMenuRow : public QWidget {
    Q_OBJECT
public:
    ProfileMenuRow(char16_t icon, const QString &title, const QString &subtitle, QColor iconColor,
        std::function<void()> onPressed, QWidget *parent = nullptr);

    void press();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onPressed;
};
