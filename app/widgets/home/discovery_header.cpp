/*
 * Builds the top of the discovery view as three stacked rows: the brand with its switches, a
 * search bar and a tab bar. The constructor makes them once, in that order, through one method for
 * each row. Search, tabs and page saving reach the owner through the callbacks in `m_actions`,
 * while the sound switch writes to the settings controller directly. The sound icon and the
 * presence of the menu are settled at construction.
 */
#include "app/widgets/home/discovery_header.h"

#include "app/controllers/settings_controller.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/home_discovery_texts.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/widgets/home/discovery_parts.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/discovery_script_toggle.h"
#include "app/widgets/kit/glass_icon_button.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// An empty `std::function` throws when called; through this check a tap on an unset action simply
// does nothing.
void runIfSet(const std::function<void()> &action)
{
    if (action)
        action();
}

} // namespace

// `m_actions` is filled before the rows are built because `brandRow` looks at `saveScreenshot` at
// once to decide on the menu. The search and catalog actions are read only when tapped.
DiscoveryHeader::DiscoveryHeader(Actions actions, SettingsController *settings, bool dark, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setObjectName(u"home-discovery-header"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(brandRow(settings, dark));
    column->addWidget(searchBar(dark));
    column->addWidget(tabs(dark));
}

// The brand word has the only stretch in this row, so the buttons added after it are pushed to the
// far end.
QWidget *DiscoveryHeader::brandRow(SettingsController *settings, bool dark)
{
    const DiscoveryColors colors(dark);
    auto *row = new QWidget(this);
    row->setObjectName(u"home-brand-row"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *badge = new QWidget(row);
    badge->setFixedSize(40, 40);
    badge->setAttribute(Qt::WA_StyledBackground);
    // A radius of 20, half the side of 40, turns the square into a circle.
    badge->setStyleSheet(u"background: %1; border-radius: 20px;"_s.arg(colors.accent().name()));
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new MaterialIcon(MaterialIcons::menuBook, 22, colors.onAccent(), badge), 0, Qt::AlignCenter);
    layout->addWidget(badge);
    // The brand word alone is never converted.
    auto *brand = DiscoveryParts::storedLabel(row, HomeDiscoveryTexts::brand, colors.text(), 1.6, true);
    // The font is taken from the label and only its family is replaced, so the size and weight set
    // by `storedLabel` stay.
    QFont font = brand->font();
    font.setFamily(u"Noto Serif"_s);
    brand->setFont(font);
    brand->setLayoutDirection(Qt::LeftToRight);
    // An explicit minimum replaces the one QLabel derives from its text, so in a narrow window the
    // brand can shrink to 40 and leave room for the buttons.
    brand->setMinimumWidth(40);
    layout->addWidget(brand, 1);

    // Without a settings controller the switch shows the sound as off, and tapping it does
    // nothing.
    const bool soundOn = settings && settings->navigationSoundEnabled();
    // The header does not own the controller; the guarded pointer turns null if the controller is
    // destroyed before a tap.
    QPointer<SettingsController> guarded = settings;
    // The tap asks for the opposite of the value read at construction, so a further toggle relies
    // on the header having been made anew. The text names what a tap will do, not the present
    // state: with the sound on it is `soundOff`.
    auto *sound = new GlassIconButton(
        QString(soundOn ? MaterialIcons::volumeUp : MaterialIcons::volumeOff),
        [guarded, soundOn] {
            if (guarded)
                GlobalErrorHandler::startGuarded(guarded->setNavigationSoundEnabled(!soundOn));
        },
        ZazeTextTransformer::transform(this, soundOn ? HomeDiscoveryTexts::soundOff : HomeDiscoveryTexts::soundOn),
        std::nullopt, row);
    sound->setObjectName(u"home-sound-switch"_s);
    layout->addWidget(sound);
    auto *toggle = new DiscoveryScriptToggle(row);
    toggle->setObjectName(u"home-discovery-script-toggle"_s);
    layout->addWidget(toggle);

    if (m_actions.saveScreenshot) {
        auto *menu = new QMenu(row);
        menu->setObjectName(u"home-more-menu-items"_s);
        QAction *save = menu->addAction(ZazeTextTransformer::transform(this, HomeDiscoveryTexts::savePage));
        save->setData(u"share"_s);
        save->setObjectName(u"home-save-page"_s);
        connect(save, &QAction::triggered, this, [this] { runIfSet(m_actions.saveScreenshot); });
        // The callback needs the button it belongs to, which does not exist until its constructor
        // returns. Both share this holder, which is filled right afterwards; the QPointer inside
        // turns null when the button goes.
        auto button = std::make_shared<QPointer<QWidget>>();
        auto *more = new GlassIconButton(
            QString(MaterialIcons::moreVert),
            [menu, button] {
                // The menu opens with its corner at the button's lower left: for a button 40 high,
                // the point (0, 40) mapped to the screen. `popup` returns at once and does not
                // wait for a choice.
                if (*button)
                    menu->popup((*button)->mapToGlobal(QPoint(0, (*button)->height())));
            },
            ZazeTextTransformer::transform(this, HomeDiscoveryTexts::more), std::nullopt, row);
        *button = more;
        more->setObjectName(u"home-more-menu"_s);
        layout->addWidget(more);
    }
    return row;
}

// Only looks like an input field: the whole bar is one pressable area with a hint label, and
// typing happens wherever `openSearch` leads.
QWidget *DiscoveryHeader::searchBar(bool dark)
{
    const DiscoveryColors colors(dark);
    auto *bar = new DiscoveryGlass(nullptr, DiscoveryGlassOptions {.padding = {16, 12, 16, 12}, .radius = 20}, this);
    bar->setObjectName(u"home-search"_s);
    auto *body = new Pressable([this] { runIfSet(m_actions.openSearch); });
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new MaterialIcon(MaterialIcons::search, 20, colors.secondaryText(), body));
    row->addWidget(
        DiscoveryParts::label(body, HomeDiscoveryTexts::searchHint, colors.secondaryText(), 1.0, false, 1), 1);
    bar->setChild(body);
    return bar;
}

QWidget *DiscoveryHeader::tabs(bool dark)
{
    const DiscoveryColors colors(dark);
    auto *bar = new DiscoveryGlass(nullptr, DiscoveryGlassOptions {.padding = {5, 5, 5, 5}, .radius = 20}, this);
    bar->setObjectName(u"home-tabs-bar"_s);
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // An empty action is what marks a segment as the current one. Giving the first segment an
    // action would therefore also take away its highlight.
    const struct {
        QString label;
        QString name;
        std::function<void()> action;
    } segments[] = {{HomeDiscoveryTexts::tabMain, u"home-tab-main"_s, {}},
        {HomeDiscoveryTexts::tabCatalog, u"home-tab-catalog"_s, [this] { runIfSet(m_actions.openCatalog); }},
        {HomeDiscoveryTexts::tabMyBooks, u"home-tab-my-books"_s, [this] { runIfSet(m_actions.openMyBooks); }}};
    for (const auto &segment : segments) {
        auto *button = new QPushButton(body);
        button->setObjectName(segment.name);
        ScriptTexts::setText(button, segment.label);
        const bool current = !segment.action;
        button->setStyleSheet(
            u"QPushButton { background: %1; color: %2; border: none; border-radius: 16px;"
            " padding: 9px 6px; font-weight: 600; }"_s.arg(current ? colors.accent().name() : u"transparent"_s,
                current ? colors.onAccent().name() : colors.text().name()));
        // Expanding buttons with the same stretch share the width of the bar evenly.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (segment.action) {
            button->setCursor(Qt::PointingHandCursor);
            // The connection keeps its own copy of the action, so it outlives the local array.
            connect(button, &QPushButton::clicked, this, segment.action);
        }
        row->addWidget(button, 1);
    }
    bar->setChild(body);
    return bar;
}
