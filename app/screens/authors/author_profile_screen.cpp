/*
 * Draws an author's profile from what its controller holds, and turns taps into controller loads
 * or calls to the openers in its dependencies. Each changed signal leads to rebuild, which
 * replaces the title and the whole scrolled content with a spinner, a failure card or the profile;
 * the build methods only create widgets and keep no state, apart from the related-authors circles,
 * which are carried from one content to the next. Loads and openers are coroutines started through
 * runGuarded, so handlers return without waiting for them. The constructor draws once and then
 * starts the controller itself.
 */
#include "app/screens/authors/author_profile_screen.h"

#include "app/config/api_config.h"
#include "app/controllers/authors/author_profile_texts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/images/picture_source_loader.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/authors/author_books_grid.h"
#include "app/widgets/authors/author_initials_face.h"
#include "app/widgets/authors/author_portrait_ring.h"
#include "app/widgets/authors/author_profile_tiles.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/glass_icon_button.h"
#include "app/widgets/kit/glass_scaffold.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/kit/pull_to_refresh.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using authorProfileTiles::text;

namespace {

// Centres the child between two equal stretches, with 16 pixels above and below. The layout makes
// the returned box the child's parent; the box itself has none until the caller places it.
QWidget *centred(QWidget *child)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 16, 0, 16);
    layout->addStretch(1);
    layout->addWidget(child);
    layout->addStretch(1);
    return box;
}

// The object name goes to the surrounding box, not to the ring, so a lookup by name finds the
// whole row.
QWidget *progressIndicator(const DiscoveryColors &colors, const QString &name)
{
    auto *ring = new BusyRing(colors.accent(), 2.5);
    ring->setFixedSize(28, 28);
    QWidget *box = centred(ring);
    box->setObjectName(name);
    return box;
}

// Takes a single UTF-16 unit, so only icons with code points up to U+FFFF can be passed.
QString iconGlyph(char16_t icon)
{
    return QString(QChar(icon));
}

} // namespace

// The controller is built from the stored dependencies because the parameter has already been
// moved from; m_dependencies must therefore stay declared before m_controller in the class. The
// title slot and the scroll area have to exist before the first rebuild, which fills both.
AuthorProfileScreen::AuthorProfileScreen(
    AuthorProfileScreenDependencies dependencies, AuthorProfileOpening opening, QWidget *parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies))
    , m_controller(new AuthorProfileController(m_dependencies.sources, std::move(opening), this))
{
    setObjectName(u"author-profile-screen"_s);
    m_dark = DiscoveryColors::isDark(this);
    auto *appBar = new QWidget;
    auto *bar = new QHBoxLayout(appBar);
    bar->setContentsMargins(12, 8, 12, 8);
    bar->setSpacing(12);
    auto *back = new GlassIconButton(
        QString(), [this] { Navigator::closePage(this); }, u"Артқа"_s);
    back->setIcon(iconGlyph(MaterialIcons::arrowBack), AppFonts::familiesFor(AppFonts::icons));
    back->setObjectName(u"author-profile-back"_s);
    bar->addWidget(back);
    m_titleSlot = new QWidget;
    auto *titleLayout = new QHBoxLayout(m_titleSlot);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(m_titleSlot, 1, Qt::AlignVCenter);
    auto *refresh = new GlassIconButton(
        QString(), [this] { runGuarded(m_controller->loadProfile(true)); }, AuthorProfileTexts::refresh);
    refresh->setIcon(iconGlyph(MaterialIcons::refresh), AppFonts::familiesFor(AppFonts::icons));
    refresh->setObjectName(u"author-profile-refresh"_s);
    bar->addWidget(refresh);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"author-profile-scroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    // Pulling down runs the same forced load as the refresh button and the retry button of the
    // failure card.
    new PullToRefresh(
        m_scroll, [this] { return m_controller->loadProfile(true); }, PullToRefresh::Edge::Top, this);

    auto *scaffold = new GlassScaffold({.appBar = appBar, .body = m_scroll}, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scaffold);
    // Connected before initState, so changes that the controller reports while starting are drawn.
    // The rebuild in between gives the page content before any load begins.
    connect(m_controller, &AuthorProfileController::changed, this, &AuthorProfileScreen::rebuild);
    rebuild();
    m_controller->initState();
}

// Disposes the controller while the screen's members still exist; as a child object it is deleted
// only later, by the base destructor.
AuthorProfileScreen::~AuthorProfileScreen()
{
    m_controller->dispose();
}

// The base class handles the event first. rebuild stores the look it used in m_dark, so a later
// move under settings with the same look costs nothing.
bool AuthorProfileScreen::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The dark look is the settings' above the page: read again once the page has its place.
    if (event->type() == QEvent::ParentChange && DiscoveryColors::isDark(this) != m_dark)
        rebuild();
    return handled;
}

// Lets ordinary callbacks start a coroutine without waiting for it: the task is handed over to the
// global handler, and the caller goes on at once.
void AuthorProfileScreen::runGuarded(QCoro::Task<> task)
{
    GlobalErrorHandler::startGuarded(std::move(task));
}

// Makes everything anew except the circles, in a fixed order: detach the circles, take out the old
// content, fill the new one, set it, and only then let go of the old. The scroll position is read
// at the start and set again at the end, so a change of tab or a finished load does not
// deliberately return to the top.
void AuthorProfileScreen::rebuild()
{
    m_dark = DiscoveryColors::isDark(this);
    const DiscoveryColors colors(m_dark);
    const int scrolled = m_scroll->verticalScrollBar()->value();

    QLayout *titleLayout = m_titleSlot->layout();
    // Deleting a layout item does not delete its widget, so both are deleted. On the first run the
    // slot is empty and the loop is skipped.
    while (QLayoutItem *item = titleLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    ZazeText *title = text(m_controller->title(), 18, QFont::Bold, colors.text(), 1);
    title->setObjectName(u"author-profile-title"_s);
    title->setTextAlign(TextAlign::Center);
    titleLayout->addWidget(title);

    // The circles keep their own rotation: kept across rebuilds, taken out before the old content goes.
    if (m_circles)
        m_circles->setParent(nullptr);
    // takeWidget hands the old content to this method. Left in place, it would be deleted by
    // setWidget on the spot, possibly during the click handler of one of its own buttons. It is
    // null on the first run.
    QWidget *old = m_scroll->takeWidget();
    m_content = new QWidget;
    m_content->setObjectName(u"author-profile-content"_s);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(16, 12, 16, 24);
    m_contentLayout->setSpacing(12);
    // Loading and failure stand between two stretches and so are centred vertically; the profile
    // has one stretch below it and starts at the top.
    switch (m_controller->body()) {
    case AuthorProfileController::Body::Loading:
        m_contentLayout->addStretch(1);
        m_contentLayout->addWidget(progressIndicator(colors, u"author-profile-loading"_s));
        m_contentLayout->addStretch(1);
        break;
    case AuthorProfileController::Body::Failure:
        m_contentLayout->addStretch(1);
        m_contentLayout->addWidget(buildFailure());
        m_contentLayout->addStretch(1);
        break;
    case AuthorProfileController::Body::Profile:
        // Relies on the controller holding a profile whenever it reports this body, as the
        // optional is dereferenced without a check.
        buildProfileBody(*m_controller->profile());
        m_contentLayout->addStretch(1);
        break;
    }
    // Set only after the content has its layout and children, as QScrollArea expects of the widget
    // it is given.
    m_scroll->setWidget(m_content);
    // Later: the tap that asked for this rebuild may come from a chip or button inside the old content.
    if (old)
        old->deleteLater();
    // Adding the circles to the content's layout gives them a parent again. If they still have
    // none, this pass did not place them, as with the spinner, the failure card or a profile
    // without related authors, and nothing else would own them.
    if (m_circles && !m_circles->parent())
        delete m_circles; // no longer shown
    ScriptTexts::refresh(this);
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Shows the controller's error, or a general text when it gives none, over a retry button that
// forces a new load.
QWidget *AuthorProfileScreen::buildFailure()
{
    const DiscoveryColors colors(m_dark);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(text(m_controller->error().value_or(AuthorProfileTexts::loadFailed), 15, QFont::DemiBold,
                          colors.text(), std::nullopt, box),
        0, Qt::AlignHCenter);
    auto *retry = new QPushButton(AuthorProfileTexts::retry, box);
    retry->setObjectName(u"author-profile-retry"_s);
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(
        u"QPushButton { background: %1; color: %2; border: none; border-radius: 18px; "
        u"padding: 9px 22px; font-weight: 600; }"_s.arg(colors.accent().name(), colors.onAccent().name()));
    connect(retry, &QPushButton::clicked, this, [this] { runGuarded(m_controller->loadProfile(true)); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    auto *card = new DiscoveryGlass(box, DiscoveryGlassOptions {.padding = {22, 22, 22, 22}, .radius = 24});
    card->setObjectName(u"author-profile-failure"_s);
    return centred(card);
}

// Builds the top card: portrait beside the names, then the summary and the row of figures.
// Optional texts are trimmed first, so one made only of spaces counts as missing and leaves no
// empty line or chip.
QWidget *AuthorProfileScreen::buildHero(const AuthorProfileResponse &profile)
{
    const DiscoveryColors colors(m_dark);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->setSpacing(14);

    auto *ring = new AuthorPortraitRing(body);
    ring->setObjectName(u"author-profile-portrait"_s);
    ring->setFixedSize(92, 92);
    const std::optional<QString> portrait = m_controller->portraitUrl();
    if (portrait) {
        auto *picture = new ResilientNetworkImage(PictureSourceLoader::shared());
        picture->setObjectName(u"author-profile-picture"_s);
        picture->setFit(PictureFit::Cover);
        // Half of the ring's 92 pixels, which makes the picture round.
        picture->setCornerRadius(46);
        // Two separate faces, because a widget can have only one parent and so cannot serve as
        // both placeholders.
        picture->setPlaceholder(new AuthorInitialsFace(profile.initials));
        picture->setLoadingPlaceholder(new AuthorInitialsFace(profile.initials));
        // Two candidates for the same portrait, in this order: the address resolved through the
        // API configuration, then the address as the profile gives it.
        picture->setSources({ApiConfig::instance().resolvePublicDownloadUrl(*portrait), *portrait});
        ring->setFace(picture);
    } else {
        auto *initials = new AuthorInitialsFace(profile.initials);
        initials->setObjectName(u"author-profile-initials"_s);
        ring->setFace(initials);
    }
    row->addWidget(ring, 0, Qt::AlignTop);

    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    const QString years = profile.birthDeathYears.value_or(QString()).trimmed();
    // The separator appears only together with years: a subtitle "Poet" with years " 1900-1970 "
    // gives "Poet · 1900-1970", and with blank years just "Poet".
    names->addWidget(text(years.isEmpty() ? profile.subtitle : profile.subtitle + u" · "_s + years, 12, QFont::DemiBold,
        colors.accent(), std::nullopt, body));
    names->addWidget(text(profile.name, 24, QFont::Bold, colors.text(), std::nullopt, body));
    const QString wikipedia = profile.wikipediaUrl.value_or(QString()).trimmed();
    // The chip appears for any non-blank text; whether it is an address that may be opened is
    // decided at the tap, in openExternalUrl.
    if (!wikipedia.isEmpty()) {
        auto *chip = new Pressable([this, wikipedia] { runGuarded(openExternalUrl(wikipedia)); }, body);
        chip->setObjectName(u"author-profile-wikipedia"_s);
        auto *chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(0, 2, 0, 0);
        chipRow->setSpacing(4);
        chipRow->addWidget(new MaterialIcon(MaterialIcons::publicGlobe, 14, colors.accent(), chip));
        chipRow->addWidget(text(AuthorProfileTexts::encyclopediaPage, 12, QFont::DemiBold, colors.accent(), 1, chip));
        chipRow->addStretch(1);
        names->addWidget(chip);
    }
    names->addStretch(1);
    row->addLayout(names, 1);
    column->addLayout(row);

    const QString summary = profile.biographySummary.value_or(QString()).trimmed();
    if (!summary.isEmpty()) {
        ZazeText *summaryText = text(summary, 13, QFont::Normal, colors.text(), std::nullopt, body);
        summaryText->setObjectName(u"author-profile-summary"_s);
        column->addWidget(summaryText);
    }

    auto *pills = new QHBoxLayout;
    pills->setSpacing(8);
    for (const AuthorProfileController::Stat &stat : m_controller->stats()) {
        auto *pill = new QWidget(body);
        pill->setObjectName(u"author-stat-"_s + stat.label);
        pill->setAttribute(Qt::WA_StyledBackground);
        QColor tint = colors.accent();
        tint.setAlphaF(0.10);
        // HexArgb keeps the alpha, which the plain name() would drop, leaving a solid accent
        // colour. A style sheet without a selector also reaches the child widgets, which is why
        // the number label sets its own background to transparent; otherwise the tint would be
        // laid over itself there.
        pill->setStyleSheet(u"background: %1; border-radius: 14px;"_s.arg(tint.name(QColor::HexArgb)));
        auto *pillColumn = new QVBoxLayout(pill);
        pillColumn->setContentsMargins(6, 8, 6, 8);
        pillColumn->setSpacing(2);
        // Digits drawn as they are, in every script.
        auto *number = new QLabel(QString::number(stat.value), pill);
        number->setAlignment(Qt::AlignCenter);
        number->setStyleSheet(
            u"color: %1; font-size: 18px; font-weight: 700; background: transparent;"_s.arg(colors.text().name()));
        pillColumn->addWidget(number);
        ZazeText *label = text(stat.label, 11, QFont::Normal, colors.secondaryText(), 1, pill);
        label->setTextAlign(TextAlign::Center);
        pillColumn->addWidget(label);
        // Equal stretch factors share the row evenly between the pills.
        pills->addWidget(pill, 1);
    }
    column->addLayout(pills);
    auto *card = new DiscoveryGlass(body, DiscoveryGlassOptions {.padding = {16, 16, 16, 16}, .radius = 26});
    card->setObjectName(u"author-profile-hero"_s);
    return card;
}

// Puts the chips in a scroll area of their own, so that many tabs do not force the page to grow
// wider. Both scroll bars are off, and the fixed height keeps this inner area from taking vertical
// space from the sections below.
QWidget *AuthorProfileScreen::buildTabs()
{
    const DiscoveryColors colors(m_dark);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"author-profile-tabs"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const AuthorProfileController::Tab &tab : m_controller->tabs()) {
        const bool selected = tab.key == m_controller->selectedTab();
        // The key is copied into the handler, since the loop's tab is gone by the time of a tap.
        // The highlight is not changed here: it is read from the controller when the strip is next
        // built.
        auto *chip = new Pressable([this, key = tab.key] { m_controller->selectTab(key); }, strip);
        chip->setObjectName(u"author-tab-"_s + tab.key);
        chip->setProperty("selected", selected);
        chip->setAttribute(Qt::WA_StyledBackground);
        QColor fill = selected ? colors.accent() : colors.glassTint();
        if (!selected)
            fill.setAlphaF(0.7);
        chip->setStyleSheet(u"background: %1; border-radius: 16px;"_s.arg(fill.name(QColor::HexArgb)));
        auto *chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(14, 7, 14, 7);
        ZazeText *label = text(tab.label, 13, QFont::DemiBold, selected ? colors.onAccent() : colors.text(), 1, chip);
        label->setSoftWrap(false);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        chipRow->addWidget(label);
        chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); // as wide as its label; the row scrolls
        row->addWidget(chip);
    }
    // Takes up the spare width, so a few chips stay together at the start of the row.
    row->addStretch(1);
    scroll->setWidget(strip);
    scroll->setFixedHeight(44);
    return scroll;
}

// Pairs each item with its book model for the grid. A tap uses only the entry's item, and
// openAuthorBook makes the model again from it.
QWidget *AuthorProfileScreen::buildBooksGrid(const QList<AuthorBookItem> &items)
{
    QList<AuthorBooksGrid::Entry> entries;
    for (const AuthorBookItem &item : items)
        entries += AuthorBooksGrid::Entry {item, m_controller->toBookModel(item)};
    return new AuthorBooksGrid(m_dependencies.clock, std::move(entries), DiscoveryColors(m_dark),
        [this](const AuthorBooksGrid::Entry &entry) { openAuthorBook(entry.item); });
}

// Appends the sections to the current content in reading order. The tests are independent rather
// than alternatives, so the controller can let one tab show several sections at once.
// m_contentLayout must already belong to the new content, which rebuild sees to.
void AuthorProfileScreen::buildProfileBody(const AuthorProfileResponse &profile)
{
    const DiscoveryColors colors(m_dark);
    m_contentLayout->addWidget(buildHero(profile));
    m_contentLayout->addWidget(buildTabs());

    if (m_controller->shows(AuthorProfileController::kWorksTab)) {
        m_contentLayout->addWidget(authorProfileTiles::sectionTitle(
            AuthorProfileTexts::worksTitle, profile.name + AuthorProfileTexts::worksSubtitleEnd, colors));
        const QList<AuthorArticleItem> stories = profile.stories();
        if (!profile.authoredBooks.isEmpty())
            m_contentLayout->addWidget(buildBooksGrid(profile.authoredBooks));
        for (const AuthorArticleItem &story : stories) {
            m_contentLayout->addWidget(
                authorProfileTiles::articleTile(story, colors, [this, story] { openAuthorArticle(story); }));
        }
        // The note needs both lists to be empty; books alone or stories alone are enough to leave
        // it out.
        if (profile.authoredBooks.isEmpty() && stories.isEmpty()) {
            QWidget *note = authorProfileTiles::note(AuthorProfileTexts::noWorks, colors);
            note->setObjectName(u"author-works-empty"_s);
            m_contentLayout->addWidget(note);
        }
    }
    if (m_controller->shows(AuthorProfileController::kBiographyTab)) {
        // Only the heading and the text cards depend on the sections; the web materials below are
        // shown even when there are none.
        if (!profile.biographySections.isEmpty()) {
            m_contentLayout->addWidget(authorProfileTiles::sectionTitle(
                AuthorProfileTexts::biographyTitle, AuthorProfileTexts::biographySubtitle, colors));
            for (const AuthorBiographySection &section : profile.biographySections) {
                auto *box = new QWidget;
                auto *column = new QVBoxLayout(box);
                column->setContentsMargins(0, 0, 0, 0);
                column->setSpacing(6);
                column->addWidget(text(section.heading, 15, QFont::Bold, colors.text(), std::nullopt, box));
                column->addWidget(text(section.content, 13, QFont::Normal, colors.text(), std::nullopt, box));
                auto *card = new DiscoveryGlass(
                    box, DiscoveryGlassOptions {.padding = {14, 12, 14, 12}, .radius = 18, .blur = false});
                card->setObjectName(u"author-biography-section"_s);
                m_contentLayout->addWidget(card);
            }
        }
        for (const AuthorWebMaterial &material : profile.biographyMaterials()) {
            QWidget *tile = authorProfileTiles::webMaterialTile(
                material, colors, [this, url = material.url] { runGuarded(openExternalUrl(url)); });
            tile->setObjectName(u"author-biography-material"_s);
            m_contentLayout->addWidget(tile);
        }
    }
    // The order of kAll is the order of the sections on the page.
    for (const AuthorMaterialKind kind : authorMaterialKinds::kAll) {
        if (m_controller->shows(authorMaterialKinds::key(kind)))
            m_contentLayout->addWidget(buildMaterialSection(profile, kind));
    }
    if (!profile.relatedAuthors.isEmpty() && m_dependencies.makeCircles) {
        // Made when first needed, with the category scope and the books of that moment. A rebuild
        // that finds the circles already there places the same widget again and does not pass it
        // newer data.
        if (!m_circles)
            m_circles = m_dependencies.makeCircles(m_controller->opening().categoryScope, m_controller->books());
        m_contentLayout->addWidget(m_circles);
        // setParent hides a widget, so after being detached in rebuild the circles need an
        // explicit show.
        m_circles->show();
    }
}

// Builds the section of one material kind: its articles first, then research books for the article
// kind, then web materials, then uploads for the media kind. The media subtitle is a fixed text,
// while the other kinds begin theirs with the author's name.
QWidget *AuthorProfileScreen::buildMaterialSection(const AuthorProfileResponse &profile, AuthorMaterialKind kind)
{
    const DiscoveryColors colors(m_dark);
    auto *section = new QWidget;
    section->setObjectName(u"author-material-"_s + authorMaterialKinds::key(kind));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const bool media = kind == AuthorMaterialKind::Media;
    column->addWidget(authorProfileTiles::sectionTitle(authorMaterialKinds::title(kind),
        media ? AuthorProfileTexts::mediaSubtitle : profile.name + AuthorProfileTexts::materialsSubtitleEnd, colors));
    for (const AuthorArticleItem &item : m_controller->materialsOf(kind))
        column->addWidget(authorProfileTiles::articleTile(item, colors, [this, item] { openAuthorArticle(item); }));
    if (kind == AuthorMaterialKind::Article && !profile.researchBooksAboutAuthor.isEmpty())
        column->addWidget(buildBooksGrid(profile.researchBooksAboutAuthor));
    for (const AuthorWebMaterial &material : m_controller->webMaterialsOf(kind)) {
        column->addWidget(authorProfileTiles::webMaterialTile(
            material, colors, [this, url = material.url] { runGuarded(openExternalUrl(url)); }));
    }
    // Uploads, spinner and failure are tested separately, so items already loaded stay visible
    // while more are loading or after a load has failed.
    if (media) {
        for (const UploadedMediaItem &item : m_controller->media()) {
            column->addWidget(authorProfileTiles::mediaTile(item, AuthorProfileController::mediaLabel(item), colors,
                [this, item] { runGuarded(openMedia(item)); }));
        }
        if (m_controller->isMediaLoading())
            column->addWidget(progressIndicator(colors, u"author-media-loading"_s));
        if (const std::optional<QString> failure = m_controller->mediaError()) {
            auto *box = new QWidget;
            auto *row = new QHBoxLayout(box);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(text(*failure, 13, QFont::Normal, colors.text(), std::nullopt, box), 1);
            auto *retry = new QPushButton(AuthorProfileTexts::retry, box);
            retry->setObjectName(u"author-media-retry"_s);
            retry->setFlat(true);
            retry->setCursor(Qt::PointingHandCursor);
            retry->setStyleSheet(u"QPushButton { color: %1; font-weight: 600; border: none; padding: 6px 10px; }"_s.arg(
                colors.accent().name()));
            // Looks up the profile at the click instead of keeping the one this section was built
            // from, and does nothing if there is none. Only the media are loaded again, not the
            // whole profile.
            connect(retry, &QPushButton::clicked, this, [this] {
                if (const std::optional<AuthorProfileResponse> &shown = m_controller->profile())
                    runGuarded(m_controller->loadMedia(*shown));
            });
            row->addWidget(retry);
            auto *card = new DiscoveryGlass(
                box, DiscoveryGlassOptions {.padding = {14, 8, 8, 8}, .radius = 18, .blur = false});
            card->setObjectName(u"author-media-failure"_s);
            column->addWidget(card);
        }
    }
    // Comes after the content of every kind, and the controller decides whether the section counts
    // as empty.
    if (m_controller->showsEmptyNote(kind)) {
        QWidget *note = authorProfileTiles::note(AuthorProfileTexts::emptySection, colors);
        note->setObjectName(u"author-material-empty"_s);
        column->addWidget(note);
    }
    return section;
}

// Without an opener the tap has no effect.
void AuthorProfileScreen::openAuthorBook(const AuthorBookItem &item)
{
    if (m_dependencies.openBook)
        runGuarded(m_dependencies.openBook(this, m_controller->toBookModel(item)));
}

void AuthorProfileScreen::openAuthorArticle(const AuthorArticleItem &item)
{
    // The reader completes the record by its id from its cache or the server.
    if (m_dependencies.openArticle)
        runGuarded(m_dependencies.openArticle(this, AuthorProfileController::toArticleModel(item)));
}

// Takes the address by value, so the coroutine has its own copy and does not depend on the tile or
// chip that was tapped. The conversion in the controller decides what may be opened, and the
// opener gets the resulting QUrl, not the raw text.
QCoro::Task<> AuthorProfileScreen::openExternalUrl(QString url)
{
    const std::optional<QUrl> address = AuthorProfileController::externalUrl(url);
    if (!address || !m_dependencies.openUrl)
        co_return; // not https, or not an address: nothing happens
    m_dependencies.openUrl(*address);
}

// Finds the country first, because the upload's opener takes it as an argument. Without a detector
// the country stays empty and the upload is opened all the same. The item is held by value, as a
// rebuild can remove its tile during the wait.
QCoro::Task<> AuthorProfileScreen::openMedia(UploadedMediaItem item)
{
    QPointer<AuthorProfileScreen> self = this;
    // A copy kept in the coroutine, so the function being awaited outlives the screen if the page
    // closes meanwhile.
    const auto detect = m_dependencies.sources.detectCountry;
    std::optional<QString> country;
    if (detect) {
        QCoro::Task<std::optional<QString>> detecting = detect();
        country = co_await std::move(detecting);
    }
    // The guarded pointer is tested first: once the screen is gone, m_dependencies may not be read
    // either.
    if (!self || !m_dependencies.openUpload)
        co_return; // closed meanwhile
    // Taken in a statement of its own because the item is moved in the next call, and the order in
    // which a call's arguments are evaluated is not fixed.
    const QString label = AuthorProfileController::mediaLabel(item);
    QCoro::Task<> opening = m_dependencies.openUpload(this, std::move(item), std::move(country), label);
    // No member is used after this wait, so the screen may close while the upload is open.
    co_await std::move(opening);
}
