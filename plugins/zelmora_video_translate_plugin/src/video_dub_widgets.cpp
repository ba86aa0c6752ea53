/*
 * Builds the parts of the dubbing page from the theme and script of its configuration, and hands
 * each one to the caller without keeping it. The larger parts are made from the smaller: a status
 * banner wraps an icon row around a text label, and the error banner is a status banner in the
 * danger colours. Captions and messages pass through t() on the way in, so callers give them
 * unconverted. Script and colours are read at the moment of building, so a change of either needs
 * the widgets built anew.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_widgets.h"

#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/gradient_button.h"
#include "app/widgets/kit/material_icon.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Only a reference is kept, so the configuration has to outlive this object.
VideoDubWidgets::VideoDubWidgets(const VideoDubConfig &config)
    : m_config(config)
{
}

QString VideoDubWidgets::t(const QString &value) const
{
    return m_config.localize(value);
}

QLabel *VideoDubWidgets::text(
    const QString &value, const QString &objectName, bool title, std::optional<QColor> color) const
{
    auto *label = new QLabel(t(value));
    // Never rich text: a server's stage line or translation is shown as written, markup and all.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    QFont font = label->font();
    // The theme's families for the role come first and the label's own stay behind them, so a
    // character missing from the theme face can still be drawn by a fallback.
    font.setFamilies(AppFonts::familiesFor(title ? m_config.theme.titleFontFamily : m_config.theme.bodyFontFamily)
        + font.families());
    font.setWeight(title ? QFont::Bold : QFont::Medium);
    // Body text keeps the label's default size; only titles get a fixed one.
    if (title)
        font.setPixelSize(16);
    label->setFont(font);
    QPalette palette = label->palette();
    // A colour given by the caller wins over the theme's title or body colour.
    palette.setColor(
        QPalette::WindowText, color.value_or(title ? m_config.theme.titleColor : m_config.theme.bodyColor));
    label->setPalette(palette);
    const bool zaze = m_config.isUsingZazeScript();
    label->setLayoutDirection(zaze ? Qt::RightToLeft : Qt::LeftToRight);
    label->setAlignment((zaze ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return label;
}

QLabel *VideoDubWidgets::figure(const QString &value, const QString &objectName, QColor color) const
{
    // The value does not go through t() and the label keeps its default font, unlike in text().
    auto *label = new QLabel(value);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QWidget *VideoDubWidgets::panel(QWidget *child, const QString &objectName) const
{
    AppPanelOptions options;
    options.color = m_config.theme.surfaceSoft;
    options.border = qMakePair(QColor(255, 255, 255, 230), 1.0);
    options.shadows = m_config.theme.softShadow;
    auto *box = new AppPanel(child, options);
    box->setObjectName(objectName);
    return box;
}

QWidget *VideoDubWidgets::heroCard() const
{
    // The pieces are created without a parent; the layout installed on this widget adopts them as
    // they are added.
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // White at alpha 41 of 255, about 16 percent, leaves a faint square behind the icon on the
    // dark gradient.
    auto *badge = new AppPanel(new MaterialIcon(MaterialIcons::movie, 30, Qt::white),
        AppPanelOptions {QMargins(11, 11, 11, 11), 16, QColor(255, 255, 255, 41), {}, {}, QList<BoxShadow> {}});
    badge->setObjectName(u"video-dub-hero-icon"_s);
    row->addWidget(badge, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    // White is passed explicitly because the theme's title and body colours are dark and would be
    // hard to read on this gradient.
    column->addWidget(text(VideoDubTexts::screenTitle, u"video-dub-hero-title"_s, true, QColor(Qt::white)));
    column->addWidget(text(VideoDubTexts::heroLine, u"video-dub-hero-line"_s, false, QColor(255, 255, 255, 210)));
    // The stretch gives the texts the width the icon leaves, so long lines have room before they
    // wrap.
    row->addLayout(column, 1);
    AppPanelOptions options;
    options.gradient = m_config.theme.darkGradient;
    options.shadows = m_config.theme.strongShadow;
    auto *box = new AppPanel(inner, options);
    box->setObjectName(u"video-dub-hero"_s);
    return box;
}

QWidget *VideoDubWidgets::iconRow(char16_t icon, QColor color, QWidget *beside) const
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Aligned to the top so that the icon stays beside the first line when the text wraps onto
    // several.
    row->addWidget(new MaterialIcon(icon, 20, color), 0, Qt::AlignTop);
    row->addWidget(beside, 1);
    return holder;
}

QWidget *VideoDubWidgets::statusBanner(QColor background, QColor border, QColor foreground, char16_t icon,
    const QString &message, const QString &objectName, const QString &messageName) const
{
    AppPanelOptions options;
    options.color = background;
    options.border = qMakePair(border, 1.0);
    options.radius = 16;
    options.padding = QMargins(14, 12, 14, 12);
    // An explicitly empty list is set here, where panel() passes the theme's soft shadow.
    options.shadows = QList<BoxShadow> {};
    // One colour serves both the icon and the message, and text() converts the message and shows
    // it as plain text.
    auto *box = new AppPanel(iconRow(icon, foreground, text(message, messageName, false, foreground)), options);
    box->setObjectName(objectName);
    return box;
}

QWidget *VideoDubWidgets::errorBanner(const QString &message) const
{
    const VideoDubThemeConfig &theme = m_config.theme;
    return statusBanner(theme.dangerBackground, theme.dangerBorder, theme.dangerColor, MaterialIcons::errorOutline,
        message, u"video-dub-error"_s, u"video-dub-error-message"_s);
}

// An empty onTap is how a caller asks for the disabled look: there is no separate flag. The face
// is built first, and its colours are set at the end, once it is known whether there is an action.
QWidget *VideoDubWidgets::primaryButton(
    char16_t icon, const QString &label, const QString &objectName, std::function<void()> onTap) const
{
    auto *face = new QWidget;
    auto *row = new QHBoxLayout(face);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // This stretch and the equal one after the caption keep icon and caption centred in a wide
    // button.
    row->addStretch(1);
    auto *glyph = new MaterialIcon(icon, 22, Qt::white);
    row->addWidget(glyph);
    auto *caption = new QLabel(t(label));
    caption->setTextFormat(Qt::PlainText);
    // The caption gets its own name derived from the button's, so both can be found separately.
    caption->setObjectName(objectName + u"-label"_s);
    QFont font = caption->font();
    font.setBold(true);
    caption->setFont(font);
    row->addWidget(caption);
    row->addStretch(1);
    // Has to be read before onTap is moved into the button, because a moved-from std::function is
    // left in an unspecified state and could no longer tell whether there was an action.
    const bool active = static_cast<bool>(onTap);
    auto *button = new GradientButton(std::move(onTap), face);
    if (active)
        button->setGradient(m_config.theme.brandGradient);
    // White on the brand gradient in every look; muted on the grey of a disabled button.
    const QColor foreground = active ? QColor(Qt::white) : m_config.theme.mutedColor;
    glyph->setColor(foreground);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, foreground);
    caption->setPalette(palette);
    button->setObjectName(objectName);
    return button;
}

QPushButton *VideoDubWidgets::iconButton(
    char16_t icon, QColor color, const QString &label, const QString &objectName, bool flat) const
{
    // The colour parameter tints only the glyph; the caption takes the theme's brand colour from
    // the style sheet below.
    auto *button = new QPushButton(materialIconImage(icon, 20, color), t(label));
    button->setObjectName(objectName);
    button->setFlat(flat);
    button->setCursor(Qt::PointingHandCursor);
    // Outlined in the brand colour, or a bare text button; greyed when disabled.
    const QString brand = m_config.theme.brand.name();
    const QString muted = m_config.theme.mutedColor.name();
    // Both styles use %1 for the brand colour and %2 for the muted one. arg() replaces each
    // occurrence of a marker, so %1 can serve border and text at once in the outlined style.
    button->setStyleSheet(flat ? u"QPushButton { background: transparent; border: none; color: %1; font-weight: 600;"
                                 " padding: 8px 6px; text-align: left; }"
                                 " QPushButton:disabled { color: %2; }"_s.arg(brand, muted)
                               : u"QPushButton { background: rgba(255, 255, 255, 150); border: 1.5px solid %1;"
                                 " border-radius: 14px; color: %1; font-weight: 600; padding: 10px 14px; }"
                                 " QPushButton:disabled { border-color: %2; color: %2; }"_s.arg(brand, muted));
    return button;
}
