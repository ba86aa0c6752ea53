#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

// One item of the root navigation bar: an icon above a one-line label, in the selected or the plain colour, that
// bounces (1 → 0.94 → 1.06 → 1) over 260 ms when it becomes the selected one; under reduced motion it never does.
class HomeRootNavItem : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kBounceMs = 260;

    HomeRootNavItem(char16_t icon, QString label, QWidget *parent = nullptr);

    // Called by the bar on every update; a change to selected starts the bounce, reduced motion resets it.
    void update(bool selected, bool reduceMotion);
    bool isSelected() const { return m_selected; }
    const QString &label() const { return m_label; }
    // The content's scale now (1 at rest).
    qreal scale() const;
    bool isBouncing() const { return m_bounce.state() == QAbstractAnimation::Running; }
    // The bounce's scale at a point of its run (0 to 1).
    static qreal scaleAt(qreal progress);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void refreshTexts();

    char16_t m_icon;
    QString m_label;
    bool m_selected = false;
    bool m_placed = false;
    QVariantAnimation m_bounce;
};
