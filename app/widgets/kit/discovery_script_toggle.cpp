#include "app/widgets/kit/discovery_script_toggle.h"

#include "app/controllers/settings_controller.h"
#include "app/theme/app_fonts.h"
#include "app/theme/discovery_colors.h"

#include <QEvent>

using namespace Qt::StringLiterals;

DiscoveryScriptToggle::DiscoveryScriptToggle(QWidget *parent)
    : GlassIconButton(u"ق"_s, nullptr, kToZaze, std::nullopt, parent)
{
    m_onPressed = [this]() { toggle(); };
    m_iconPixelSize = 23;
    attach();
}

bool DiscoveryScriptToggle::event(QEvent *event)
{
    // The settings are found on an ancestor, which the button (or a box it sits in) may get only after it was made.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish || event->type() == QEvent::Show)
        attach();
    return GlassIconButton::event(event);
}

void DiscoveryScriptToggle::attach()
{
    DisplaySettings *found = DisplaySettings::find(this);
    if (found != m_settings) {
        disconnect(m_connection);
        m_settings = found;
        if (found != nullptr)
            m_connection = connect(found, &DisplaySettings::changed, this, &DiscoveryScriptToggle::rebuild);
    }
    rebuild();
}

void DiscoveryScriptToggle::rebuild()
{
    const bool zaze = m_settings != nullptr && m_settings->useZaze();
    // The letter of the script the button switches to, in a face that has it.
    m_icon = zaze ? u"Қ"_s : u"ق"_s;
    m_families = AppFonts::familiesFor(zaze ? AppFonts::sans : AppFonts::zaze);
    m_tooltip = m_tooltips ? (zaze ? m_tooltips->second : m_tooltips->first) : (zaze ? kToCyrillic : kToZaze);
    m_iconColor = DiscoveryColors::of(this).accent();
    update();
}

void DiscoveryScriptToggle::setTooltips(QString whileCyrillic, QString whileZaze)
{
    m_tooltips.emplace(std::move(whileCyrillic), std::move(whileZaze));
    rebuild();
}

void DiscoveryScriptToggle::toggle()
{
    auto *controller = qobject_cast<SettingsController *>(m_settings.data());
    if (controller == nullptr)
        return;
    m_change.emplace(controller->setUseZazeScript(!controller->useZaze()));
}
