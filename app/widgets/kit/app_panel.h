#pragma once

#include "app/theme/box_shadow.h"
#include "app/theme/relative_linear_gradient.h"

#include <QMargins>
#include <QWidget>
#include <optional>

// How a panel looks.
struct AppPanelOptions {
    QMargins padding {20, 20, 20, 20};
    qreal radius = 24;
    std::optional<QColor> color;
    std::optional<RelativeLinearGradient> gradient;
    std::optional<QPair<QColor, qreal>> border; // colour and width
    std::optional<QList<BoxShadow>> shadows;
};

// A padded rounded box around one child: gradient or colour, border and shadows as given, or by default the
// panel look of the page: white at 78 % with a light border and a soft shadow, or the dark glass on a dark page.
class AppPanel : public QWidget {
public:
    using Options = AppPanelOptions;

    explicit AppPanel(QWidget *child, Options options = {}, QWidget *parent = nullptr);
    const Options &options() const { return m_options; }

    // What is drawn now: the given values, or the defaults of the page's look.
    QColor fillColor() const;
    QPair<QColor, qreal> border() const;
    QList<BoxShadow> shadows() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Options m_options;
};

// A pill with an icon, a gap of 8 and a bold 12 label, as wide as its content; without a colour it takes the
// page's text colour.
class AppInfoChip : public QWidget {
public:
    AppInfoChip(QString label, QString icon, std::optional<QColor> color = std::nullopt, QWidget *parent = nullptr);

    QString shownLabel() const;
    const QString &label() const { return m_label; }
    void setLabel(QString label);
    QColor color() const;
    QSize sizeHint() const override;
    // The font families the icon glyph is drawn in (the sans font by default).
    void setIconFamilies(QStringList families) { m_iconFamilies = std::move(families); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_icon;
    std::optional<QColor> m_color;
    QStringList m_iconFamilies;
};

// A 72 by 72 rounded square filled with a warm gradient, with a white icon in the middle; its shadow falls
// around it, outside the widget.
class AppIconBadge : public QWidget {
public:
    AppIconBadge(
        QString icon, std::optional<RelativeLinearGradient> gradient = std::nullopt, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {72, 72}; }
    // The font families the icon glyph is drawn in (the sans font by default).
    void setIconFamilies(QStringList families) { m_iconFamilies = std::move(families); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    std::optional<RelativeLinearGradient> m_gradient;
    QStringList m_iconFamilies;
};
