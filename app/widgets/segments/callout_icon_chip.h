#pragma once

#include <QColor>
#include <QWidget>

// The 34 by 34 rounded chip that holds a callout's icon, drawn in the accent at 85 % opacity in dark mode and
// 65 % in light mode.
class CalloutIconChip : public QWidget {
public:
    static constexpr int kSide = 34;

    CalloutIconChip(QColor accent, char16_t icon, bool dark, QWidget *parent = nullptr);

    char16_t icon() const { return m_icon; }
    QColor iconColor() const;
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
    char16_t m_icon;
    bool m_dark;
};
