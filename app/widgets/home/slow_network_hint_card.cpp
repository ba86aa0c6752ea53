/*
 * Builds a warning card from a snapshot of the network state: a headline, an optional error text
 * and a wrapping row of controls. The state is read only during construction, where it decides
 * which controls exist, what they say and whether they are enabled. Clicks run copies of the given
 * actions, and the card does not change its own look in response.
 */
#include "app/widgets/home/slow_network_hint_card.h"

#include "app/services/home/home_discovery_texts.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/widgets/home/discovery_parts.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// `%1` is the normal colour and `%2` the disabled one; both are used more than once, and `arg`
// replaces every occurrence.
const QString kButtonStyle = u"QPushButton { color: %1; background: transparent; border: 1px solid %1;"
                             " border-radius: 12px; padding: 6px 12px; font-weight: 600; }"
                             " QPushButton:disabled { color: %2; border-color: %2; }"_s;

} // namespace

SlowNetworkHintCard::SlowNetworkHintCard(State state, Actions actions, bool dark, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"home-slow-network-card"_s);
    setAttribute(Qt::WA_StyledBackground);
    const QColor orange = dark ? QColor(0xFF, 0xB7, 0x4D) : QColor(0xB2, 0x5E, 0x00);
    // The selector names this card's object, so the background and border do not spread to the
    // child widgets. It must match the object name set above.
    setStyleSheet(u"#home-slow-network-card { background: %1; border: 1px solid %2; border-radius: 16px; }"_s.arg(
        DiscoveryParts::withAlpha(orange, dark ? 0.16 : 0.12).name(QColor::HexArgb),
        DiscoveryParts::withAlpha(orange, 0.5).name(QColor::HexArgb)));
    const DiscoveryColors colors(dark);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    column->addWidget(DiscoveryParts::label(this, HomeDiscoveryTexts::slowNetwork, colors.text(), 1.0, true));
    // An absent message and an empty one are treated alike: neither adds a line to the column.
    if (state.displayErrorMessage && !state.displayErrorMessage->isEmpty())
        column->addWidget(DiscoveryParts::label(this, *state.displayErrorMessage, Qt::gray, 0.85));

    auto *controls = new QWidget(this);
    auto *flow = new FlowLayout(8, controls);
    const QString style = kButtonStyle.arg(orange.name(), DiscoveryParts::withAlpha(orange, 0.5).name(QColor::HexArgb));

    auto *reload = new QPushButton(controls);
    reload->setObjectName(u"home-hint-reload"_s);
    ScriptTexts::setText(reload, HomeDiscoveryTexts::reload);
    reload->setStyleSheet(style);
    // The action is copied into the handler, because `actions` is gone once the constructor
    // returns. An empty action makes the click do nothing.
    connect(reload, &QPushButton::clicked, this, [run = actions.reload] {
        if (run)
            run();
    });
    flow->addWidget(reload);

    if (state.chinaDefaultOffline) {
        auto *chip = DiscoveryParts::label(controls, HomeDiscoveryTexts::chinaChip, Qt::white, 0.85, true);
        chip->setObjectName(u"home-hint-china-chip"_s);
        chip->setWordWrap(false);
        chip->setAutoFillBackground(false);
        chip->setStyleSheet(u"background: #2E7D32; border-radius: 10px; padding: 4px 10px;"_s);
        flow->addWidget(chip);
    }

    const bool report = state.reportMode;
    // Only the flag belonging to the chosen mode counts. With `reportMode` false and `reporting`
    // true, the button still offers the offline bundle and stays enabled unless that bundle is
    // being prepared.
    const bool busy = report ? state.reporting : state.preparingOfflineBundle;
    auto *action = new QPushButton(controls);
    action->setObjectName(report ? u"home-hint-report"_s : u"home-hint-offline"_s);
    action->setStyleSheet(style);
    // Disabled while its work runs, so a second click cannot start the same action again from this
    // card.
    action->setEnabled(!busy);
    if (report)
        ScriptTexts::setText(action, busy ? HomeDiscoveryTexts::reporting : HomeDiscoveryTexts::report);
    else
        ScriptTexts::setText(action, busy ? HomeDiscoveryTexts::preparing : HomeDiscoveryTexts::offlineBundle);
    connect(action, &QPushButton::clicked, this, [run = report ? actions.report : actions.prepareOfflineBundle] {
        if (run)
            run();
    });
    if (busy) {
        // Ring and button share one widget so that the flow layout wraps them together; added
        // separately, they could land on different lines. The inner layout takes the button over
        // from `controls`.
        auto *pair = new QWidget(controls);
        auto *pairLayout = new QHBoxLayout(pair);
        pairLayout->setContentsMargins(0, 0, 0, 0);
        pairLayout->setSpacing(6);
        auto *ring = new BusyRing(orange, 2, pair);
        ring->setFixedSize(16, 16);
        pairLayout->addWidget(ring);
        pairLayout->addWidget(action);
        flow->addWidget(pair);
    } else {
        flow->addWidget(action);
    }
    column->addWidget(controls);
}
