#pragma once

#include "plugins/zelmora_video_translate_plugin/src/video_dub_config.h"

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QWidget;

// The dubbing page's look over its configuration: texts in the reader's script (plain text, right to left under
// Zaze), the hero banner on the dark gradient, panels, status banners, the gradient primary button and buttons with
// icons. The page composes these; it keeps none of them.
class VideoDubWidgets {
public:
    explicit VideoDubWidgets(const VideoDubConfig &config);

    // The text in the reader's script.
    QString t(const QString &text) const;
    // A label of the text in the script, shown as plain text (server texts carry no markup of their own).
    QLabel *text(const QString &value, const QString &objectName = {}, bool title = false,
        std::optional<QColor> color = std::nullopt) const;
    // A label of digits and times, never transformed.
    QLabel *figure(const QString &value, const QString &objectName, QColor color) const;
    QWidget *panel(QWidget *child, const QString &objectName) const;
    QWidget *heroCard() const;
    // A rounded box of the colours with the icon and the message in the foreground colour.
    QWidget *statusBanner(QColor background, QColor border, QColor foreground, char16_t icon, const QString &message,
        const QString &objectName, const QString &messageName) const;
    QWidget *errorBanner(const QString &message) const;
    // Full width on the brand gradient with a white icon and bold label; greyed, with muted ones, without an action.
    QWidget *primaryButton(
        char16_t icon, const QString &label, const QString &objectName, std::function<void()> onTap) const;
    // A Qt button with the glyph before its label; flat for a text button.
    QPushButton *iconButton(
        char16_t icon, QColor color, const QString &label, const QString &objectName, bool flat = false) const;
    // The glyph beside the text, for the rows of a panel.
    QWidget *iconRow(char16_t icon, QColor color, QWidget *beside) const;

private:
    const VideoDubConfig &m_config;
};
