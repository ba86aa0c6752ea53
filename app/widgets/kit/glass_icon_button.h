#pragma once

#include "app/widgets/kit/discovery_glass.h"

#include <QColor>
#include <functional>
#include <optional>

// A round glass button with one icon glyph and a tooltip.
class GlassIconButton : public DiscoveryGlass {
    Q_OBJECT
public:
    GlassIconButton(QString icon, std::function<void()> onPressed, QString tooltip,
        std::optional<QColor> iconColor = std::nullopt, QWidget *parent = nullptr);

    // The icon colour as drawn now: the given one, or after the dark-mode setting.
    QColor iconColor() const;
    // Sets a new glyph (and font families) for the icon.
    void setIcon(QString icon, QStringList families = {});
    void click();

    QSize sizeHint() const override { return {48, 48}; }

    // The glyph as drawn in a layout of the given direction: directional arrows are mirrored right to left.
    static QString glyphFor(const QString &icon, Qt::LayoutDirection direction);
    // The families the glyph is drawn with: an icon font glyph gets the icon face after the given ones.
    static QStringList familiesFor(const QString &icon, const QStringList &families);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString m_icon;
    QStringList m_families;
    std::function<void()> m_onPressed;
    QString m_tooltip;
    std::optional<QColor> m_iconColor;
    qreal m_iconPixelSize = 22;

    friend class DiscoveryScriptToggle;
};
