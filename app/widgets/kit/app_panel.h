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

// A padded rounded box around one child: gradient or colour (white at 78 % by default), a light border and a
// soft shadow unless others are given.
class AppPanel : public QWidget {
public:
    using Options = AppPanelOptions;

    explicit AppPanel(QWidget *child, Options options = {}, QWidget *parent = nullptr);
    const Options &options() const { return m_options; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Options m_options;
};

// A pill with an icon, a gap of 8 and a bold 12 label, as wide as its content.
class AppInfoChip : public QWidget {
public:
    AppInfoChip(QString label, QString icon, QColor color = QColor::fromRgba(0xFF23382E), QWidget *parent = nullptr);

    QString shownLabel() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_icon;
    QColor m_color;
};

// A 72 by 72 rounded square filled with a warm gradient, with a white icon in the middle; its shadow falls
// around it, outside the widget.
class AppIconBadge : public QWidget {
public:
    AppIconBadge(
        QString icon, std::optional<RelativeLinearGradient> gradient = std::nullopt, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {72, 72}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    std::optional<RelativeLinearGradient> m_gradient;
};
