/*
 * Draws the song filters as three column widgets and refills each one when a signature string of
 * its inputs changes. refresh() compares the signatures with the controller's state and calls the
 * build methods, which clear a column and fill it anew. Clicks and typing start controller calls,
 * and their result shows at the next refresh(). The performer search box outlives the selector's
 * rebuilds, so it is moved out before the column is cleared. The previously shown tab and chosen
 * pills are kept between builds to decide which buttons fade.
 */
#include "app/widgets/songs/kazakh_songs_filter_panel_view.h"

#include "app/controllers/songs/kazakh_songs_player_controller.h"
#include "app/controllers/songs/kazakh_songs_player_texts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/songs/songs_glass.h"
#include "app/widgets/songs/songs_icons.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The tabs' highlight and the pills' choice ease over these.
constexpr std::chrono::milliseconds kTabFade {180};
constexpr std::chrono::milliseconds kPillFade {160};

// Turns a filter into one string for comparing. The unit separator between fields keeps neighbours
// apart: category "ab" with search "c" differs from category "a" with search "bc". A filter field
// missing here would not cause a redraw when it changes.
QString filterKey(const KazakhSongsFilter &filter)
{
    // An unset field becomes a record separator character, so it differs from a field set to an
    // empty string.
    const auto text = [](const std::optional<QString> &field) { return field.value_or(u"\x1e"_s); };
    return QStringList {text(filter.category), text(filter.search), text(filter.performer), text(filter.genre),
        text(filter.style), text(filter.era), text(filter.year), text(filter.mood),
        QString::number(filter.onlyCachedOffline), filter.sortBy, filter.sortOrder}
        .join(u'\x1f');
}

// The build methods fetch this widget's layout and cast it to QBoxLayout, so it must keep a box
// layout.
QWidget *emptyColumn(QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // As high as its content: the page's spare height goes below the list.
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return widget;
}

} // namespace

// The owner is the parent of this object as well as of the three columns and the search box, so Qt
// deletes them with it unless the screen gives the widgets another parent.
KazakhSongsFilterPanelView::KazakhSongsFilterPanelView(KazakhSongsPlayerController &controller, QWidget *owner)
    : QObject(owner)
    , m_controller(controller)
    , m_owner(owner)
    , m_tabsBar(emptyColumn(owner))
    , m_selector(emptyColumn(owner))
    , m_summary(emptyColumn(owner))
    , m_performerSearch(new QLineEdit(owner))
{
    m_performerSearch->setObjectName(u"kazakh-songs-performer-search"_s);
    ScriptTexts::setPlaceholder(m_performerSearch, KazakhSongsTexts::performerHint);
    m_performerSearch->setStyleSheet(u"QLineEdit { background: rgba(255,255,255,30); color: white;"
                                     " border: 1px solid rgba(255,255,255,60); border-radius: 14px;"
                                     " padding: 8px 12px 8px 34px; }"_s);
    // The icon lies over the field's 34 pixel left padding, taking x from 10 to 30, so typed text
    // starts to its right.
    auto *searchIcon = new MaterialIcon(songsIcons::personSearch, 18, songsColors::white(0.7), m_performerSearch);
    searchIcon->setGeometry(10, 8, 20, 20);
    // Clicks on the icon fall through to the field beneath it and still place the cursor there.
    searchIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Every change narrows the pills at once; the song list stays.
    connect(m_performerSearch, &QLineEdit::textChanged, this,
        [this](const QString &text) { GlobalErrorHandler::startGuarded(m_controller.refreshArtists(text)); });
    // The box stays hidden until buildSelector() places it in the performer panel. The refresh()
    // that follows builds all three pieces, as the stored signatures start empty and the computed
    // ones hold at least their separators.
    m_performerSearch->hide();
    refresh();
}

void KazakhSongsFilterPanelView::refresh()
{
    const KazakhSongsPlayerState &state = m_controller.state();
    // Holds the two values buildTabs() draws from: tab value 1 with 12 cached entries gives
    // "1|12".
    const QString tabs = QString::number(int(state.dimensionTab)) + u'|' + QString::number(state.cachedEntries.size());
    if (tabs != m_tabsSignature) {
        m_tabsSignature = tabs;
        buildTabs();
    }
    // Covers the rows of all tabs, not just the active one, so a new artist list also rebuilds the
    // genre panel. Whatever a row draws from the state has to be part of this string, or the row
    // stays as it was.
    QString selector = QString::number(int(state.dimensionTab)) + u'|' + filterKey(state.filter);
    for (const KazakhSongCategory &item : state.categories)
        selector += u'|' + item.categoryCode + item.genreTitleKk + QString::number(item.tracksCount);
    for (const auto *facets :
        {&state.genreFacets, &state.eraFacets, &state.yearFacets, &state.styleFacets, &state.moodFacets})
        for (const KazakhSongsFacetOption &facet : *facets)
            selector += u'|' + facet.value + facet.label + QString::number(facet.count);
    for (const KazakhArtistSummary &artist : state.topArtists)
        selector += u'|' + artist.name + QString::number(artist.songCount);
    if (selector != m_selectorSignature) {
        m_selectorSignature = selector;
        buildSelector();
    }
    const QString summary = filterKey(state.filter);
    if (summary != m_summarySignature) {
        m_summarySignature = summary;
        buildSummary();
    }
}

// Empty signatures cannot match the computed ones, so refresh() builds everything even though the
// state is the same. The remembered tab and pills are left alone, so an unchanged choice does not
// fade again.
void KazakhSongsFilterPanelView::rebuild()
{
    m_tabsSignature.clear();
    m_selectorSignature.clear();
    m_summarySignature.clear();
    refresh();
}

// The button is returned without a parent, and the caller has to put it into a layout or widget
// that takes ownership. It is a SongsButton behind the QWidget pointer, which pillRow() relies on
// when it casts back.
QWidget *KazakhSongsFilterPanelView::pill(const KazakhSongsFilterPill &pill, std::function<void()> onTap)
{
    auto *button = new SongsButton;
    if (!pill.objectName.isEmpty())
        button->setObjectName(pill.objectName);
    button->setCheckable(true);
    button->setChecked(pill.selected);
    button->setLook(pill.selected ? QColor(Qt::white) : songsColors::white(0.12),
        pill.selected ? QColor(Qt::white) : songsColors::white(0.24), 17);
    button->add(songsUi::label(pill.label, 13, 600, pill.selected ? songsColors::ink : QColor(Qt::white)));
    if (pill.count && *pill.count > 0) {
        QLabel *badge = button->add(songsUi::plain(
            QString::number(*pill.count), 11, pill.selected ? QColor(Qt::white) : songsColors::ink, true));
        badge->setObjectName(u"kazakh-songs-pill-count"_s);
        // The badge reverses the pill's colours, so it stands out on a white chosen pill as well
        // as on a see-through one.
        badge->setStyleSheet(pill.selected
                ? u"color: white; background: #0F172A; border-radius: 8px; padding: 1px 6px;"_s
                : u"color: #0F172A; background: rgba(255,255,255,210); border-radius: 8px;"
                  " padding: 1px 6px;"_s);
    }
    // A checkable button has already toggled itself when clicked arrives. Setting it back keeps
    // the pill showing the controller's filter: an unchosen pill checked by the click is unchecked
    // here, and turns white when a refresh() draws it as chosen. This comes before onTap(), after
    // which the button is not touched again.
    QObject::connect(button, &QAbstractButton::clicked, button, [button, pill, onTap = std::move(onTap)] {
        button->setChecked(pill.selected);
        onTap();
    });
    return button;
}

// Makes a row of pills that each apply their own ready-made target filter. While doing so it
// compares the pills with m_selectedPills from the previous build and gathers the chosen ones in
// m_nextSelectedPills. A panel may call it twice, so the swap of the two sets is left to
// buildSelector().
QWidget *KazakhSongsFilterPanelView::pillRow(const QList<KazakhSongsFilterPill> &row)
{
    auto *content = new QWidget;
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const KazakhSongsFilterPill &each : row) {
        // The lambda keeps its own copy of the filter, since the row is gone by the time of a
        // click.
        const KazakhSongsFilter target = each.target;
        auto *button = static_cast<SongsButton *>(
            pill(each, [this, target] { GlobalErrorHandler::startGuarded(m_controller.applyFilter(target)); }));
        // A pill whose choice changed since the last drawing eases into its new look.
        const QString key = each.objectName.isEmpty() ? each.label : each.objectName;
        // Fades need the same tab as in the last build and a choice that flipped. If pill A was
        // chosen and now B is, A fades from white and B from the resting look, while the others
        // are drawn at once.
        if (m_pillsTab == m_controller.state().dimensionTab && m_selectedPills.contains(key) != each.selected) {
            const SongsButton::Fill before = each.selected
                ? SongsButton::Fill {songsColors::white(0.12), std::nullopt, songsColors::white(0.24)}
                : SongsButton::Fill {QColor(Qt::white), std::nullopt, QColor(Qt::white)};
            button->fadeFrom(before, kPillFade);
        }
        if (each.selected)
            m_nextSelectedPills.insert(key);
        layout->addWidget(button);
    }
    return songsUi::sideways(content);
}

// Returns a new panel and hands its column back through content, where the caller adds the rows.
// An empty title adds no label, which lets the performer tab build a heading with a button beside
// it.
QWidget *KazakhSongsFilterPanelView::titled(const QString &title, QBoxLayout *&content)
{
    auto *panel = new SongsFrostedPanel({.radius = 22});
    content = panel->column();
    if (!title.isEmpty())
        content->addWidget(songsUi::text(title, 15, 700, Qt::white, 2));
    return panel;
}

void KazakhSongsFilterPanelView::buildTabs()
{
    auto *layout = static_cast<QBoxLayout *>(m_tabsBar->layout());
    songsUi::clear(layout);
    const KazakhSongsPlayerState &state = m_controller.state();
    auto *panel = new SongsFrostedPanel({.radius = 22, .insets = {8, 8, 8, 8}});
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The active look carries a second gradient colour and the resting look has none, so
    // gradientEnd may be dereferenced for the active one alone.
    const SongsButton::Fill activeFill {
        QColor(0x38, 0xBD, 0xF8, 200), QColor(0x22, 0xC5, 0x5E, 200), songsColors::white(0.45)};
    const SongsButton::Fill restingFill {songsColors::white(0.08), std::nullopt, songsColors::white(0.18)};
    // Stores the current tab and takes out the one drawn before. Going from genre to year fades
    // those two buttons and no others. On the first build there is no earlier tab, and after a
    // mere change in the cached count both are equal, so nothing fades.
    const std::optional<KazakhSongsDimensionTab> before = std::exchange(m_shownTab, state.dimensionTab);
    // The descriptors depend on the number of cached entries, which is why that number is part of
    // the tabs' signature.
    for (const KazakhSongsDimensionTabDescriptor &tab : kazakhSongsTabs::descriptors(state.cachedEntries.size())) {
        const bool active = tab.tab == state.dimensionTab;
        auto *button = new SongsButton;
        button->setObjectName(u"kazakh-songs-"_s + tab.keyName);
        button->setLook(restingFill.fill, active ? activeFill.border : restingFill.border, 17);
        if (active)
            button->setGradient(activeFill.fill, *activeFill.gradientEnd);
        // The highlight moves from the tab left to the tab chosen.
        if (before && *before != state.dimensionTab && (active || tab.tab == *before))
            button->fadeFrom(active ? restingFill : activeFill, kTabFade);
        button->add(songsUi::icon(tab.icon, 17, Qt::white));
        button->add(songsUi::label(tab.label, 13, 600, Qt::white));
        const KazakhSongsDimensionTab target = tab.tab;
        connect(button, &QAbstractButton::clicked, this,
            [this, target] { GlobalErrorHandler::startGuarded(m_controller.selectDimensionTab(target)); });
        row->addWidget(button);
    }
    panel->column()->addWidget(songsUi::sideways(content));
    layout->addWidget(panel);
    ScriptTexts::refresh(m_tabsBar);
}

// Refills the selector with the active tab's panel. The order matters: the search box is rescued
// first, then the old panel is cleared, then the rows are built against the remembered pills, and
// last that memory is replaced.
void KazakhSongsFilterPanelView::buildSelector()
{
    auto *layout = static_cast<QBoxLayout *>(m_selector->layout());
    // The performer box lives as long as the screen: taken out before the panel it sits in goes.
    m_performerSearch->setParent(m_owner);
    // The box has to stay out of sight on tabs that do not place it; the performer case shows it
    // again.
    m_performerSearch->hide();
    songsUi::clear(layout);
    const KazakhSongsPlayerState &state = m_controller.state();
    // titled() points this at the new panel's column. The offline case leaves it null and fills
    // its own panel's column directly.
    QBoxLayout *content = nullptr;
    QWidget *panel = nullptr;
    switch (state.dimensionTab) {
    case KazakhSongsDimensionTab::genre:
        panel = titled(KazakhSongsTexts::genreTitle, content);
        content->addWidget(pillRow(kazakhSongsPanel::genreRow(state)));
        break;
    case KazakhSongsDimensionTab::performer: {
        panel = titled(QString(), content);
        auto *heading = new QHBoxLayout;
        heading->addWidget(songsUi::text(KazakhSongsTexts::performerTitle, 15, 700, Qt::white, 2), 1);
        // The button appears just when anyPerformer() returns a filter to apply, and a click
        // applies that filter.
        if (const std::optional<KazakhSongsFilter> any = kazakhSongsPanel::anyPerformer(state.filter)) {
            auto *button = new SongsButton;
            button->setObjectName(u"kazakh-songs-any-performer"_s);
            button->setLook(Qt::transparent, Qt::transparent, 12);
            button->add(songsUi::label(KazakhSongsTexts::anyPerformer, 13, 600, songsColors::sky));
            const KazakhSongsFilter target = *any;
            connect(button, &QAbstractButton::clicked, this,
                [this, target] { GlobalErrorHandler::startGuarded(m_controller.applyFilter(target)); });
            heading->addWidget(button);
        }
        content->addLayout(heading);
        // Adding the box makes it a descendant of the panel, so the next build must move it back
        // to the owner or it would be deleted with the panel.
        content->addWidget(m_performerSearch);
        m_performerSearch->show();
        content->addWidget(pillRow(kazakhSongsPanel::performerRow(state)));
        break;
    }
    case KazakhSongsDimensionTab::year:
        panel = titled(KazakhSongsTexts::yearTitle, content);
        content->addWidget(pillRow(kazakhSongsPanel::eraRow(state)));
        content->addWidget(pillRow(kazakhSongsPanel::yearRow(state)));
        break;
    case KazakhSongsDimensionTab::style:
        panel = titled(KazakhSongsTexts::styleTitle, content);
        content->addWidget(pillRow(kazakhSongsPanel::styleRow(state)));
        content->addWidget(pillRow(kazakhSongsPanel::moodRow(state)));
        break;
    // This tab shows an explanation and no pills, so the set of chosen pills is empty after it.
    case KazakhSongsDimensionTab::offlineSaved: {
        auto *saved = new SongsFrostedPanel(
            {.radius = 22, .tint = QColor(0x22, 0xC5, 0x5E, 40), .border = QColor(0x22, 0xC5, 0x5E, 110)});
        saved->setObjectName(u"kazakh-songs-offline-saved-panel"_s);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *square = new QLabel;
        square->setFixedSize(40, 40);
        square->setStyleSheet(u"background: rgba(34,197,94,60); border-radius: 10px;"_s);
        auto *pin = new MaterialIcon(songsIcons::offlinePin, 22, songsColors::green, square);
        // Centres the 22 pixel icon in the 40 pixel square: (40 - 22) / 2 is 9 on each side.
        pin->setGeometry(9, 9, 22, 22);
        row->addWidget(square, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->addWidget(songsUi::text(KazakhSongsTexts::savedPanelTitle, 15, 700, Qt::white, 2));
        texts->addWidget(songsUi::text(KazakhSongsTexts::savedPanelLine, 12, 400, songsColors::white(0.8), 4));
        row->addLayout(texts, 1);
        saved->column()->addLayout(row);
        panel = saved;
        break;
    }
    }
    layout->addWidget(panel);
    ScriptTexts::refresh(m_selector);
    // Pills of another tab's panel appear as they are: only a change of choice within one panel eases.
    m_selectedPills = std::exchange(m_nextSelectedPills, {});
    // Set after the rows are built, because pillRow() compares it with the current tab. Set
    // earlier, a newly opened tab would count as the same one, and its chosen pills, missing from
    // the old set, would fade in.
    m_pillsTab = state.dimensionTab;
}

// Shows one chip for each part of the filter that summaryChips() names, followed by the clear
// button, which is there even without chips.
void KazakhSongsFilterPanelView::buildSummary()
{
    auto *layout = static_cast<QBoxLayout *>(m_summary->layout());
    songsUi::clear(layout);
    auto *content = new QWidget;
    content->setObjectName(u"kazakh-songs-filter-summary"_s);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const QString &chip : kazakhSongsPanel::summaryChips(m_controller.state().filter)) {
        auto *box = new SongsButton;
        // The chips borrow the button's look but do nothing, so mouse events pass through them.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setLook(QColor(0x38, 0xBD, 0xF8, 30), songsColors::sky, 14);
        box->row()->setContentsMargins(10, 5, 10, 5);
        box->add(songsUi::label(chip, 12, 600, Qt::white));
        row->addWidget(box);
    }
    auto *clear = new SongsButton;
    clear->setObjectName(u"kazakh-songs-clear-filter"_s);
    clear->setLook(Qt::transparent, Qt::transparent, 14);
    clear->add(songsUi::icon(songsIcons::refresh, 16, songsColors::sky));
    clear->add(songsUi::label(KazakhSongsTexts::clearFilter, 13, 600, songsColors::sky));
    // The song search field lies outside this view and is emptied through the callback, before the
    // filters are cleared. The callback is looked up at the click, so it may be set after the
    // constructor has built this row; the check is needed because calling an empty std::function
    // throws.
    connect(clear, &QAbstractButton::clicked, this, [this] {
        if (m_clearSearch)
            m_clearSearch();
        GlobalErrorHandler::startGuarded(m_controller.clearFilters());
    });
    row->addWidget(clear);
    layout->addWidget(songsUi::sideways(content));
    ScriptTexts::refresh(m_summary);
}
