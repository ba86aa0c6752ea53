/*
 * Lays out a section's heading: a round tinted icon, the title, a button for the whole section and
 * an arrow. One callback, kept in `m_onAll`, serves both the title and the button. When it is
 * empty, the button is disabled and the arrow takes the secondary colour; this is settled at
 * construction.
 */
#include "app/widgets/home/discovery_section_header.h"

#include "app/services/home/home_discovery_texts.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/widgets/home/discovery_parts.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

// `onAll` is moved into the member first, so the body must read `m_onAll`; the parameter can no
// longer be relied on.
DiscoverySectionHeader::DiscoverySectionHeader(
    const QString &title, char16_t icon, QColor accent, std::function<void()> onAll, bool dark, QWidget *parent)
    : QWidget(parent)
    , m_onAll(std::move(onAll))
{
    const DiscoveryColors colors(dark);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    auto *badge = new QWidget(this);
    badge->setFixedSize(36, 36);
    badge->setAttribute(Qt::WA_StyledBackground);
    badge->setStyleSheet(
        u"background: %1; border-radius: 18px;"_s.arg(DiscoveryParts::withAlpha(accent, 0.12).name(QColor::HexArgb)));
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    // In the dark theme the icon is mixed 0.45 towards white, so a deep accent still stands out;
    // the badge behind it keeps the plain accent at 0.12.
    badgeLayout->addWidget(
        new MaterialIcon(icon, 20, dark ? DiscoveryParts::towardsWhite(accent, 0.45) : accent, badge), 0,
        Qt::AlignCenter);
    row->addWidget(badge);

    // The title area has the stretch, so the whole free width of the row can be pressed, not just
    // the words.
    auto *titleArea = new Pressable(m_onAll, this);
    auto *titleLayout = new QHBoxLayout(titleArea);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->addWidget(DiscoveryParts::label(titleArea, title, colors.text(), 1.25, true, 1));
    row->addWidget(titleArea, 1);

    auto *all = new QPushButton(this);
    all->setObjectName(u"discovery-section-all"_s);
    all->setFlat(true);
    all->setCursor(Qt::PointingHandCursor);
    ScriptTexts::setText(all, HomeDiscoveryTexts::all);
    // The disabled rule is what greys the button when there is no callback: the secondary colour
    // at half alpha, written as HexArgb to keep that alpha.
    all->setStyleSheet(u"QPushButton { color: %1; border: none; font-weight: 600; padding: 4px 8px; }"
                       " QPushButton:disabled { color: %2; }"_s.arg(colors.accent().name(),
                           DiscoveryParts::withAlpha(colors.secondaryText(), 0.5).name(QColor::HexArgb)));
    all->setEnabled(bool(m_onAll));
    // A disabled button sends no clicks, and the check backs this up, since calling an empty
    // function would throw.
    connect(all, &QPushButton::clicked, this, [this] {
        if (m_onAll)
            m_onAll();
    });
    row->addWidget(all);
    // The arrow is an icon next to the button, not part of it, so its colour has to be chosen
    // separately to match the button's state.
    row->addWidget(
        new MaterialIcon(MaterialIcons::arrowForward, 16, m_onAll ? colors.accent() : colors.secondaryText(), this));
}
