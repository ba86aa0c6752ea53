#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

// One glyph of the Material Icons font, centred in a square as wide as the icon's size.
class MaterialIcon : public QWidget {
public:
    MaterialIcon(char16_t icon, qreal size, QColor color, QWidget *parent = nullptr);

    char16_t icon() const { return m_icon; }
    const QColor &color() const { return m_color; }
    qreal iconSize() const { return m_size; }
    void setColor(const QColor &color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_icon;
    qreal m_size;
    QColor m_color;
};

// The glyph as an icon for Qt's own buttons and list rows.
QIcon materialIconImage(char16_t icon, qreal size, QColor color);
