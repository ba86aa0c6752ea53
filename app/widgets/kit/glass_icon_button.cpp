#include "app/widgets/kit/glass_icon_button.h"

#include "app/theme/app_fonts.h"
#include "app/theme/discovery_colors.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

GlassIconButton::GlassIconButton(
    QString icon, std::function<void()> onPressed, QString tooltip, std::optional<QColor> iconColor, QWidget *parent)
    : DiscoveryGlass(nullptr, {.padding = {}, .radius = 24, .blur = true, .tint = std::nullopt}, parent)
    , m_icon(std::move(icon))
    , m_families(AppFonts::familiesFor(AppFonts::sans))
    , m_onPressed(std::move(onPressed))
    , m_tooltip(std::move(tooltip))
    , m_iconColor(iconColor)
{
    setFixedSize(48, 48);
    setCursor(Qt::PointingHandCursor);
}

QColor GlassIconButton::iconColor() const
{
    if (m_iconColor)
        return *m_iconColor;
    return DiscoveryColors::of(this).text();
}

void GlassIconButton::setIcon(QString icon, QStringList families)
{
    m_icon = std::move(icon);
    if (!families.isEmpty())
        m_families = std::move(families);
    update();
}

void GlassIconButton::click()
{
    if (m_onPressed)
        m_onPressed();
}

bool GlassIconButton::event(QEvent *event)
{
    // The tooltip is read when it is shown, so it follows the script setting.
    if (event->type() == QEvent::ToolTip)
        setToolTip(ZazeTextTransformer::transform(this, m_tooltip));
    return DiscoveryGlass::event(event);
}

void GlassIconButton::paintEvent(QPaintEvent *event)
{
    DiscoveryGlass::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = this->font();
    font.setFamilies(familiesFor(m_icon, m_families));
    font.setPixelSize(int(m_iconPixelSize));
    painter.setFont(font);
    painter.setPen(iconColor());
    QTextOption option(Qt::AlignCenter);
    option.setTextDirection(Qt::LeftToRight);
    painter.drawText(QRectF(rect()), glyphFor(m_icon, layoutDirection()), option);
}

QStringList GlassIconButton::familiesFor(const QString &icon, const QStringList &families)
{
    // An icon font glyph (private use area) is found in the icon face right after the given ones; left to the
    // system's fallback it costs a search through every installed font the first time each size is drawn.
    const bool iconGlyph = icon.size() == 1 && icon.front().unicode() >= 0xE000 && icon.front().unicode() <= 0xF8FF;
    const QStringList iconFaces = AppFonts::familiesFor(AppFonts::icons);
    if (!iconGlyph || families.contains(iconFaces.first()))
        return families;
    return families + iconFaces;
}

QString GlassIconButton::glyphFor(const QString &icon, Qt::LayoutDirection direction)
{
    // Arrows and chevrons point the way the reader reads: back is to the right in right-to-left layouts.
    if (direction != Qt::RightToLeft || icon.size() != 1)
        return icon;
    switch (icon.front().unicode()) {
    case u'←':
        return QStringLiteral("→");
    case u'→':
        return QStringLiteral("←");
    case u'‹':
        return QStringLiteral("›");
    case u'›':
        return QStringLiteral("‹");
    default:
        return icon;
    }
}

void GlassIconButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}
