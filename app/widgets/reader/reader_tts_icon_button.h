#pragma once

#include <QColor>
#include <QToolButton>
#include <functional>

// A flat round button showing one icon glyph, as the read-aloud dock and voice picker use.
class ReaderTtsIconButton : public QToolButton {
public:
    ReaderTtsIconButton(char16_t icon, qreal size, QColor colour, const QString &tooltip, std::function<void()> onTap,
        QWidget *parent = nullptr);

    char16_t icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_icon;
    qreal m_size;
    QColor m_colour;
};
