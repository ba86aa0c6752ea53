#pragma once

#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class MaterialIcon;
class ZazeText;

// One reading format of the settings dialog: an icon above its label in a rounded box, in the accent colour while
// selected. A tap runs the action whatever the selection; the panel decides what it means. A change of selection
// fades the box over 180 ms (at once when motion is reduced).
class ReadingModeTile : public QWidget {
    Q_OBJECT

public:
    ReadingModeTile(char16_t icon, const QString &label, std::function<void()> onTap, QWidget *parent = nullptr);

    static constexpr int kChangeMs = 180;

    void setState(bool selected, bool dark);
    bool isSelected() const { return m_selected; }
    // How selected the box is drawn now: 0 to 1, moving during a change.
    qreal shownSelection() const;
    QVariantAnimation &changeAnimation() { return m_change; }
    void click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor accent() const;
    QColor base() const;

    MaterialIcon *m_icon;
    ZazeText *m_label;
    std::function<void()> m_onTap;
    bool m_selected = false;
    bool m_dark = false;
    bool m_placed = false;
    QVariantAnimation m_change;
};
