/*
 * Builds one shelf as a vertical column: the constructor puts the heading in first, and each later
 * call to `showPlaceholder` or `addBody` appends a widget below it. Nothing already in the column
 * is removed, so a second call stacks another body.
 */
#include "app/widgets/home/discovery_shelf_section.h"

#include "app/theme/discovery_colors.h"
#include "app/widgets/home/discovery_parts.h"
#include "app/widgets/home/discovery_section_header.h"
#include "app/widgets/kit/discovery_glass.h"

#include <QLabel>
#include <QVBoxLayout>

DiscoveryShelfSection::DiscoveryShelfSection(Heading heading, bool dark, QWidget *parent)
    : QWidget(parent)
    , m_dark(dark)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(
        new DiscoverySectionHeader(heading.title, heading.icon, heading.accent, std::move(heading.onAll), dark, this));
}

void DiscoveryShelfSection::showPlaceholder(const QString &text)
{
    auto *panel = new DiscoveryGlass(
        nullptr, DiscoveryGlassOptions {.padding = {16, 14, 16, 14}, .radius = 18, .blur = false}, this);
    panel->setChild(DiscoveryParts::label(panel, text, DiscoveryColors(m_dark).secondaryText()));
    addBody(panel);
}

void DiscoveryShelfSection::addBody(QWidget *body)
{
    body->setParent(this);
    // The cast relies on the constructor having installed a `QVBoxLayout`; another layout type
    // there would make it invalid.
    static_cast<QVBoxLayout *>(layout())->addWidget(body);
}
