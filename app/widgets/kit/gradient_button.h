#pragma once

#include "app/theme/relative_linear_gradient.h"

#include <QWidget>
#include <functional>
#include <optional>

// A full-width rounded button filled with a gradient; without a press action it is greyed (dimmed on a dark page)
// and ignores taps.
class GradientButton : public QWidget {
    Q_OBJECT
public:
    GradientButton(std::function<void()> onPressed, QWidget *child, qreal height = 56, QWidget *parent = nullptr);

    void setOnPressed(std::function<void()> onPressed);
    void setGradient(std::optional<RelativeLinearGradient> gradient);
    bool isActive() const { return static_cast<bool>(m_onPressed); }
    // The fill as drawn now.
    RelativeLinearGradient currentGradient() const;
    // The text colour children are drawn in.
    QColor foreground() const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void applyForeground();
    void applyShadow();

    std::function<void()> m_onPressed;
    std::optional<RelativeLinearGradient> m_gradient;
    QWidget *m_child;
    qreal m_height;
    bool m_pressed = false;
};
