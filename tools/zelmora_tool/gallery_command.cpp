// zelmora-tool gallery: draws every piece of the glass kit, the three snack bars, a sample of each component of the
// theme of Qt's own widgets, the dialogs built on them, and the tag callouts and tables of content into PNG files,
// in the light, dark and high-contrast looks and in Cyrillic and Zaze, so that they can be looked at side by side.
#include "app/controllers/settings_controller.h"
#include "app/platform/system/system_clock.h"
#include "app/screens/account/legal_document_screen.h"
#include "app/screens/account/login_screen.h"
#include "app/screens/account/register_screen.h"
#include "app/services/account/user_service.h"
#include "app/shell/app_services.h"
#include "app/shell/pages/account_pages.h"
#include "app/shell/widget_snapshot.h"
#include "app/storage/memory_store.h"
#include "app/theme/app_fonts.h"
#include "app/theme/app_theme.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/display_settings.h"
#include "app/theme/theme_role.h"
#include "app/widgets/account/auth_header_content.h"
#include "app/widgets/account/whatsapp_auth_panel.h"
#include "app/widgets/articles/article_exit_dialog.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/discovery_backdrop.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/discovery_script_toggle.h"
#include "app/widgets/kit/glass_action_bar.h"
#include "app/widgets/kit/glass_icon_button.h"
#include "app/widgets/kit/glass_scaffold.h"
#include "app/widgets/kit/glass_tab_bar.h"
#include "app/widgets/kit/gradient_button.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/progress/bookmark_dialog.h"
#include "app/widgets/secretary/ai_voice_export_actions.h"
#include "app/widgets/settings/settings_panel.h"
#include "app/widgets/speech_models/ai_secretary_model_panel.h"
#include "app/widgets/update/update_download_dialog.h"
#include "app/widgets/update/update_notification.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"
#include "curl_fixture.h"
#include "gallery_ai_books.h"
#include "gallery_ai_hub.h"
#include "gallery_articles.h"
#include "gallery_author_profile.h"
#include "gallery_authors.h"
#include "gallery_book_editing.h"
#include "gallery_book_export.h"
#include "gallery_books.h"
#include "gallery_bookshelf.h"
#include "gallery_courses.h"
#include "gallery_discovery.h"
#include "gallery_home.h"
#include "gallery_media.h"
#include "gallery_media_hub.h"
#include "gallery_page_turn.h"
#include "gallery_png.h"
#include "gallery_profile.h"
#include "gallery_read_aloud.h"
#include "gallery_reader.h"
#include "gallery_search.h"
#include "gallery_secretary.h"
#include "gallery_segments.h"
#include "gallery_songs.h"
#include "gallery_support.h"
#include "gallery_uploads.h"
#include "gallery_video_dub.h"
#include "gallery_voice_notes.h"
#include "gallery_watch.h"
#include "picture_folder.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_entry.h"
#include "tool_command.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Logical pixels are doubled in the saved pictures: an item 400 wide comes out 800 pixels wide.
// The contact sheet draws the same images back at their logical size, so sizes in this code are
// meant in logical pixels unless a line says otherwise.
constexpr qreal kPixelRatio = 2;

// The display settings the pictures are drawn under.
class GallerySettings : public DisplaySettings {
public:
    // Both answers are fixed for the life of the object. renderItem makes a fresh one for each
    // picture, so no widget has to react to a change of dark mode or script while it is being
    // drawn.
    GallerySettings(bool dark, bool zaze)
        : m_dark(dark)
        , m_zaze(zaze)
    {
    }
    bool isDarkMode() const override { return m_dark; }
    bool useZaze() const override { return m_zaze; }
    // There is no store behind these settings, so the answer is yes from the start and a widget
    // that holds back until the settings are loaded has nothing to wait for.
    bool isLoaded() const override { return true; }

private:
    bool m_dark;
    bool m_zaze;
};

// One way of colouring a picture. The name becomes the first part of the file name and is what
// --look is compared with, so renaming a look changes both.
struct Look {
    const char *name;
    bool dark;
    // This one does not travel through GallerySettings as the dark flag does. It is a switch on
    // DiscoveryGlass shared by the whole process, set again in renderItem for each picture and put
    // back to false by runGallery once the items are drawn.
    bool reducedTransparency;
};
// The contrast look is the light theme with reduced transparency, so Sample::dark is false in it
// and texts take their light-mode ink. A look added here is picked up by the drawing loop and by
// --look, but the names are also spelled out in the unknown-look message and in the usage text of
// galleryCommand.
const Look kLooks[] = {{"light", false, false}, {"dark", true, false}, {"contrast", false, true}};

// The second part of a picture's file name and the script it is drawn in. The flag also decides
// the direction of the page: renderItem passes it both to the settings and as the page's
// rightToLeft.
struct Script {
    const char *name;
    bool zaze;
};
// With the three looks this makes six pictures of each item in a full run. writeCurlFrames goes
// over the same two entries, so an addition here also adds page-curl frames.
const Script kScripts[] = {{"cyrillic", false}, {"zaze", true}};

// One picture: the backdrop with a piece on it, as high as the piece needs or of a fixed height.
class Page : public DiscoveryBackdrop {
public:
    // The page keeps using the settings it is given, so they must outlive it. The pieces come
    // later through add, when the settings, direction and palette are already in place for them to
    // inherit.
    Page(DisplaySettings &settings, bool rightToLeft, int fixedHeight)
        : m_fixedHeight(fixedHeight)
    {
        // This comes before any piece is added, because pieces look up their settings from their
        // place on the page. A widget made with the page as its parent would otherwise look before
        // there was anything to find.
        DisplaySettings::provide(this, &settings);
        setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // The palette follows dark mode alone, so the contrast look gets the light one. Child
        // widgets inherit it from the page.
        setPalette(AppTheme::forDarkMode(settings.isDarkMode()).palette());
        auto *content = new QWidget;
        m_column = new QVBoxLayout(content);
        // These margins narrow the pieces: on an item 400 wide a piece gets 400 - 24 - 24 = 352.
        // Items whose name states an exact inner width are sized with this in mind, so changing
        // the margins moves them off their width.
        m_column->setContentsMargins(24, 24, 24, 24);
        m_column->setSpacing(16);
        // The backdrop takes the content widget as its child. The layout belongs to that widget,
        // so m_column stays usable as long as the content does.
        setChild(content);
    }

    // The layout makes the piece a child of the page's content, so the page deletes it. Without an
    // alignment the piece is stretched to the full column width; with one it keeps the width it
    // asks for, as the script toggle and the icon badge do.
    void add(QWidget *piece, Qt::Alignment alignment = {}) { m_column->addWidget(piece, 0, alignment); }
    // The layout is taken over by the column, and the widgets in it get the page's content as
    // their parent. A row built by hand therefore needs no widget of its own around it.
    void add(QLayout *row) { m_column->addLayout(row); }
    // For pieces that bring their own page.
    void removeMargins() { m_column->setContentsMargins(0, 0, 0, 0); }
    // Zero stands for a page as high as its pieces need. Helpers that fill the picture with a
    // screen use this value as the screen's minimum height, where zero sets no floor.
    int fixedHeight() const { return m_fixedHeight; }
    // A widget drawn in its focused state: the page is shown (off screen) and the widget given the focus.
    void focusWhenShown(QWidget *widget) { m_focus = widget; }
    // Null when no widget was named or when the named one has since been deleted. renderItem takes
    // null to mean that the page can be drawn without being shown.
    QWidget *focusTarget() const { return m_focus; }

    // A fixed height replaces the backdrop's own while the width hint stays. For the scaffold
    // item, 640 is reported whatever the pieces would ask for; with a height of zero the
    // backdrop's hint passes through unchanged.
    QSize sizeHint() const override
    {
        return m_fixedHeight > 0 ? QSize(DiscoveryBackdrop::sizeHint().width(), m_fixedHeight)
                                 : DiscoveryBackdrop::sizeHint();
    }
    // A page of fixed height answers no, because a layout or renderer that hears yes works out a
    // height from the width and would put that in place of the fixed one.
    bool hasHeightForWidth() const override { return m_fixedHeight == 0 && DiscoveryBackdrop::hasHeightForWidth(); }

private:
    // Borrowed from the content widget, which owns the layout; the page must not delete it.
    QVBoxLayout *m_column;
    int m_fixedHeight;
    // A guarded pointer: a builder may name a widget that is deleted before the picture is taken,
    // and the pointer then turns null instead of dangling.
    QPointer<QWidget> m_focus;
};

// What the samples are drawn with: the settings of the picture and the colours a screen would pick for them.
// Glass, panels and the app bar follow dark mode, so the texts on them do too.
struct Sample {
    // A Sample is a temporary made for one build call, while the page lives until the picture is
    // taken. A callback that runs later must therefore hold on to the page and not to the Sample,
    // as videoDub does.
    Page &page;
    bool dark;

    // Chosen from the look's dark flag and not from the widget's palette, so a text gets the right
    // colour even before it has been put on the page.
    QColor ink() const { return DiscoveryColors(dark).text(); }
    // The look content is drawn in: the reading page's dark mode and the picture's script.
    gallerySegments::Look content() const
    {
        // The settings are looked up on the page, so the script is the one given to the Page
        // constructor. If none are found the content falls back to Cyrillic.
        const DisplaySettings *settings = DisplaySettings::find(&page);
        return {dark, settings != nullptr && settings->useZaze()};
    }

    // The style arrives by value, so overwriting its colour leaves the theme's shared style as it
    // was.
    ZazeText *text(const QString &text, TextStyle style) const
    {
        style.color = ink();
        return new ZazeText(text, style);
    }
    // A label on a gradient button, which gives it its colour and size.
    static ZazeText *label(const QString &text) { return new ZazeText(text); }
    // Font and size come from the light theme in the dark look as well. That does no harm, since
    // text replaces the colour, the part that must follow the look, with ink.
    ZazeText *body(const QString &text) const { return this->text(text, AppTheme::light().text.bodyMedium); }
    ZazeText *title(const QString &text) const { return this->text(text, AppTheme::light().text.titleLarge); }
    // A text for one of Qt's own widgets, in the picture's script.
    QString shown(const QString &text) const { return ZazeTextTransformer::transform(&page, text); }
    // The dubbing screen in the page's script.
    QWidget *videoDub(galleryVideoDub::DubState state) const
    {
        // The page is copied out as a pointer because the two callbacks may be called after this
        // Sample is gone. They ask the page for its settings at each call, so the script is not
        // frozen at the moment the screen is made.
        QWidget *host = &page;
        return galleryVideoDub::screen(
            state, [host](QString text) { return ZazeTextTransformer::transform(host, text); },
            [host] {
                const DisplaySettings *settings = DisplaySettings::find(host);
                return settings != nullptr && settings->useZaze();
            });
    }
};

// The profile tab filling the picture, its texts in the picture's script.
void profilePage(const Sample &s, galleryProfile::State state)
{
    // The screen goes edge to edge, is placed, stretched to the item's height and then has its
    // texts converted. The conversion comes after the placing, since a text can find the picture's
    // script only once its widget is on the page.
    s.page.removeMargins();
    QWidget *screen = galleryProfile::page(state);
    s.page.add(screen);
    screen->setMinimumHeight(s.page.fixedHeight());
    ScriptTexts::refresh(screen);
}

// A screen filling the picture, its texts in the picture's script.
void screenPicture(const Sample &s, QWidget *screen)
{
    // Without this the screen would be 48 narrower than the item says, 382 instead of 430, and
    // would be laid out for a width its item does not name.
    s.page.removeMargins();
    s.page.add(screen);
    // A screen shorter than the picture would otherwise leave bare backdrop below it. This is a
    // floor, not a cap: a longer screen may ask for more, and the item's height then has to be
    // raised by hand.
    screen->setMinimumHeight(s.page.fixedHeight());
    ScriptTexts::refresh(screen);
}

// A screen drawn shown: texts made before their screen reached the page find their settings when shown, as on
// screen.
void shownScreenPicture(const Sample &s, QWidget *screen)
{
    screenPicture(s, screen);
    // The keyboard focus is not the point here. Naming any target makes renderItem show the page
    // off screen and run the event loop a few times, which is what late texts and layouts need.
    s.page.focusWhenShown(screen);
}

// A voice notes piece with its texts in the picture's script; drawn shown, so the texts a state revealed find
// their settings as on screen.
void voicePiece(const Sample &s, QWidget *piece)
{
    // Unlike screenPicture this keeps the page's margins, so a piece on an item 428 wide gets 380.
    // It must be on the page before the refresh, which looks up the script from there.
    s.page.add(piece);
    ScriptTexts::refresh(piece);
    s.page.focusWhenShown(piece);
}

// The lesson page in one of its looks, drawn shown so that its player panel is laid out as on screen.
void lessonPage(const Sample &s, galleryCourses::Lesson state)
{
    // The lesson receives the page while it is being made, and is then placed and refreshed like
    // any other screen before it is marked to be drawn shown.
    QWidget *screen = galleryCourses::lesson(state, &s.page);
    screenPicture(s, screen);
    s.page.focusWhenShown(screen);
}

// The home tab's discovery view filling the picture; its shelves lay out before the picture is taken.
void discoveryPage(const Sample &s, galleryDiscovery::View view)
{
    QWidget *discovery = galleryDiscovery::view(view);
    screenPicture(s, discovery);
    // Drawn shown, as on screen: the shelves make their cards in the layout passes of a shown view.
    s.page.focusWhenShown(discovery);
}

// The songs tab in one of its states, filling the picture.
void songsPage(const Sample &s, gallerySongs::State state)
{
    // The script is applied a second time through galleryMedia, after the refresh inside
    // screenPicture, and again only once the screen is on the page.
    QWidget *screen = gallerySongs::screen(state);
    screenPicture(s, screen);
    galleryMedia::followScript(screen);
}

// A change of the songs tab drawn half done, on the page it happens on.
void songsChangePage(const Sample &s, gallerySongs::Change change)
{
    // The screen starts in the state that the change sets out from, as told by before. The change
    // is started only after the screen has been placed and given its height, so it runs on the
    // layout that the picture shows.
    QWidget *screen = gallerySongs::screen(gallerySongs::before(change));
    screenPicture(s, screen);
    galleryMedia::followScript(screen);
    gallerySongs::changeHalfway(screen, change);
    // Repeated after the change, so that the texts present at the halfway point are in the
    // picture's script too and not just those of the starting state.
    galleryMedia::followScript(screen);
}

// The unified search screen in one of its states.
void searchPage(const Sample &s, gallerySearch::State state)
{
    screenPicture(s, gallerySearch::screen(state));
}

// The author profile page in one state and tab.
void authorProfilePage(const Sample &s, galleryAuthorProfile::State state, const QString &tab)
{
    // The tab is named by its key, such as "works" or "media", and is independent of the state:
    // the media tab is drawn once with a loaded profile and once with its failure.
    QWidget *screen = galleryAuthorProfile::screen(state, tab);
    screenPicture(s, screen);
    // Drawn shown, as on screen: the books grid lays its tiles out for the width it is given.
    s.page.focusWhenShown(screen);
}

// A profile sheet's panel, its texts in the picture's script.
void sheetPicture(const Sample &s, QWidget *sheet)
{
    // For cards and panels as well as sheets. The margins stay, so on an item 430 wide the piece
    // is 382 wide, and its height is its own since no minimum is set.
    s.page.add(sheet);
    ScriptTexts::refresh(sheet);
}

// The read-aloud orb in one phase over a corner of the reading page, the page dark in the dark look.
void readAloudOrb(const Sample &s, ZelmoraTtsPlaybackPhase phase, double downloadProgress)
{
    // The progress is a fraction from 0 to 1 that goes with the model download phase; the items
    // pass 0.01 and 0.37 there and 0.0 with the other phases.
    s.page.add(galleryReadAloud::orb(&s.page, phase, downloadProgress, s.dark));
}

// The dock around a stand-in mini player at the bottom of a reading page as wide as the picture allows.
void readAloudDock(const Sample &s)
{
    // Both texts are made through the Sample, so they carry the ink of the look. The same builder
    // serves a 300-wide and a 720-wide item, where the width is the one difference.
    ZazeText *title = s.title(u"Абай жолы"_s);
    ZazeText *line = s.body(u"3-тарау · Zelmora TTS · 1,0×"_s);
    s.page.add(galleryReadAloud::dock(&s.page, s.dark, title, line));
}

// The reader's read-aloud layer in one fixture state, in the picture's script.
void readerReadAloud(const Sample &s, const QString &state)
{
    // The name is turned into a fixture state by readerState, so the strings in the item table
    // must be ones it knows. The script is handed over as a flag beside the page.
    s.page.add(galleryReadAloud::readerLayer(&s.page, galleryReadAloud::readerState(state), s.dark, s.content().zaze));
}

// One entry of the gallery. The name ends the file name and is what --only and --items match, so
// it has to be unique: two items of one name would write the same file, and the later picture
// would replace the earlier.
struct Item {
    const char *name;
    // The width of the whole page, its margins included unless the builder removes them.
    int width;
    // Zero: as high as the piece needs.
    int height;
    // Called once per look and script, so up to six times in a run. It has to make new widgets at
    // each call, because the page it fills is destroyed with everything on it when the picture is
    // done.
    std::function<void(const Sample &)> build;
};

// Shared by the scaffold and the four tab bar items, so the ordinary and compact pictures differ
// in the width given to the bar and not in its texts.
const QStringList kTabs {u"Барлығы"_s, u"Кітаптар"_s, u"Аудиокітаптар"_s, u"Мақалалар"_s};

// The two texts stand 4 apart in a column without margins, because the space around them is the
// panel's own padding. The panel takes over the column.
QWidget *bookPanel(const Sample &s, const QString &title, const QString &line)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(s.title(title));
    layout->addWidget(s.body(line));
    return new AppPanel(column);
}

void scaffold(const Sample &s)
{
    // The scaffold places its bars against the edges of its page, which the page's own margins
    // would keep it from reaching.
    s.page.removeMargins();
    auto *appBar = new QWidget;
    auto *bar = new QHBoxLayout(appBar);
    bar->setContentsMargins(12, 8, 12, 8);
    bar->setSpacing(12);
    bar->addWidget(new GlassIconButton(
        u"←"_s, [] {}, u"Артқа"_s));
    // The stretch of 1 gives the title the width left over by the back button, so the button stays
    // at the leading edge; in Zaze the whole row is mirrored.
    bar->addWidget(s.title(u"Менің кітапханам"_s), 1, Qt::AlignVCenter);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new GlassTabHeader(new GlassTabBar(kTabs)));
    auto *books = new QVBoxLayout;
    books->setContentsMargins(16, 0, 16, 0);
    books->setSpacing(12);
    books->addWidget(bookPanel(s, u"Абай жолы"_s, u"Мұхтар Әуезов · 2 том, 1 456 бет"_s));
    books->addWidget(bookPanel(s, u"Қан мен тер"_s, u"Әбдіжәміл Нұрпейісов · 1970 жыл"_s));
    column->addLayout(books);
    // Takes up the height below the two books. Without it the body would spread its rows over the
    // full 640 of the picture.
    column->addStretch();

    // An empty handler, not a null one: it does nothing, but its presence keeps the button in its
    // enabled look. The items that show a disabled button pass nullptr.
    auto *gradient = new GradientButton([] {}, Sample::label(u"Оқуды жалғастыру"_s));
    auto *nav = new GlassActionBar(s.body(u"Соңғы оқылған: 12-тарау"_s), {gradient});
    auto *fab = new GlassIconButton(
        u"+"_s, [] {}, u"Кітап қосу"_s);
    s.page.add(
        new GlassScaffold({.appBar = appBar, .body = body, .bottomNavigationBar = nav, .floatingActionButton = fab}));
}

void actionBar(const Sample &s)
{
    // One enabled and one disabled action beside each other, told apart by an empty handler and a
    // null one. The same bar is drawn on pages 800 and 400 wide, so a change to it has to suit
    // both widths.
    s.page.add(new GlassActionBar(s.body(u"3 кітап таңдалды"_s),
        {new GradientButton([] {}, Sample::label(u"Жүктеп алу"_s)),
            new GradientButton(nullptr, Sample::label(u"Өшіру"_s))}));
}

void panels(const Sample &s)
{
    // A panel around a single text first, then one around a column of two. The column has zero
    // margins, so both get the same inset, that of the panel.
    s.page.add(new AppPanel(s.body(u"Бүгін 25 бет оқыдыңыз"_s)));
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(s.title(u"Күнделікті мақсат"_s));
    layout->addWidget(s.body(u"Мақсатыңызға жету үшін тағы 15 минут оқу керек. Кешкі 21:00-де еске саламыз."_s));
    s.page.add(new AppPanel(column));
}

void chips(const Sample &s)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new AppInfoChip(u"12 тарау"_s, u"★"_s));
    row->addWidget(new AppInfoChip(u"4 сағат 20 минут"_s, u"♪"_s));
    // The trailing stretch takes the rest of the row, so the chips keep their natural width
    // instead of sharing out the full 352.
    row->addStretch();
    s.page.add(row);
}

void numbers(const Sample &s)
{
    // The page runs right to left in Zaze while digits are read left to right, so groups such as 1
    // 234 567 and endings such as the one in 3-басылым show whether the parts keep their order.
    s.page.add(s.title(u"Кітап 2024 жылы жарық көрді"_s));
    s.page.add(s.body(u"Оқырмандар саны: 1 234 567. Бағасы 2 500 теңге, 3-басылым."_s));
}

// A cover picture standing in for a child that fills its glass card to the edges.
class CoverStripes : public QWidget {
public:
    // A bare widget asks for no height of its own, so in a card it would shrink to nothing. A
    // caller that wants another height has to reset this minimum first, as clippedGlass does.
    CoverStripes() { setMinimumHeight(96); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor colours[] = {QColor::fromRgba(0xFF2F654B), QColor::fromRgba(0xFFE6A23C),
            QColor::fromRgba(0xFFD95D48), QColor::fromRgba(0xFF3B715C)};
        // Whole-number division loses up to three pixels: at a width of 355 the bands are 88 wide
        // and 3 are left over. The minimum of 1 keeps the step between bands from being zero on a
        // very narrow widget.
        const int band = qMax(1, width() / 4);
        // The last band takes what the first three leave and not the common width: at 355 it is
        // 355 - 264 = 91. So no unpainted strip is left at the right edge, where it could be
        // mistaken for part of the glass.
        for (int i = 0; i < 4; ++i)
            painter.fillRect(QRect(i * band, 0, i == 3 ? width() - 3 * band : band, height()), colours[i]);
    }
};

// Glass cards whose content reaches their edges: a cover in a card without padding, and a row of buttons placed
// straight into a card, as the action bar places its actions.
void clippedGlass(const Sample &s)
{
    // With no padding the stripes reach the rounded corners, so square corners sticking out of the
    // glass would be seen at once.
    s.page.add(new DiscoveryGlass(new CoverStripes, {.padding = {}, .radius = 24, .blur = true}));
    // This card gets no child through its constructor, so nothing inside gives it a size; the
    // fixed height below does that.
    auto *row = new DiscoveryGlass(nullptr, {.padding = {}, .radius = 28, .blur = true});
    row->setFixedHeight(64);
    auto *inside = new CoverStripes;
    // Must come before setGeometry. Qt holds a widget's geometry to its minimum size, so with the
    // 96 from the constructor still in force the requested height of 40 would become 96.
    inside->setMinimumHeight(0);
    inside->setParent(row);
    // Placed by hand and 400 wide in a card of 352, so it runs 48 past the right edge and is cut
    // there by the card. It is also 40 high in a card of 64, which leaves glass visible below it.
    inside->setGeometry(0, 0, 400, 40);
    s.page.add(row);
}

// Without a role the button keeps the theme's plain style for push buttons, the filled one. The
// text is converted before the button is made, since Qt's own button knows nothing of the scripts.
QPushButton *themedButton(const Sample &s, const QString &text, std::optional<ThemeRole> role = std::nullopt)
{
    auto *button = new QPushButton(s.shown(text));
    if (role)
        setThemeRole(button, *role);
    return button;
}

// The layout has no parent when it is returned, so the caller must hand it to the page, which then
// takes over both it and the widgets. The stretch at the end keeps the widgets at their natural
// width on the leading side.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets)
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(10);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    layout->addStretch();
    return layout;
}

// Qt's own widgets under the installed theme: app bar, divider, card, tab bar and chips.
void themeSurfaces(const Sample &s)
{
    // Roles tell the theme which look an ordinary Qt widget should have, so the same classes,
    // QFrame and QLabel, appear here as different components. Texts go through shown, because
    // these widgets do not convert them.
    auto *appBar = new QToolBar;
    setThemeRole(appBar, ThemeRole::AppBar);
    auto *back = new QToolButton;
    back->setText(u"←"_s);
    appBar->addWidget(back);
    appBar->addWidget(new QLabel(s.shown(u"Менің кітапханам"_s)));
    s.page.add(appBar);
    // A horizontal-line frame needs no role here: its shape is what marks it as a divider.
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    s.page.add(divider);

    auto *card = new QFrame;
    setThemeRole(card, ThemeRole::Card);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(20, 16, 20, 16);
    auto *cardTitle = new QLabel(s.shown(u"Абай жолы"_s));
    // The app bar's title style is used for the heading inside the card as well, so a change to
    // that style shows in two places of this picture.
    setThemeRole(cardTitle, ThemeRole::AppBarTitle);
    cardColumn->addWidget(cardTitle);
    cardColumn->addWidget(new QLabel(s.shown(u"Мұхтар Әуезов · 2 том"_s)));
    s.page.add(card);

    auto *tabs = new QTabBar;
    for (const QString &tab : {u"Кітаптар"_s, u"Аудио"_s, u"Мақалалар"_s})
        tabs->addTab(s.shown(tab));
    s.page.add(tabs);

    auto *chip = new QLabel(s.shown(u"12 тарау"_s));
    setThemeRole(chip, ThemeRole::Chip);
    auto *chip2 = new QLabel(s.shown(u"Классика"_s));
    setThemeRole(chip2, ThemeRole::Chip);
    s.page.add(row({chip, chip2}));
}

// The buttons: filled, disabled, outlined, text and the floating action button.
void themeButtons(const Sample &s)
{
    // Disabled through the widget's own state. The kit's GradientButton is different: there a null
    // handler does it.
    auto *disabled = themedButton(s, u"Жүктеу"_s);
    disabled->setEnabled(false);
    s.page.add(row({themedButton(s, u"Оқу"_s), disabled}));
    s.page.add(row({themedButton(s, u"Бас тарту"_s, ThemeRole::OutlinedButton),
        themedButton(s, u"Толығырақ"_s, ThemeRole::TextButton),
        themedButton(s, u"+"_s, ThemeRole::FloatingActionButton)}));
}

// A dialog as it sits inside a window: title in the title style, the content in the body style, its buttons.
void themeDialog(const Sample &s)
{
    // The plain widget flag makes the dialog an ordinary child that a layout can place. With its
    // usual flags a QDialog is a window of its own and would not appear on the page.
    auto *dialog = new QDialog(nullptr, Qt::Widget);
    // Has the style paint the dialog's background although it is no longer a window; otherwise the
    // backdrop could show through behind the texts.
    dialog->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    auto *title = new QLabel(s.shown(u"Кітапты өшіру керек пе?"_s));
    setThemeRole(title, ThemeRole::DialogTitle);
    column->addWidget(title);
    auto *body = new QLabel(s.shown(u"Кітап сөреден алынады, ал оқу орны сақталады."_s));
    // Without wrapping the label asks for the width of the whole sentence on one line and would
    // push the page wider than its 400.
    body->setWordWrap(true);
    column->addWidget(body);
    auto *buttons = new QHBoxLayout;
    // The stretch comes first, so the buttons gather at the trailing end: on the right in Cyrillic
    // and on the left in Zaze.
    buttons->addStretch();
    buttons->addWidget(themedButton(s, u"Бас тарту"_s, ThemeRole::TextButton));
    buttons->addWidget(themedButton(s, u"Өшіру"_s));
    column->addLayout(buttons);
    s.page.add(dialog);
}

// Text fields: the label, a plain field, one in error, and one in focus, with or without an error.
void themeFields(const Sample &s, bool error)
{
    // The flag touches the last field alone. The middle one is in error in both pictures, so each
    // picture shows an error without focus beside the focused field being compared.
    auto *label = new QLabel(s.shown(u"Электрондық пошта"_s));
    setThemeRole(label, ThemeRole::InputLabel);
    s.page.add(label);
    auto *plain = new QLineEdit;
    plain->setPlaceholderText(s.shown(u"Поштаңызды енгізіңіз"_s));
    s.page.add(plain);
    auto *wrong = new QLineEdit(u"abai@"_s);
    setInputError(wrong, true);
    s.page.add(wrong);
    // The text matches the state: a complete address when there is no error, a cut-off one when
    // there is. The error itself comes from setInputError, as nothing here checks the text.
    auto *focused = new QLineEdit(error ? u"abai@"_s : u"abai@mail.kz"_s);
    setInputError(focused, error);
    s.page.add(focused);
    // Here the focus is the subject of the picture. renderItem shows and activates the page before
    // giving it, since a hidden widget would be drawn without its focus style.
    s.page.focusWhenShown(focused);
}

// Each call makes a new empty store in memory, so the dialog finds no bookmark and nothing of the
// user's is read or written. The coroutine has no wait in it and finishes as soon as it runs.
QCoro::Task<std::shared_ptr<KvStore>> emptyBookmarkStore()
{
    co_return std::make_shared<MemoryStore>();
}

// The speech recognition model card in the states a user meets, from fixture facts.
void modelPanel(const Sample &s, const AiSecretaryModelPanelState::Facts &facts)
{
    auto *panel = new AiSecretaryModelPanel(nullptr);
    s.page.add(panel); // under the picture's settings before its texts are set
    panel->show(AiSecretaryModelPanelState::from(facts));
}

// Turns a state's name into a consistent set of facts; the names in use are downloading, pending,
// update, nothing, unavailable and error. For "unavailable" a model exists but its runtime is
// unsupported, so needsUpdate is true while canDownloadAvailable is false. An unknown name gives
// no error: it yields a model that is available and not installed.
AiSecretaryModelPanelState::Facts modelFacts(const char *state)
{
    // A std::string, so that the comparisons below look at the characters. Comparing the bare
    // pointers would compare addresses.
    const std::string name = state;
    AiSecretaryModelPanelState::Facts facts;
    facts.availableSizeBytes = 157286400; // 150 MiB
    facts.available = name != "nothing";
    facts.availableRuntimeSupported = name != "unavailable" && name != "nothing";
    facts.incompatibleUpdate = name == "unavailable";
    // Three of the six names have a model in place: pending, update and error. The local runtime
    // follows this value, so the two cannot disagree.
    facts.installed = name == "pending" || name == "update" || name == "error";
    facts.localRuntimeAvailable = facts.installed;
    // Derived from the earlier facts, so it has to stay below them. "error" is an installed model
    // that needs no update, although one is available; "nothing" needs none because there is none
    // to fetch.
    facts.needsUpdate = facts.available && name != "error";
    facts.canDownloadAvailable = facts.needsUpdate && facts.availableRuntimeSupported;
    facts.updatePending = name == "pending";
    // Both flags come from one comparison, so a download counts as busy and no other state does.
    facts.downloading = facts.busy = name == "downloading";
    // Set for each of the states, and of interest to "downloading" alone: the fraction 0.37 stands
    // for 37 per cent.
    facts.downloadProgress = 0.37;
    if (name == "error")
        facts.error = u"Network unreachable"_s;
    return facts;
}

// The bookmark dialog as the reader opens it over a page of "Абай жолы", with a note typed in.
void bookmarkDialog(const Sample &s)
{
    s.page.removeMargins();
    // Made with the page as parent, so that it can find the picture's settings while it builds its
    // texts. The last function argument is called by the dialog for its store and hands it an
    // empty one.
    auto *dialog = new BookmarkDialog(
        BookModel {.id = u"abai-joly"_s, .title = u"Абай жолы"_s}, 1480.0, nullptr, emptyBookmarkStore, &s.page);
    // With a parent a dialog still opens as a window of its own, so the flag is changed before it
    // goes into the page's layout.
    dialog->setWindowFlags(Qt::Widget);
    // The note field is found by its object name and used at once, so this name has to stay the
    // same as the one the dialog gives the field.
    dialog->findChild<QPlainTextEdit *>(u"bookmarkNoteField"_s)
        ->setPlainText(u"Абай мен Тоғжан алғаш кездесетін тұс, қайта оқу керек"_s);
    s.page.add(dialog);
}

// The order dialog of a merge of three voice notes, the last one attached from a file with a long name.
void voiceExportOrder(const Sample &s)
{
    QList<AiVoiceNote> notes;
    // The first two notes carry the same name, so the id and the length, 12.4 and 3 seconds, are
    // what tells them apart. The order of the rows is the order in which the dialog receives them.
    const struct {
        const char *id;
        QString name;
        double seconds;
    } rows[] = {{"n1", u"Дыбыс жазбасы"_s, 12.4}, {"n2", u"Дыбыс жазбасы"_s, 3},
        {"n3", u"Кездесу_хаттамасы_2025_наурыз_толық_нұсқасы.m4a"_s, 95.2}};
    for (const auto &row : rows) {
        AiVoiceNote note;
        note.id = QString::fromUtf8(row.id);
        note.name = row.name;
        note.seconds = row.seconds;
        notes << note;
    }
    auto *dialog = new VoiceExportOrderDialog(notes, &s.page);
    dialog->setWindowFlags(Qt::Widget);
    s.page.add(dialog);
}

// The WhatsApp sign-in panel as the sign-in screen embeds it, in the state `prepare` leaves it in. Nothing is sent:
// the pictures are drawn before any button could be pressed.
void whatsAppPanel(const Sample &s, const std::function<void(WhatsAppAuthPanel &)> &prepare)
{
    // Static, because the panel stays in use after this function returns, until the page is
    // destroyed; a local clock would be gone by then. All pictures of the panel share it.
    static SystemClock clock;
    // Made on the page, so that it finds the picture's settings from the start.
    auto *panel = new WhatsAppAuthPanel(UserService::instance(), clock, nullptr, nullptr, &s.page);
    // Runs when the panel is already a child of the page, so texts that a state reveals can find
    // the script. The layout takes the panel afterwards, with the size that this state asks for.
    prepare(*panel);
    s.page.add(panel);
}

// The common starting point of the code-entry pictures. Items that need another state change
// accountExists or retryAfterSeconds on a copy, since the constant is shared by them.
const WhatsAppOtpChallengeInfo kGalleryChallenge {u"gallery"_s, u"+77071234567"_s, true, 60};

// Sets the text from code, which raises the field's textChanged signal but not textEdited. The
// field is found by its object name and must exist.
void typePhone(WhatsAppAuthPanel &panel, const QString &typed)
{
    panel.findChild<QLineEdit *>(u"whatsapp-phone-field"_s)->setText(typed);
}

// The sign-in and registration screens over a service that sends nothing: the configuration is applied as if the
// back end had answered, and the loader itself answers "no" at once.
QCoro::Task<std::optional<SocialSignInSetup>> noSocialSetup(std::shared_ptr<UserService>, std::function<bool()>)
{
    // The answer "nothing set up" comes without any wait, so it cannot arrive later and undo the
    // setup that authScreen applies by hand.
    co_return std::nullopt;
}

// What both sign-in screens get in place of the program's own wiring. With no social sign-in and
// no opener for legal documents, those parts have nothing behind them; appleUnavailable swaps the
// former for the real one.
AuthScreenDependencies galleryAuthDependencies()
{
    // Its address goes into the returned structure and from there into the screen, so it has to
    // outlive this call.
    static SystemClock clock;
    // The user service is a single shared object that must not be deleted here. The shared pointer
    // is therefore built from an empty owner plus the address: it points at the service but owns
    // nothing, and letting go of it frees nothing.
    return {
        .clock = &clock,
        .makeUserService
        = [] { return std::shared_ptr<UserService>(std::shared_ptr<void>(), &UserService::instance()); },
        .loadSocialSetup = noSocialSetup,
        .socialSignIn = nullptr,
        .openLegalDocument = nullptr,
    };
}

// One builder for the sign-in and the registration screen, which share their dependencies and the
// applySocialSetup call. With no setup the screen stays as it was made; an empty prepare leaves
// its fields untouched.
template<typename Screen>
void authScreen(const Sample &s, std::optional<SocialSignInSetup> setup, const std::function<void(Screen &)> &prepare)
{
    s.page.removeMargins();
    // Made on the page, so that it finds the picture's settings from the start.
    auto *screen = new Screen(galleryAuthDependencies(), &s.page);
    // Applied before prepare, so that prepare works on the fields and buttons that this setup
    // leaves on the screen.
    if (setup)
        screen->applySocialSetup(*setup);
    // Items pass nullptr when there is nothing to prepare. An empty function counts as false, and
    // calling it would throw.
    if (prepare)
        prepare(*screen);
    s.page.add(screen);
    // Shown, as on screen, so that every text finds the picture's script.
    s.page.focusWhenShown(screen);
}

// The Apple button pressed on a screen wired as the program wires it: on Linux the platform has no Sign in with
// Apple, so the retry offer says so.
template<typename Screen>
void appleUnavailable(const Sample &s, const QString &keyPrefix)
{
    s.page.removeMargins();
    // A copy of the gallery's dependencies in which the social sign-in alone is the program's own.
    // The user service and the setup loader remain the ones used by the other pictures.
    AuthScreenDependencies dependencies = galleryAuthDependencies();
    dependencies.socialSignIn = accountPages::authDependencies(AppServices::current()).socialSignIn;
    auto *screen = new Screen(dependencies, &s.page);
    screen->applySocialSetup(SocialSignInSetup {.googleEnabled = true, .appleEnabled = true});
    s.page.add(screen);
    s.page.focusWhenShown(screen);
    // The button is found by a name made of the prefix, such as "login-apple-button", and clicked
    // while the page is still hidden, which works for an enabled button. The template keyword is
    // needed because the type of the screen is a template parameter. Parts of the answer that come
    // through posted events are handled in renderItem's passes.
    if (auto *apple = screen->template findChild<QPushButton *>(keyPrefix + u"-apple-button"_s))
        apple->click();
}

// The setup for the fullest sign-in picture. The mode says which way is open at first; the
// sign-in-busy item leaves it out and so gets the default.
const SocialSignInSetup kEveryWay {
    .googleEnabled = true, .appleEnabled = true, .whatsappEnabled = true, .mode = SignInMode::WhatsApp};

// The header card alone, so that its inside is exactly as wide as the picture's name says.
void authHeader(const Sample &s)
{
    // The sign is a code point from the private-use range, which ordinary text fonts give no
    // shape. The icon families set on the next line are what makes it appear.
    auto *badge = new AppIconBadge(QString(QChar(0xea77)));
    badge->setIconFamilies(AppFonts::familiesFor(AppFonts::icons));
    auto *header = new AuthHeaderContent(badge, u"Кіру"_s,
        u"Аккаунтыңызға қауіпсіз кіріп, кітап, медия және AI құралдарын бір жерден жалғастырыңыз."_s,
        {new AppInfoChip(u"Қауіпсіз кіру"_s, u"★"_s), new AppInfoChip(u"WhatsApp / Google / Apple"_s, u"★"_s),
            new AppInfoChip(u"Жылдам бастау"_s, u"★"_s)},
        &s.page);
    // The padding of 22 is part of the arithmetic behind the item's name: 511 - 48 for the page -
    // 44 for this card leaves 419. Changing it moves the two header items off the widths they are
    // named after.
    s.page.add(new AppPanel(header, {.padding = {22, 22, 22, 22}, .radius = 28}));
    s.page.focusWhenShown(header);
}

// The document screen fills the picture. It gets a link opener that opens nothing and answers
// false, so no browser can start while pictures are drawn.
void legalDocument(const Sample &s, LegalDocumentType type)
{
    s.page.removeMargins();
    s.page.add(
        new LegalDocumentScreen(type, {[](const QUrl &) { return false; }, u"https://example.com/licence"_s}, &s.page));
    // The screen was made inside the add call and no pointer to it was kept, so it is found again
    // by its type. The page holds just this one.
    s.page.focusWhenShown(s.page.findChild<LegalDocumentScreen *>());
}

// Release notes with every kind of line the card knows: a title, a "##" heading, bullets of the three markers, a
// short line ending in ":", an unknown section and a 41-character line ending in ":", which stays a body line.
const QString kReleaseNotes = u"# Zelmora 2.5\n\n## Added\n- Жүктелген кітаптарға арналған офлайн сөре\n"
                              u"• Іздеуде төте жазу\n\nFixed:\n* Желісіз іске қосқанда құлау\n"
                              u"Known issues:\n- Ұйқы режимінен кейін дыбыс тоқтауы мүмкін\n"
                              u"Жаңартудан соң кітаптарды қайта жүктеңіз:"_s;

// The update card as the home page lays it over its bottom, an ordinary and a forced release.
void updateCard(const Sample &s, bool forced)
{
    s.page.removeMargins();
    // The ordinary and the forced card are drawn from the same version and notes and differ in
    // isForceUpdate alone, so a difference between the two pictures comes from that flag.
    const UpdateInfo info {.version = u"2.5.0"_s,
        .buildNumber = 61,
        .releaseNotes = kReleaseNotes,
        .isForceUpdate = forced,
        .sha256 = u"9f2c"_s};
    // Made on its page, as the home page makes it, so its texts find the page's script settings.
    s.page.add(new UpdateNotification(
        info, [] {}, [] {}, &s.page));
}

// The dialog "Қазір жаңарту" opens while the release downloads, before a size is known and at 0.426.
void updateDownloadDialog(const Sample &s, double fraction)
{
    s.page.removeMargins();
    // The cancel handler is empty and no download runs; the dialog shows what setProgress gives it
    // and nothing moves it on.
    auto *dialog = new UpdateDownloadDialog([] {}, &s.page);
    dialog->setWindowFlags(Qt::Widget);
    // A fraction and not a percentage. The second item passes 0.426, that is 42.6 per cent, which
    // rounds to the 43 in the item's name.
    dialog->setProgress(fraction);
    s.page.add(dialog);
}

// The settings panel over a controller of its own whose store holds the picture's script and, in the dark look,
// the dark surface; with the reading format as the book reader opens it, or without as the home page does.
void settingsPanel(const Sample &s, bool withFormat)
{
    // Static for the same reason as in the other builders: the controller made below lives on with
    // the page after this function has returned.
    static SystemClock clock;
    const DisplaySettings *shown = DisplaySettings::find(&s.page);
    auto store = std::make_shared<MemoryStore>();
    // The memory store writes at once, so each task has finished when it returns.
    (void)store->setBool(u"global_useZazeScript"_s, shown != nullptr && shown->useZaze());
    (void)store->setBool(u"global_isDarkMode"_s, s.dark);
    (void)store->setInt(
        u"global_backgroundColor"_s, s.dark ? SettingsController::kDarkSurface : SettingsController::kWhite);
    // Made after the store has been filled, because the controller reads its values from there. It
    // gets no sync, country detection or remote voice, so it has nothing but the store to go by.
    // The page owns it and keeps it there for the panel.
    auto *controller = new SettingsController(
        {.clock = clock, .store = store, .sync = nullptr, .detectCountry = nullptr, .adoptRemoteVoice = nullptr},
        &s.page);
    // Loading finishes through the event loop, so the loop is turned until the controller reports
    // that it is loaded. The limit of 1000 turns keeps a controller that does not load from
    // hanging the run; the panel is then drawn with what it has.
    for (int turn = 0; turn < 1000 && !controller->isLoaded(); ++turn)
        QCoreApplication::processEvents();
    // Left empty unless the format is wanted. The presence of the callback is the signal to the
    // panel, and the one given does nothing when it is called.
    SettingsPanel::OnPageTurnModeChanged onChanged;
    if (withFormat)
        onChanged = [](bool) {};
    s.page.add(new SettingsPanel(*controller, true, onChanged), Qt::AlignHCenter);
}

// The snack bars float at the bottom of their page, where their messenger places them at once.
void snackBar(const Sample &s, const std::function<void(QWidget *)> &show)
{
    // The messenger is given the page itself and no piece is added to the column. Nothing
    // therefore gives the page a height, which is why the snack bar items have to state one.
    show(&s.page);
}

// The gallery's contents in drawing order, which is also the order on the contact sheets. The
// functions and lambdas here capture nothing, so an entry keeps no state from one look to the
// next. A piece that fills its page or floats over it needs a height; one that sizes itself takes
// zero.
const Item kItems[] = {
    {"scaffold", 400, 640, scaffold},
    {"tab-bar", 480, 0, [](const Sample &s) { s.page.add(new GlassTabBar(kTabs)); }},
    {"tab-bar-compact", 360, 0, [](const Sample &s) { s.page.add(new GlassTabBar(kTabs)); }},
    {"tab-header", 480, 0, [](const Sample &s) { s.page.add(new GlassTabHeader(new GlassTabBar(kTabs))); }},
    {"tab-header-compact", 360, 0, [](const Sample &s) { s.page.add(new GlassTabHeader(new GlassTabBar(kTabs))); }},
    {"action-bar", 800, 0, actionBar},
    {"action-bar-compact", 400, 0, actionBar},
    {"icon-button", 160, 0,
        [](const Sample &s) {
            // A row with a trailing stretch, so that the round buttons stay together at the
            // leading edge of the 160-wide page.
            auto *row = new QHBoxLayout;
            row->addWidget(new GlassIconButton(
                u"←"_s, [] {}, u"Артқа"_s));
            row->addWidget(new GlassIconButton(
                u"☰"_s, [] {}, u"Мәзір"_s));
            row->addStretch();
            s.page.add(row);
        }},
    {"script-toggle", 160, 0, [](const Sample &s) { s.page.add(new DiscoveryScriptToggle, Qt::AlignLeft); }},
    {"panel", 400, 0, panels},
    {"info-chip", 400, 0, chips},
    {"icon-badge", 160, 0, [](const Sample &s) { s.page.add(new AppIconBadge(u"♪"_s), Qt::AlignLeft); }},
    {"gradient-button", 400, 0,
        [](const Sample &s) { s.page.add(new GradientButton([] {}, Sample::label(u"Оқуды бастау"_s))); }},
    {"gradient-button-disabled", 400, 0,
        [](const Sample &s) { s.page.add(new GradientButton(nullptr, Sample::label(u"Оқуды бастау"_s))); }},
    {"zaze-text", 400, 0, numbers},
    {"glass-clipped", 400, 0, clippedGlass},
    {"theme-surfaces", 400, 0, themeSurfaces},
    {"theme-buttons", 400, 0, themeButtons},
    {"theme-dialog", 400, 0, themeDialog},
    {"theme-fields-focused", 400, 0, [](const Sample &s) { themeFields(s, false); }},
    {"theme-fields-focused-error", 400, 0, [](const Sample &s) { themeFields(s, true); }},
    {"bookmark-dialog", 440, 0, bookmarkDialog},
    {"voice-export-order", 480, 0, voiceExportOrder},
    {"ai-secretary-idle", 520, 1700,
        [](const Sample &s) {
            // The secretary's screen is given the page when it is made and brings its own
            // surroundings, so the margins go and no refresh follows. The four looks use the same
            // size, which lets them be compared side by side.
            s.page.removeMargins();
            s.page.add(gallerySecretary::screen(gallerySecretary::SecretaryLook::Idle, &s.page));
        }},
    {"ai-secretary-recording", 520, 1700,
        [](const Sample &s) {
            s.page.removeMargins();
            s.page.add(gallerySecretary::screen(gallerySecretary::SecretaryLook::Recording, &s.page));
        }},
    {"ai-secretary-processing", 520, 1700,
        [](const Sample &s) {
            s.page.removeMargins();
            s.page.add(gallerySecretary::screen(gallerySecretary::SecretaryLook::Processing, &s.page));
        }},
    {"ai-secretary-editor-load-failed", 520, 1700,
        [](const Sample &s) {
            s.page.removeMargins();
            s.page.add(gallerySecretary::screen(gallerySecretary::SecretaryLook::LoadFailed, &s.page));
        }},
    {"ai-secretary-history-empty", 420, 0, [](const Sample &s) { s.page.add(gallerySecretary::history(false, &s.page)); }},
    {"ai-secretary-history-filled", 420, 0, [](const Sample &s) { s.page.add(gallerySecretary::history(true, &s.page)); }},
    {"ai-secretary-discard-dialog", 440, 0, [](const Sample &s) { s.page.add(gallerySecretary::discardDialog(&s.page)); }},
    {"ai-secretary-entry-card", 420, 0, [](const Sample &s) { s.page.add(gallerySecretary::entryCard()); }},
    {"article-action-bar-0", 420, 0,
        [](const Sample &s) { s.page.add(galleryArticles::actionBar(0, false, false, false)); }},
    {"article-action-bar-73", 420, 0,
        [](const Sample &s) { s.page.add(galleryArticles::actionBar(73, true, false, false)); }},
    {"article-action-bar-100-exporting", 420, 0,
        [](const Sample &s) { s.page.add(galleryArticles::actionBar(100, true, true, true)); }},
    {"article-exit-dialog", 420, 0,
        [](const Sample &s) {
            QDialog *dialog = buildArticleExitDialog(nullptr);
            // The dialog was made without a parent and would count as a window. The flag has to
            // change before the page's layout takes it.
            dialog->setWindowFlags(Qt::Widget);
            dialog->setAttribute(Qt::WA_StyledBackground);
            s.page.add(dialog); // on the page first, so its texts find the picture's script
            ScriptTexts::refresh(dialog);
        }},
    {"article-share-sheet", 420, 640,
        [](const Sample &s) {
            s.page.removeMargins();
            auto *host = new QWidget;
            // The sheet opens over this host, which is otherwise empty and would have no height.
            // The value repeats the item's own height and has to change with it.
            host->setMinimumHeight(640);
            s.page.add(host); // on the page first, so the sheet's texts find the picture's script
            galleryArticles::openShareSheet(host);
        }},
    {"reader-loaded", 420, 640,
        [](const Sample &s) {
            s.page.removeMargins();
            s.page.add(galleryReader::loadedReader(&s.page));
        }},
    {"reader-controls-hidden", 420, 640,
        [](const Sample &s) {
            s.page.removeMargins();
            s.page.add(galleryReader::loadedReader(&s.page, true));
        }},
    {"reader-book-scroll", 820, 1500,
        [](const Sample &s) {
            s.page.removeMargins();
            // The reader is made on the page, put into its layout, and given its book after that.
            // The flag chooses between scrolling, false, and page by page, true; the pictures of
            // paged reading use a lower page of 860 in place of 1500.
            QWidget *reader = galleryReader::fixtureBookReader(&s.page, false);
            s.page.add(reader);
            galleryReader::showFixtureBook(&s.page, reader);
        }},
    {"book-edit-inline", 820, 1100,
        [](const Sample &s) {
            s.page.removeMargins();
            // The four editing pictures take the same three steps: make the reader, place it, then
            // bring it into one editing look. They differ in the Look value alone.
            QWidget *reader = galleryBookEditing::editingReader(&s.page);
            s.page.add(reader);
            galleryBookEditing::showEditing(&s.page, reader, galleryBookEditing::Look::InlineEditor);
        }},
    {"book-edit-bulk", 820, 1100,
        [](const Sample &s) {
            s.page.removeMargins();
            QWidget *reader = galleryBookEditing::editingReader(&s.page);
            s.page.add(reader);
            galleryBookEditing::showEditing(&s.page, reader, galleryBookEditing::Look::BulkMode);
        }},
    {"book-edit-image", 820, 1100,
        [](const Sample &s) {
            s.page.removeMargins();
            QWidget *reader = galleryBookEditing::editingReader(&s.page);
            s.page.add(reader);
            galleryBookEditing::showEditing(&s.page, reader, galleryBookEditing::Look::ImageEdit);
        }},
    {"book-edit-sending", 820, 1100,
        [](const Sample &s) {
            s.page.removeMargins();
            QWidget *reader = galleryBookEditing::editingReader(&s.page);
            s.page.add(reader);
            galleryBookEditing::showEditing(&s.page, reader, galleryBookEditing::Look::Sending);
        }},
    {"book-edit-exit-dialog", 420, 0,
        [](const Sample &s) { s.page.add(galleryBookEditing::exitDialog(&s.page)); }},
    {"book-edit-delete-dialog", 420, 0,
        [](const Sample &s) { s.page.add(galleryBookEditing::deleteDialog(&s.page)); }},
    {"reader-book-pages", 820, 860,
        [](const Sample &s) {
            s.page.removeMargins();
            QWidget *reader = galleryReader::fixtureBookReader(&s.page, true);
            s.page.add(reader);
            // The last argument says how far into the book the picture is: 1 here and 2 in the
            // next item, which is otherwise the same.
            galleryReader::showFixtureBook(&s.page, reader, 1);
        }},
    {"reader-book-pages-later", 820, 860,
        [](const Sample &s) {
            s.page.removeMargins();
            QWidget *reader = galleryReader::fixtureBookReader(&s.page, true);
            s.page.add(reader);
            galleryReader::showFixtureBook(&s.page, reader, 2);
        }},
    {"reader-top-bar-scroll", 560, 0,
        [](const Sample &s) { s.page.add(galleryReader::topBar(&s.page, false, false)); }},
    {"reader-top-bar-pages-contents-open", 560, 0,
        [](const Sample &s) { s.page.add(galleryReader::topBar(&s.page, true, true)); }},
    {"reader-top-bar-pdf", 420, 0, [](const Sample &s) { s.page.add(galleryBookExport::topBar(&s.page, false)); }},
    {"reader-top-bar-pdf-busy", 420, 0,
        [](const Sample &s) { s.page.add(galleryBookExport::topBar(&s.page, true)); }},
    {"reader-top-bar-docx-busy", 420, 0,
        [](const Sample &s) { s.page.add(galleryBookExport::topBarBusy(&s.page, true, false)); }},
    {"reader-top-bar-page-image-busy", 420, 0,
        [](const Sample &s) { s.page.add(galleryBookExport::topBarBusy(&s.page, false, true)); }},
    {"book-export-dialog", 480, 700,
        [](const Sample &s) { s.page.add(galleryBookExport::optionsDialog(&s.page, false)); }},
    {"book-export-dialog-error", 480, 700,
        [](const Sample &s) { s.page.add(galleryBookExport::optionsDialog(&s.page, true)); }},
    {"book-pdf-page-colour", 440, 0, [](const Sample &s) { s.page.add(galleryBookExport::pdfPage(&s.page, false)); }},
    {"book-pdf-page-mono", 440, 0, [](const Sample &s) { s.page.add(galleryBookExport::pdfPage(&s.page, true)); }},
    {"reader-top-bar-narrow", 340, 0, [](const Sample &s) { s.page.add(galleryReader::topBar(&s.page, true, false)); }},
    {"reader-page-dock-first", 460, 0, [](const Sample &s) { s.page.add(galleryReader::pageDock(&s.page, 0, 12)); }},
    {"reader-page-dock-middle", 460, 0, [](const Sample &s) { s.page.add(galleryReader::pageDock(&s.page, 6, 12)); }},
    {"reader-page-dock-last", 460, 0, [](const Sample &s) { s.page.add(galleryReader::pageDock(&s.page, 11, 12)); }},
    {"reader-contents-panel-empty", 360, 0,
        [](const Sample &s) { s.page.add(galleryReader::contentsPanel(&s.page, false)); }},
    {"reader-contents-panel-filled", 360, 0,
        [](const Sample &s) { s.page.add(galleryReader::contentsPanel(&s.page, true)); }},
    {"reader-bookmarks-panel-empty", 340, 0,
        [](const Sample &s) { s.page.add(galleryReader::bookmarksPanel(&s.page, false)); }},
    {"reader-bookmarks-panel-filled", 340, 0,
        [](const Sample &s) { s.page.add(galleryReader::bookmarksPanel(&s.page, true)); }},
    {"reader-frame-pages-contents", 820, 860,
        [](const Sample &s) {
            s.page.removeMargins();
            QWidget *reader = galleryReader::fixtureBookReader(&s.page, true);
            s.page.add(reader);
            galleryReader::showFixtureBook(&s.page, reader, 1);
            // Opened after the book is on show, so that the panel has the book's contents to list.
            // The flag picks the contents panel with true and the bookmarks panel with false.
            galleryReader::openPanel(reader, true);
        }},
    {"reader-frame-scroll-bookmarks", 820, 1500,
        [](const Sample &s) {
            s.page.removeMargins();
            QWidget *reader = galleryReader::fixtureBookReader(&s.page, false);
            s.page.add(reader);
            galleryReader::showFixtureBook(&s.page, reader);
            galleryReader::openPanel(reader, false);
        }},
    {"reader-search-panel-empty", 400, 0,
        [](const Sample &s) { s.page.add(galleryReader::searchPanel(&s.page, false)); }},
    {"reader-search-panel-results", 400, 0,
        [](const Sample &s) { s.page.add(galleryReader::searchPanel(&s.page, true)); }},
    {"reader-book-painters", 740, 0, [](const Sample &s) { s.page.add(galleryReader::bookPainters(s.dark)); }},
    {"model-panel-downloading", 420, 0, [](const Sample &s) { modelPanel(s, modelFacts("downloading")); }},
    {"model-panel-update-pending", 420, 0, [](const Sample &s) { modelPanel(s, modelFacts("pending")); }},
    {"model-panel-installed-with-update", 420, 0, [](const Sample &s) { modelPanel(s, modelFacts("update")); }},
    {"model-panel-nothing-available", 420, 0, [](const Sample &s) { modelPanel(s, modelFacts("nothing")); }},
    {"model-panel-unavailable", 420, 0, [](const Sample &s) { modelPanel(s, modelFacts("unavailable")); }},
    {"model-panel-error", 420, 0, [](const Sample &s) { modelPanel(s, modelFacts("error")); }},
    {"whatsapp-phone-empty", 420, 0, [](const Sample &s) { whatsAppPanel(s, [](WhatsAppAuthPanel &) {}); }},
    {"whatsapp-phone-recognised", 420, 0,
        [](const Sample &s) { whatsAppPanel(s, [](WhatsAppAuthPanel &p) { typePhone(p, u"8 707 123 45 67"_s); }); }},
    {"whatsapp-phone-error", 420, 0,
        [](const Sample &s) {
            whatsAppPanel(s, [](WhatsAppAuthPanel &p) {
                // Eight digits, where the numbers given as examples in the message below have ten
                // after the country prefix, so the typed number and the error fit together.
                typePhone(p, u"607 123 45"_s);
                // Comes after the number has been typed, so that whatever the panel does when its
                // text changes is already over and cannot take the message away.
                p.setErrorText(u"WhatsApp нөмірін дұрыс енгізіңіз (мысалы: 707 123 45 67, 8 707 123 45 67 немесе "
                               u"+7 707 123 45 67)."_s);
            });
        }},
    {"whatsapp-code-existing", 420, 0,
        [](const Sample &s) {
            whatsAppPanel(s, [](WhatsAppAuthPanel &p) {
                // The challenge comes first, because it moves the panel from the phone step to the
                // code step, and the code field is filled after that.
                p.showChallenge(kGalleryChallenge);
                p.findChild<QLineEdit *>(u"whatsapp-otp-field"_s)->setText(u"4829"_s);
            });
        }},
    {"whatsapp-code-new-account", 420, 0,
        [](const Sample &s) {
            whatsAppPanel(s, [](WhatsAppAuthPanel &p) {
                // Changed on a copy; the constant stays as it is for the other code pictures and
                // for the next look.
                WhatsAppOtpChallengeInfo challenge = kGalleryChallenge;
                // With no account behind the number the panel asks for a name as well, and it is
                // the name field, not the code field, that this picture fills.
                challenge.accountExists = false;
                challenge.retryAfterSeconds = 0;
                p.showChallenge(challenge);
                p.findChild<QLineEdit *>(u"whatsapp-name-field"_s)->setText(u"Сәрдин"_s);
            });
        }},
    {"whatsapp-code-error", 420, 0,
        [](const Sample &s) {
            whatsAppPanel(s, [](WhatsAppAuthPanel &p) {
                WhatsAppOtpChallengeInfo challenge = kGalleryChallenge;
                // A value below the 60 of the shared challenge, so this picture shows the wait for
                // a new code partly run down.
                challenge.retryAfterSeconds = 42;
                p.showChallenge(challenge);
                p.findChild<QLineEdit *>(u"whatsapp-otp-field"_s)->setText(u"482913"_s);
                p.setErrorText(u"Растау коды қате немесе мерзімі өтіп кетті"_s);
            });
        }},
    {"sign-in-password", 480, 1180, [](const Sample &s) { authScreen<LoginScreen>(s, std::nullopt, nullptr); }},
    {"sign-in-every-way", 480, 1320, [](const Sample &s) { authScreen<LoginScreen>(s, kEveryWay, nullptr); }},
    {"sign-in-busy", 480, 1320,
        [](const Sample &s) {
            authScreen<LoginScreen>(
                s, SocialSignInSetup {.googleEnabled = true, .appleEnabled = true}, [](LoginScreen &screen) {
                    screen.findChild<QLineEdit *>(u"login-username-field"_s)->setText(u"asel"_s);
                    screen.findChild<QLineEdit *>(u"login-password-field"_s)->setText(u"secret1"_s);
                    // Done last, when both fields hold their text, so that the busy state is drawn
                    // over a filled form. No request is running behind it.
                    screen.setBusyForPicture(true);
                });
        }},
    {"sign-in-apple-unavailable", 480, 1180, [](const Sample &s) { appleUnavailable<LoginScreen>(s, u"login"_s); }},
    {"register-apple-unavailable", 480, 1500,
        [](const Sample &s) { appleUnavailable<RegisterScreen>(s, u"register"_s); }},
    {"register-field-errors", 480, 1500,
        [](const Sample &s) {
            authScreen<RegisterScreen>(s, std::nullopt, [](RegisterScreen &screen) {
                // Six characters with its spaces but two without them, so the field is in error
                // only if the check counts the name without the blanks around it.
                screen.findChild<QLineEdit *>(u"register-username-field"_s)->setText(u"  ab  "_s);
                // Has text on both sides of the at sign but no dot after it, so a check that
                // merely looks for the at sign would let it pass.
                screen.findChild<QLineEdit *>(u"register-email-field"_s)->setText(u"a@b"_s);
                screen.findChild<QLineEdit *>(u"register-password-field"_s)->setText(u"secret1"_s);
                // Differs from the password by a trailing space and nothing else. The two are
                // unequal only if they are compared as typed, without trimming.
                screen.findChild<QLineEdit *>(u"register-confirm-field"_s)->setText(u"secret1 "_s);
                // Runs the form's own checks without pressing its button, so the messages under
                // the fields appear and nothing is sent.
                screen.validate();
            });
        }},
    // The page's margins (24) and the card's padding (22) leave the header 419 and 420 wide.
    {"auth-header-419", 511, 0, authHeader},
    {"auth-header-420", 512, 0, authHeader},
    {"legal-privacy-policy", 480, 1500, [](const Sample &s) { legalDocument(s, LegalDocumentType::privacyPolicy); }},
    {"legal-terms-of-use", 480, 760, [](const Sample &s) { legalDocument(s, LegalDocumentType::termsOfUse); }},
    {"update-card", 480, 0, [](const Sample &s) { updateCard(s, false); }},
    {"update-card-forced", 480, 0, [](const Sample &s) { updateCard(s, true); }},
    {"update-download", 400, 0, [](const Sample &s) { updateDownloadDialog(s, 0.0); }},
    {"update-download-43", 400, 0, [](const Sample &s) { updateDownloadDialog(s, 0.426); }},
    {"settings-panel", 388, 0, [](const Sample &s) { settingsPanel(s, false); }},
    {"settings-panel-format", 388, 0, [](const Sample &s) { settingsPanel(s, true); }},
    {"snack-error", 400, 120,
        [](const Sample &s) {
            snackBar(s, [](QWidget *w) {
                showErrorSnackBar(w, u"Кітапты жүктеу сәтсіз аяқталды. Интернетті тексеріп, қайта көріңіз."_s);
            });
        }},
    {"snack-info", 400, 100,
        [](const Sample &s) { snackBar(s, [](QWidget *w) { showInfoSnackBar(w, u"Бетбелгі сақталды"_s); }); }},
    {"snack-info-action", 400, 100,
        [](const Sample &s) {
            snackBar(s, [](QWidget *w) {
                // The one snack bar item with an action and a duration of its own. The action does
                // nothing; the label and the room it takes from the message are what the picture
                // shows.
                showInfoSnackBar(w, u"Кітап сөреден алынды"_s, SnackBarAction {u"Қайтару"_s, [] {}}, 6s);
            });
        }},
    {"snack-success", 400, 100,
        [](const Sample &s) { snackBar(s, [](QWidget *w) { showSuccessSnackBar(w, u"Кітап сөреге қосылды"_s); }); }},
    {"callouts-flowing", 480, 0, [](const Sample &s) { s.page.add(gallerySegments::flowingCallouts(s.content())); }},
    {"callouts-blocks", 480, 0, [](const Sample &s) { s.page.add(gallerySegments::blockCallouts(s.content())); }},
    {"callouts-table-and-flat", 480, 0,
        [](const Sample &s) { s.page.add(gallerySegments::tableAndFlatCallouts(s.content())); }},
    {"tables", 480, 0, [](const Sample &s) { s.page.add(gallerySegments::tables(s.content())); }},
    {"rich-segments", 480, 0, [](const Sample &s) { s.page.add(gallerySegments::richSegments(s.content())); }},
    {"karaoke-segments", 480, 0, [](const Sample &s) { s.page.add(gallerySegments::karaokeSegments(s.content())); }},
    {"read-aloud-orb-play", 224, 0, [](const Sample &s) { readAloudOrb(s, ZelmoraTtsPlaybackPhase::idle, 0.0); }},
    {"read-aloud-orb-pause", 224, 0, [](const Sample &s) { readAloudOrb(s, ZelmoraTtsPlaybackPhase::playing, 0.0); }},
    {"read-aloud-orb-busy", 224, 0,
        [](const Sample &s) { readAloudOrb(s, ZelmoraTtsPlaybackPhase::synthesizing, 0.0); }},
    {"read-aloud-orb-download-1", 224, 0,
        [](const Sample &s) { readAloudOrb(s, ZelmoraTtsPlaybackPhase::downloadingModel, 0.01); }},
    {"read-aloud-orb-download-37", 224, 0,
        [](const Sample &s) { readAloudOrb(s, ZelmoraTtsPlaybackPhase::downloadingModel, 0.37); }},
    {"reader-tts-orb", 420, 0, [](const Sample &s) { readerReadAloud(s, u"idle"_s); }},
    {"reader-tts-dock-download-0005", 560, 0, [](const Sample &s) { readerReadAloud(s, u"download-0005"_s); }},
    {"reader-tts-dock-download-40", 560, 0, [](const Sample &s) { readerReadAloud(s, u"download-40"_s); }},
    {"reader-tts-dock-error-signin", 560, 0, [](const Sample &s) { readerReadAloud(s, u"error-signin"_s); }},
    {"reader-tts-dock-error-retry", 560, 0, [](const Sample &s) { readerReadAloud(s, u"error-retry"_s); }},
    {"reader-tts-dock-busy", 560, 0, [](const Sample &s) { readerReadAloud(s, u"busy"_s); }},
    {"reader-tts-dock-playing", 560, 0, [](const Sample &s) { readerReadAloud(s, u"playing"_s); }},
    {"reader-tts-dock-playing-narrow", 360, 0, [](const Sample &s) { readerReadAloud(s, u"playing"_s); }},
    {"reader-tts-voice-picker", 430, 0,
        [](const Sample &s) { s.page.add(galleryReadAloud::voicePicker(s.dark, s.content().zaze, u"кітап"_s)); }},
    {"reader-tts-rhythm-dialog", 420, 0,
        [](const Sample &s) { s.page.add(galleryReadAloud::rhythmDialog(s.content().zaze)); }},
    {"read-aloud-dock-narrow", 300, 0, readAloudDock},
    {"read-aloud-dock-wide", 720, 0, readAloudDock},
    {"rich-segment-callouts", 480, 0,
        [](const Sample &s) { s.page.add(gallerySegments::richSegmentCallouts(s.content())); }},
    {"home-nav-bar-home", 480, 0,
        [](const Sample &s) { s.page.add(galleryHome::navigationBar(HomeRootTab::Home, &s.page)); }},
    {"home-nav-bar-media", 480, 0,
        [](const Sample &s) { s.page.add(galleryHome::navigationBar(HomeRootTab::Media, &s.page)); }},
    {"home-nav-bar-ai", 480, 0,
        [](const Sample &s) { s.page.add(galleryHome::navigationBar(HomeRootTab::Ai, &s.page)); }},
    {"home-nav-bar-profile", 480, 0,
        [](const Sample &s) { s.page.add(galleryHome::navigationBar(HomeRootTab::Profile, &s.page)); }},
    {"home-page-update-card", 430, 820,
        [](const Sample &s) {
            s.page.removeMargins();
            // The height is handed over as well as the page, since the home page lays an update
            // card over its bottom edge; the flag at the end asks for that card. The staff item
            // passes false.
            s.page.add(galleryHome::homePage(&s.page, s.page.fixedHeight(), true));
        }},
    {"home-page-staff", 430, 820,
        [](const Sample &s) {
            s.page.removeMargins();
            s.page.add(galleryHome::homePage(&s.page, s.page.fixedHeight(), false));
        }},
    {"home-offline-bundle-dialog", 430, 0,
        [](const Sample &s) { s.page.add(galleryHome::offlineBundleDialog(&s.page)); }},
    {"songs-playing", 430, 2000, [](const Sample &s) { songsPage(s, gallerySongs::State::Playing); }},
    {"songs-performer-tab", 430, 1900, [](const Sample &s) { songsPage(s, gallerySongs::State::PerformerTab); }},
    {"songs-year-tab", 430, 1900, [](const Sample &s) { songsPage(s, gallerySongs::State::YearTab); }},
    {"songs-style-tab", 430, 1900, [](const Sample &s) { songsPage(s, gallerySongs::State::StyleTab); }},
    {"songs-saved-tab", 430, 1600, [](const Sample &s) { songsPage(s, gallerySongs::State::SavedTab); }},
    {"songs-summary", 430, 1700, [](const Sample &s) { songsPage(s, gallerySongs::State::Summary); }},
    {"songs-offline", 430, 1500, [](const Sample &s) { songsPage(s, gallerySongs::State::Offline); }},
    {"songs-empty", 430, 1500, [](const Sample &s) { songsPage(s, gallerySongs::State::Empty); }},
    {"songs-offline-empty", 430, 1300, [](const Sample &s) { songsPage(s, gallerySongs::State::OfflineEmpty); }},
    {"songs-loading-more", 430, 1900, [](const Sample &s) { songsPage(s, gallerySongs::State::LoadMore); }},
    {"songs-artwork-growing", 430, 1900,
        [](const Sample &s) { songsChangePage(s, gallerySongs::Change::ArtworkGrows); }},
    {"songs-tab-moving", 430, 1900, [](const Sample &s) { songsChangePage(s, gallerySongs::Change::TabMoves); }},
    {"songs-pill-choosing", 430, 1900,
        [](const Sample &s) { songsChangePage(s, gallerySongs::Change::PillChosen); }},
    {"profile-guest", 430, 1000, [](const Sample &s) { profilePage(s, galleryProfile::State::Guest); }},
    {"profile-signed-in", 430, 3000, [](const Sample &s) { profilePage(s, galleryProfile::State::SignedIn); }},
    {"profile-signed-in-update", 430, 3000,
        [](const Sample &s) { profilePage(s, galleryProfile::State::SignedInWithUpdate); }},
    {"profile-stats-loading", 430, 1000, [](const Sample &s) { profilePage(s, galleryProfile::State::StatsLoading); }},
    {"profile-administrator", 430, 3400, [](const Sample &s) { profilePage(s, galleryProfile::State::Administrator); }},
    {"home-discovery-360", 360, 3900, [](const Sample &s) { discoveryPage(s, galleryDiscovery::View::Full); }},
    {"home-discovery-600", 600, 3300, [](const Sample &s) { discoveryPage(s, galleryDiscovery::View::Full); }},
    {"home-discovery-1280", 1280, 2300, [](const Sample &s) { discoveryPage(s, galleryDiscovery::View::Full); }},
    {"home-discovery-day-pick", 430, 2600, [](const Sample &s) { discoveryPage(s, galleryDiscovery::View::DayPick); }},
    {"home-hint-offline", 430, 0,
        [](const Sample &s) {
            sheetPicture(s, galleryDiscovery::hintCard(galleryDiscovery::Hint::OfflineBundle, s.dark));
        }},
    {"home-hint-report", 430, 0,
        [](const Sample &s) { sheetPicture(s, galleryDiscovery::hintCard(galleryDiscovery::Hint::Report, s.dark)); }},
    {"home-hint-busy", 430, 0,
        [](const Sample &s) { sheetPicture(s, galleryDiscovery::hintCard(galleryDiscovery::Hint::Busy, s.dark)); }},
    {"search-idle", 430, 900, [](const Sample &s) { searchPage(s, gallerySearch::State::Idle); }},
    {"search-results", 430, 1500, [](const Sample &s) { searchPage(s, gallerySearch::State::Results); }},
    {"search-no-results", 430, 700, [](const Sample &s) { searchPage(s, gallerySearch::State::NoResults); }},
    {"search-failure", 430, 600, [](const Sample &s) { searchPage(s, gallerySearch::State::Failure); }},
    // The page's margins (24 a side) and the card's padding (14 a side) leave the circles 419 and 460 wide.
    {"author-circles-loading", 480, 0,
        [](const Sample &s) { s.page.add(galleryAuthors::section(galleryAuthors::State::Loading, &s.page)); }},
    {"author-circles-419", 495, 0,
        [](const Sample &s) { s.page.add(galleryAuthors::section(galleryAuthors::State::Circles, &s.page)); }},
    {"author-circles-460", 536, 0,
        [](const Sample &s) { s.page.add(galleryAuthors::section(galleryAuthors::State::Circles, &s.page)); }},
    {"author-profile-all", 430, 3000,
        [](const Sample &s) { authorProfilePage(s, galleryAuthorProfile::State::Profile, u"all"_s); }},
    {"author-profile-works", 430, 1100,
        [](const Sample &s) { authorProfilePage(s, galleryAuthorProfile::State::Profile, u"works"_s); }},
    {"author-profile-biography", 430, 1100,
        [](const Sample &s) { authorProfilePage(s, galleryAuthorProfile::State::Profile, u"biography"_s); }},
    {"author-profile-article", 430, 1300,
        [](const Sample &s) { authorProfilePage(s, galleryAuthorProfile::State::Profile, u"article"_s); }},
    {"author-profile-essay", 430, 1000,
        [](const Sample &s) { authorProfilePage(s, galleryAuthorProfile::State::Profile, u"essay"_s); }},
    {"author-profile-memoir", 430, 1000,
        [](const Sample &s) { authorProfilePage(s, galleryAuthorProfile::State::Profile, u"memoir"_s); }},
    {"author-profile-media", 430, 1000,
        [](const Sample &s) { authorProfilePage(s, galleryAuthorProfile::State::Profile, u"media"_s); }},
    {"author-profile-media-failure", 430, 1000,
        [](const Sample &s) { authorProfilePage(s, galleryAuthorProfile::State::MediaFailure, u"media"_s); }},
    {"author-profile-loading", 430, 700,
        [](const Sample &s) { authorProfilePage(s, galleryAuthorProfile::State::Loading, u"all"_s); }},
    {"author-profile-failure", 430, 700,
        [](const Sample &s) { authorProfilePage(s, galleryAuthorProfile::State::Failure, u"all"_s); }},
    {"profile-liked-sheet", 430, 0, [](const Sample &s) { sheetPicture(s, galleryProfile::likedSheet()); }},
    {"profile-saved-sheet", 430, 0, [](const Sample &s) { sheetPicture(s, galleryProfile::savedSheet()); }},
    {"profile-reading-sheet", 430, 0, [](const Sample &s) { sheetPicture(s, galleryProfile::readingSheet()); }},
    {"profile-header-guest", 430, 0,
        [](const Sample &s) { sheetPicture(s, galleryProfile::headerCard(galleryProfile::Header::Guest)); }},
    {"profile-header-reader-update", 430, 0,
        [](const Sample &s) { sheetPicture(s, galleryProfile::headerCard(galleryProfile::Header::ReaderWithUpdate)); }},
    {"profile-header-administrator", 430, 0,
        [](const Sample &s) { sheetPicture(s, galleryProfile::headerCard(galleryProfile::Header::Administrator)); }},
    {"profile-media-nothing-yet", 430, 0,
        [](const Sample &s) { sheetPicture(s, galleryProfile::mediaCard(galleryProfile::Media::NothingYet)); }},
    {"profile-media-nothing-unfinished", 430, 0,
        [](const Sample &s) { sheetPicture(s, galleryProfile::mediaCard(galleryProfile::Media::NothingUnfinished)); }},
    {"profile-media-continuing", 430, 0,
        [](const Sample &s) { sheetPicture(s, galleryProfile::mediaCard(galleryProfile::Media::Continuing)); }},
    {"profile-activity-percentile", 430, 0,
        [](const Sample &s) { sheetPicture(s, galleryProfile::activityCard(true)); }},
    {"profile-activity-pending", 430, 0, [](const Sample &s) { sheetPicture(s, galleryProfile::activityCard(false)); }},
    {"profile-ai-running", 430, 0,
        [](const Sample &s) { sheetPicture(s, galleryProfile::aiCard(galleryProfile::AiJob::Running)); }},
    {"profile-ai-failed", 430, 0,
        [](const Sample &s) { sheetPicture(s, galleryProfile::aiCard(galleryProfile::AiJob::Failed)); }},
    {"profile-quota-used", 430, 0, [](const Sample &s) { sheetPicture(s, galleryProfile::quotaCard(20, 7)); }},
    {"profile-quota-overdrawn", 430, 0, [](const Sample &s) { sheetPicture(s, galleryProfile::quotaCard(20, 25)); }},
    {"profile-quota-zero-limit", 430, 0, [](const Sample &s) { sheetPicture(s, galleryProfile::quotaCard(0, 7)); }},
    {"profile-quota-remaining-only", 430, 0,
        [](const Sample &s) { sheetPicture(s, galleryProfile::quotaCard(std::nullopt, 7)); }},
    {"support-chat-user", 430, 760,
        [](const Sample &s) { screenPicture(s, gallerySupport::chat(gallerySupport::Chat::UserMessages, &s.page)); }},
    {"support-chat-admin", 430, 760,
        [](const Sample &s) { screenPicture(s, gallerySupport::chat(gallerySupport::Chat::AdminMessages, &s.page)); }},
    {"support-chat-error-line", 430, 560,
        [](const Sample &s) { screenPicture(s, gallerySupport::chat(gallerySupport::Chat::ErrorLine, &s.page)); }},
    {"support-chat-sign-in", 430, 560,
        [](const Sample &s) { screenPicture(s, gallerySupport::chat(gallerySupport::Chat::SignIn, &s.page)); }},
    {"ai-hub-banner-no-capability", 480, 0,
        [](const Sample &s) { s.page.add(galleryAiHub::banner(galleryAiHub::Banner::NoCapability)); }},
    {"ai-hub-banner-guest", 480, 0,
        [](const Sample &s) { s.page.add(galleryAiHub::banner(galleryAiHub::Banner::Guest)); }},
    {"ai-hub-banner-registered", 480, 0,
        [](const Sample &s) { s.page.add(galleryAiHub::banner(galleryAiHub::Banner::Registered)); }},
    {"ai-hub-banner-unlimited", 480, 0,
        [](const Sample &s) { s.page.add(galleryAiHub::banner(galleryAiHub::Banner::Unlimited)); }},
    {"ai-hub-banner-reset-time", 480, 0,
        [](const Sample &s) { s.page.add(galleryAiHub::banner(galleryAiHub::Banner::ResetTime)); }},
    {"ai-hub-attachment-sheet", 430, 0, [](const Sample &s) { s.page.add(galleryAiHub::attachmentSheet()); }},
    {"ai-hub-chat-widgets", 430, 0, [](const Sample &s) { s.page.add(galleryAiHub::chatPieces()); }},
    {"ai-hub-chat-bubbles", 430, 360, [](const Sample &s) { screenPicture(s, galleryAiHub::chatBubbles()); }},
    {"ai-hub-screen", 480, 800, [](const Sample &s) { shownScreenPicture(s, galleryAiHub::screen(&s.page)); }},
    {"ai-hub-timeline", 480, 2150, [](const Sample &s) { shownScreenPicture(s, galleryAiHub::timeline()); }},
    {"ai-hub-composer", 480, 0, [](const Sample &s) { voicePiece(s, galleryAiHub::composer(galleryAiHub::Composer::Normal)); }},
    {"ai-hub-composer-compact", 480, 0,
        [](const Sample &s) { voicePiece(s, galleryAiHub::composer(galleryAiHub::Composer::Compact)); }},
    {"ai-hub-composer-selection", 480, 0,
        [](const Sample &s) { voicePiece(s, galleryAiHub::composer(galleryAiHub::Composer::Selection)); }},
    {"ai-hub-sheet-image-settings", 480, 0,
        [](const Sample &s) { voicePiece(s, galleryAiHub::sheet(galleryAiHub::Sheet::ImageSettings)); }},
    {"ai-hub-sheet-languages", 480, 0,
        [](const Sample &s) { voicePiece(s, galleryAiHub::sheet(galleryAiHub::Sheet::TranslationSettings)); }},
    {"ai-hub-sheet-history", 480, 0,
        [](const Sample &s) { voicePiece(s, galleryAiHub::sheet(galleryAiHub::Sheet::History)); }},
    {"ai-hub-sheet-tools-guest", 480, 0,
        [](const Sample &s) { voicePiece(s, galleryAiHub::sheet(galleryAiHub::Sheet::ToolsGuest)); }},
    {"ai-hub-sheet-tools-admin", 480, 0,
        [](const Sample &s) { voicePiece(s, galleryAiHub::sheet(galleryAiHub::Sheet::ToolsAdmin)); }},
    {"ai-hub-book-translation", 480, 0,
        [](const Sample &s) { voicePiece(s, galleryAiBooks::bookTranslation(galleryAiBooks::Look::Empty)); }},
    {"ai-hub-book-translation-jobs", 480, 0,
        [](const Sample &s) { voicePiece(s, galleryAiBooks::bookTranslation(galleryAiBooks::Look::Jobs)); }},
    {"ai-hub-book-translation-signed-out", 480, 0,
        [](const Sample &s) { voicePiece(s, galleryAiBooks::bookTranslation(galleryAiBooks::Look::SignedOut)); }},
    {"ai-hub-voice-prompt", 480, 0,
        [](const Sample &s) { voicePiece(s, galleryAiHub::voiceDialog(galleryAiHub::VoiceDialog::PromptFirstDownload)); }},
    {"ai-hub-voice-behaviour", 480, 0,
        [](const Sample &s) { voicePiece(s, galleryAiHub::voiceDialog(galleryAiHub::VoiceDialog::Behaviour)); }},
    {"ai-hub-voice-context", 480, 0,
        [](const Sample &s) { voicePiece(s, galleryAiHub::voiceDialog(galleryAiHub::VoiceDialog::Context)); }},
    {"support-chat-load-failure", 430, 560,
        [](const Sample &s) { screenPicture(s, gallerySupport::chat(gallerySupport::Chat::LoadFailure, &s.page)); }},
    {"support-inbox", 430, 560,
        [](const Sample &s) { screenPicture(s, gallerySupport::inbox(gallerySupport::Inbox::Threads, &s.page)); }},
    {"support-inbox-empty", 430, 360,
        [](const Sample &s) { screenPicture(s, gallerySupport::inbox(gallerySupport::Inbox::Empty, &s.page)); }},
    {"support-inbox-account-changed", 430, 360,
        [](const Sample &s) {
            screenPicture(s, gallerySupport::inbox(gallerySupport::Inbox::AccountChanged, &s.page));
        }},
    {"support-panel-user", 430, 0,
        [](const Sample &s) { sheetPicture(s, gallerySupport::panel(gallerySupport::Panel::User, &s.page)); }},
    {"support-panel-admin", 430, 0,
        [](const Sample &s) {
            sheetPicture(s, gallerySupport::panel(gallerySupport::Panel::AdminWithBadge, &s.page));
        }},
    {"media-hub-admin", 1200, 2600,
        [](const Sample &s) {
            shownScreenPicture(s, galleryMediaHub::hub(galleryMediaHub::Hub::Administrator, &s.page));
        }},
    {"media-hub-guest", 860, 1500,
        [](const Sample &s) { shownScreenPicture(s, galleryMediaHub::hub(galleryMediaHub::Hub::Guest, &s.page)); }},
    {"media-hub-loading", 430, 900,
        [](const Sample &s) { shownScreenPicture(s, galleryMediaHub::hub(galleryMediaHub::Hub::Loading, &s.page)); }},
    {"media-hub-error", 430, 900,
        [](const Sample &s) { shownScreenPicture(s, galleryMediaHub::hub(galleryMediaHub::Hub::Error, &s.page)); }},
    {"media-hub-empty", 430, 900,
        [](const Sample &s) { shownScreenPicture(s, galleryMediaHub::hub(galleryMediaHub::Hub::Empty, &s.page)); }},
    {"media-hub-chip-choosing", 860, 1500,
        [](const Sample &s) {
            // Kept in a variable because the chip is chosen after the hub has been placed. The
            // change then starts on a hub that already has the picture's width and script.
            QWidget *hub = galleryMediaHub::hub(galleryMediaHub::Hub::ChipChosen, &s.page);
            shownScreenPicture(s, hub);
            galleryMediaHub::chooseChipHalfway(hub);
        }},
    {"watch-video-loading", 430, 900,
        [](const Sample &s) { screenPicture(s, galleryWatch::video(galleryWatch::Video::Loading, &s.page)); }},
    {"watch-video-native", 430, 900,
        [](const Sample &s) { screenPicture(s, galleryWatch::video(galleryWatch::Video::Native, &s.page)); }},
    {"watch-video-web", 430, 900,
        [](const Sample &s) { screenPicture(s, galleryWatch::video(galleryWatch::Video::WebPage, &s.page)); }},
    {"watch-video-notice", 430, 900,
        [](const Sample &s) { screenPicture(s, galleryWatch::video(galleryWatch::Video::Notice, &s.page)); }},
    {"watch-video-error", 430, 900,
        [](const Sample &s) { screenPicture(s, galleryWatch::video(galleryWatch::Video::Error, &s.page)); }},
    {"watch-video-admin", 430, 1100,
        [](const Sample &s) { screenPicture(s, galleryWatch::video(galleryWatch::Video::Administrator, &s.page)); }},
    {"watch-audio-loading", 430, 900,
        [](const Sample &s) { screenPicture(s, galleryWatch::audio(galleryWatch::Audio::Loading, &s.page)); }},
    {"watch-audio-playing", 430, 900,
        [](const Sample &s) { screenPicture(s, galleryWatch::audio(galleryWatch::Audio::Playing, &s.page)); }},
    {"watch-audio-refused", 430, 900,
        [](const Sample &s) { screenPicture(s, galleryWatch::audio(galleryWatch::Audio::Refused, &s.page)); }},
    {"course-list-filled", 430, 640,
        [](const Sample &s) { screenPicture(s, galleryCourses::list(galleryCourses::List::Filled, &s.page)); }},
    {"course-list-empty", 430, 480,
        [](const Sample &s) { screenPicture(s, galleryCourses::list(galleryCourses::List::Empty, &s.page)); }},
    {"course-list-failure", 430, 480,
        [](const Sample &s) { screenPicture(s, galleryCourses::list(galleryCourses::List::Failure, &s.page)); }},
    {"course-detail-lessons", 430, 1100,
        [](const Sample &s) {
            screenPicture(s, galleryCourses::detail(galleryCourses::Detail::StandaloneLessons, &s.page));
        }},
    {"course-detail-sections", 430, 1100,
        [](const Sample &s) {
            screenPicture(s, galleryCourses::detail(galleryCourses::Detail::SectionLessons, &s.page));
        }},
    {"course-detail-comments", 430, 1000,
        [](const Sample &s) { screenPicture(s, galleryCourses::detail(galleryCourses::Detail::Comments, &s.page)); }},
    {"course-detail-bar-enroll", 430, 900,
        [](const Sample &s) { screenPicture(s, galleryCourses::detail(galleryCourses::Detail::Enroll, &s.page)); }},
    {"course-detail-bar-pending", 430, 900,
        [](const Sample &s) { screenPicture(s, galleryCourses::detail(galleryCourses::Detail::Pending, &s.page)); }},
    {"course-detail-bar-approved", 430, 900,
        [](const Sample &s) { screenPicture(s, galleryCourses::detail(galleryCourses::Detail::Approved, &s.page)); }},
    {"course-detail-bar-rejected", 430, 900,
        [](const Sample &s) { screenPicture(s, galleryCourses::detail(galleryCourses::Detail::Rejected, &s.page)); }},
    {"course-detail-bar-unavailable", 430, 900,
        [](const Sample &s) {
            screenPicture(s, galleryCourses::detail(galleryCourses::Detail::Unavailable, &s.page));
        }},
    {"course-enroll-dialog", 430, 0, [](const Sample &s) { s.page.add(galleryCourses::enrollmentDialog(true)); }},
    {"course-enroll-dialog-plain", 430, 0,
        [](const Sample &s) { s.page.add(galleryCourses::enrollmentDialog(false)); }},
    {"course-sign-in-prompt", 430, 0, [](const Sample &s) { s.page.add(galleryCourses::signInPrompt()); }},
    {"lesson-page-loading", 430, 640,
        [](const Sample &s) { lessonPage(s, galleryCourses::Lesson::Loading); }},
    {"lesson-player-video", 430, 900,
        [](const Sample &s) { lessonPage(s, galleryCourses::Lesson::FullVideo); }},
    {"lesson-player-minimized", 430, 800,
        [](const Sample &s) { lessonPage(s, galleryCourses::Lesson::Minimized); }},
    {"lesson-player-error", 430, 800,
        [](const Sample &s) { lessonPage(s, galleryCourses::Lesson::Error); }},
    {"lesson-access-check-again", 430, 800,
        [](const Sample &s) { lessonPage(s, galleryCourses::Lesson::AccessGranted); }},
    {"lesson-access-enrolled", 430, 800,
        [](const Sample &s) { lessonPage(s, galleryCourses::Lesson::AccessEnrolled); }},
    {"lesson-access-form", 430, 800,
        [](const Sample &s) { lessonPage(s, galleryCourses::Lesson::AccessForm); }},
    {"lesson-access-closed", 430, 800,
        [](const Sample &s) { lessonPage(s, galleryCourses::Lesson::AccessClosed); }},
    {"lesson-access-guest", 430, 800,
        [](const Sample &s) { lessonPage(s, galleryCourses::Lesson::AccessGuest); }},
    {"lesson-comments-empty", 430, 800,
        [](const Sample &s) { lessonPage(s, galleryCourses::Lesson::CommentsEmpty); }},
    {"lesson-comments-filled", 430, 800,
        [](const Sample &s) { lessonPage(s, galleryCourses::Lesson::CommentsFilled); }},
    {"lesson-comments-sending", 430, 800,
        [](const Sample &s) { lessonPage(s, galleryCourses::Lesson::CommentsSending); }},
    {"lesson-comments-guest", 430, 800,
        [](const Sample &s) { lessonPage(s, galleryCourses::Lesson::CommentsGuest); }},
    {"lesson-error-details", 560, 0, [](const Sample &s) { s.page.add(galleryCourses::lessonErrorDetails()); }},
    {"reading-reminder-next-book", 430, 0,
        [](const Sample &s) {
            s.page.add(galleryProfile::readingReminderPanel(galleryProfile::ReminderState::NextBook));
        }},
    {"reading-reminder-no-book", 430, 0,
        [](const Sample &s) {
            s.page.add(galleryProfile::readingReminderPanel(galleryProfile::ReminderState::NoBook));
        }},
    {"reading-reminder-chosen-time", 430, 0,
        [](const Sample &s) {
            s.page.add(galleryProfile::readingReminderPanel(galleryProfile::ReminderState::ChosenTime));
        }},
    {"reading-reminder-busy", 430, 0,
        [](const Sample &s) { s.page.add(galleryProfile::readingReminderPanel(galleryProfile::ReminderState::Busy)); }},
    {"article-thumbnails", 480, 0,
        [](const Sample &s) {
            s.page.add(galleryArticles::thumbnails(
                {s.body(u"Сақталған көшірме"_s), s.body(u"Қосымшадағы сурет"_s), s.body(u"Суреті жоқ"_s)}));
            // Called last, when the thumbnails are on the page, so that their pictures have come
            // in before the page is drawn. The other article items with pictures end in the same
            // call.
            galleryArticles::waitForPictures();
        }},
    {"article-reader-loading", 430, 640,
        [](const Sample &s) { screenPicture(s, galleryArticles::reader(galleryArticles::Reader::Loading, &s.page)); }},
    {"article-reader-failed", 430, 640,
        [](const Sample &s) { screenPicture(s, galleryArticles::reader(galleryArticles::Reader::Failed, &s.page)); }},
    {"article-reader-article", 430, 900,
        [](const Sample &s) { screenPicture(s, galleryArticles::reader(galleryArticles::Reader::Article, &s.page)); }},
    {"article-reader-summary-live-bar", 430, 760,
        [](const Sample &s) {
            screenPicture(s, galleryArticles::reader(galleryArticles::Reader::SummaryLiveBar, &s.page));
        }},
    {"article-reader-editing", 430, 900,
        [](const Sample &s) { screenPicture(s, galleryArticles::reader(galleryArticles::Reader::Editing, &s.page)); }},
    {"article-reader-segment-actions", 430, 900,
        [](const Sample &s) {
            screenPicture(s, galleryArticles::reader(galleryArticles::Reader::EditingActions, &s.page));
        }},
    {"special-articles", 400, 900, [](const Sample &s) { screenPicture(s, galleryArticles::specialGrid(&s.page)); }},
    {"article-editor-empty", 430, 820,
        [](const Sample &s) { screenPicture(s, galleryArticles::editor(galleryArticles::Editor::Empty, &s.page)); }},
    {"article-editor-preview", 430, 900,
        [](const Sample &s) {
            screenPicture(s, galleryArticles::editor(galleryArticles::Editor::Preview, &s.page));
            // The preview holds pictures too. The wait comes after screenPicture, when the editor
            // has been placed and given its height.
            galleryArticles::waitForPictures();
        }},
    {"article-editor-parse-error", 430, 820,
        [](const Sample &s) {
            screenPicture(s, galleryArticles::editor(galleryArticles::Editor::ParseError, &s.page));
        }},
    {"article-editor-content-dialog", 600, 0,
        [](const Sample &s) {
            QWidget *dialog = galleryArticles::editorContentDialog(&s.page);
            s.page.add(dialog);
            // The dialog is given the page when it is made, but its texts are converted once more
            // after the layout has taken it. The two book picker items do the same.
            ScriptTexts::refresh(dialog);
        }},
    {"article-editor-book-picker", 560, 0,
        [](const Sample &s) {
            QWidget *dialog = galleryArticles::editorBookPicker(&s.page, false);
            s.page.add(dialog);
            ScriptTexts::refresh(dialog);
        }},
    {"article-editor-book-picker-search", 560, 0,
        [](const Sample &s) {
            QWidget *dialog = galleryArticles::editorBookPicker(&s.page, true);
            s.page.add(dialog);
            ScriptTexts::refresh(dialog);
        }},
    {"book-covers", 520, 0,
        [](const Sample &s) {
            s.page.add(galleryBooks::covers({s.body(u"Жергілікті файл"_s), s.body(u"Мұқабасыз"_s),
                s.body(u"Жүктелмеген"_s), s.body(u"Жүктелуде"_s)}));
            galleryBooks::waitForPictures();
        }},
    {"book-download-waiting", 430, 820,
        [](const Sample &s) {
            s.page.removeMargins();
            QWidget *view = galleryBooks::waitingView(galleryBooks::Waiting::Indeterminate);
            s.page.add(view);
            // Refreshes the page and so the whole tree below it, which includes the waiting view
            // just added. Before the add it would have reached nothing.
            ScriptTexts::refresh(&s.page);
            // Drawn shown, as on screen: a hidden scroll area keeps the scroll bar of its first, smaller size.
            s.page.focusWhenShown(view);
        }},
    {"book-download-progress", 430, 820,
        [](const Sample &s) {
            s.page.removeMargins();
            QWidget *view = galleryBooks::waitingView(galleryBooks::Waiting::Progress);
            s.page.add(view);
            ScriptTexts::refresh(&s.page);
            // Drawn shown, as on screen: a hidden scroll area keeps the scroll bar of its first, smaller size.
            s.page.focusWhenShown(view);
        }},
    {"book-download-error", 430, 960,
        [](const Sample &s) {
            s.page.removeMargins();
            QWidget *view = galleryBooks::waitingView(galleryBooks::Waiting::SessionError);
            s.page.add(view);
            ScriptTexts::refresh(&s.page);
            // Drawn shown, as on screen: a hidden scroll area keeps the scroll bar of its first, smaller size.
            s.page.focusWhenShown(view);
        }},
    {"bookshelf", 480, 1100,
        [](const Sample &s) {
            // The three bookshelf pictures use the states of galleryBookshelf::State and take the
            // steps of shownScreenPicture: place the screen, convert its texts, then mark it to be
            // drawn shown. The shelf itself is higher, 1100 against 760, as it holds cards.
            QWidget *shelf = galleryBookshelf::screen(galleryBookshelf::State::Shelf);
            screenPicture(s, shelf);
            s.page.focusWhenShown(shelf);
        }},
    {"bookshelf-slow-loading", 480, 760,
        [](const Sample &s) {
            QWidget *shelf = galleryBookshelf::screen(galleryBookshelf::State::SlowLoading);
            screenPicture(s, shelf);
            s.page.focusWhenShown(shelf);
        }},
    {"bookshelf-offline-empty", 480, 760,
        [](const Sample &s) {
            QWidget *shelf = galleryBookshelf::screen(galleryBookshelf::State::OfflineEmpty);
            screenPicture(s, shelf);
            s.page.focusWhenShown(shelf);
        }},
    {"bookshelf-cache-dialog", 420, 0,
        [](const Sample &s) {
            // The flag gives the dialog its figures; the item after this one passes false and
            // shows dashes in their place. The dialog keeps the margins of the page, so it is 372
            // wide.
            s.page.add(galleryBookshelf::cacheDialog(true));
            ScriptTexts::refresh(&s.page);
        }},
    {"bookshelf-cache-dialog-empty", 420, 0,
        [](const Sample &s) {
            s.page.add(galleryBookshelf::cacheDialog(false));
            ScriptTexts::refresh(&s.page);
        }},
    {"article-media", 428, 0, [](const Sample &s) { s.page.add(galleryMedia::articlePage(s.content())); }},
    {"article-book-links", 428, 0, [](const Sample &s) { s.page.add(galleryMedia::bookLinksPage(s.content())); }},
    {"related-articles-loading", 428, 0,
        [](const Sample &s) {
            s.page.add(galleryArticles::relatedSection(galleryArticles::Related::Loading, s.dark));
        }},
    {"related-articles-cards", 428, 0,
        [](const Sample &s) {
            s.page.add(galleryArticles::relatedSection(galleryArticles::Related::Cards, s.dark));
            galleryArticles::waitForPictures();
        }},
    {"related-articles-none-found", 428, 0,
        [](const Sample &s) {
            s.page.add(galleryArticles::relatedSection(galleryArticles::Related::NoneFound, s.dark));
        }},
    {"related-articles-load-failed", 428, 0,
        [](const Sample &s) {
            s.page.add(galleryArticles::relatedSection(galleryArticles::Related::LoadFailed, s.dark));
        }},
    {"image-viewer", 428, 600,
        [](const Sample &s) {
            s.page.removeMargins();
            // The flag chooses the error view. The viewer fills the picture without margins and
            // takes its script after it has been placed.
            QWidget *viewer = galleryMedia::imageViewer(false);
            s.page.add(viewer);
            galleryMedia::followScript(viewer);
        }},
    {"image-viewer-error", 428, 600,
        [](const Sample &s) {
            s.page.removeMargins();
            QWidget *viewer = galleryMedia::imageViewer(true);
            s.page.add(viewer);
            galleryMedia::followScript(viewer);
        }},
    {"media-insert-default", 428, 0,
        [](const Sample &s) { s.page.add(galleryUploads::insertDialog(galleryUploads::InsertState::Default, s.dark)); }},
    {"media-insert-video-frames", 428, 0,
        [](const Sample &s) {
            s.page.add(galleryUploads::insertDialog(galleryUploads::InsertState::VideoFrames, s.dark));
        }},
    {"media-insert-video-uploading", 428, 0,
        [](const Sample &s) {
            s.page.add(galleryUploads::insertDialog(galleryUploads::InsertState::VideoUploading, s.dark));
        }},
    {"media-insert-audio-cover", 428, 0,
        [](const Sample &s) {
            s.page.add(galleryUploads::insertDialog(galleryUploads::InsertState::AudioCover, s.dark));
        }},
    {"media-insert-error", 428, 0,
        [](const Sample &s) { s.page.add(galleryUploads::insertDialog(galleryUploads::InsertState::Error, s.dark)); }},
    {"banner-cropper-grid", 428, 560,
        [](const Sample &s) { s.page.add(galleryUploads::cropper(galleryUploads::CropperState::Grid)); }},
    {"banner-cropper-error", 428, 560,
        [](const Sample &s) { s.page.add(galleryUploads::cropper(galleryUploads::CropperState::Error)); }},
    {"video-dub-entry", 428, 0, [](const Sample &s) { s.page.add(buildVideoDubEntry({})); }},
    {"video-dub-picked", 428, 0, [](const Sample &s) { s.page.add(s.videoDub(galleryVideoDub::DubState::Picked)); }},
    {"video-dub-server-failed", 428, 0, [](const Sample &s) { s.page.add(s.videoDub(galleryVideoDub::DubState::ServerFailed)); }},
    {"video-dub-starting", 428, 0, [](const Sample &s) { s.page.add(s.videoDub(galleryVideoDub::DubState::Starting)); }},
    {"video-dub-processing", 428, 0, [](const Sample &s) { s.page.add(s.videoDub(galleryVideoDub::DubState::Processing)); }},
    {"video-dub-paused", 428, 0, [](const Sample &s) { s.page.add(s.videoDub(galleryVideoDub::DubState::Paused)); }},
    {"video-dub-pending-assembly", 428, 0, [](const Sample &s) { s.page.add(s.videoDub(galleryVideoDub::DubState::PendingAssembly)); }},
    {"video-dub-assembling", 428, 0, [](const Sample &s) { s.page.add(s.videoDub(galleryVideoDub::DubState::Assembling)); }},
    {"video-dub-done", 428, 0, [](const Sample &s) { s.page.add(s.videoDub(galleryVideoDub::DubState::Done)); }},
    {"voice-hold-idle", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::holdControl(galleryVoiceNotes::Phase::Idle)); }},
    {"voice-hold-microphone-starting", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::holdControl(galleryVoiceNotes::Phase::MicrophoneStarting)); }},
    {"voice-hold-recording", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::holdControl(galleryVoiceNotes::Phase::Recording)); }},
    {"voice-hold-armed", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::holdControl(galleryVoiceNotes::Phase::Armed)); }},
    {"voice-hold-saving", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::holdControl(galleryVoiceNotes::Phase::Saving)); }},
    {"voice-hold-transcribing", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::holdControl(galleryVoiceNotes::Phase::Transcribing)); }},
    {"voice-hold-cancelling", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::holdControl(galleryVoiceNotes::Phase::Cancelling)); }},
    {"voice-overlay-recording", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::overlay(galleryVoiceNotes::Phase::Recording)); }},
    {"voice-overlay-armed", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::overlay(galleryVoiceNotes::Phase::Armed)); }},
    {"voice-overlay-microphone-starting", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::overlay(galleryVoiceNotes::Phase::MicrophoneStarting)); }},
    {"voice-overlay-transcribing", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::overlay(galleryVoiceNotes::Phase::Transcribing)); }},
    {"voice-selection-one-of-three", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::selectionBar(galleryVoiceNotes::Selection::OneOfThree)); }},
    {"voice-selection-all", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::selectionBar(galleryVoiceNotes::Selection::All)); }},
    {"voice-selection-busy", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::selectionBar(galleryVoiceNotes::Selection::Busy)); }},
    {"voice-bubble-levels", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::bubble(galleryVoiceNotes::Bubble::Levels)); }},
    {"voice-bubble-placeholder", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::bubble(galleryVoiceNotes::Bubble::Placeholder)); }},
    {"voice-bubble-video-transcribed", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::bubble(galleryVoiceNotes::Bubble::FromVideoTranscribed)); }},
    {"voice-bubble-playing", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::bubble(galleryVoiceNotes::Bubble::Playing)); }},
    {"voice-bubble-selected", 428, 0, [](const Sample &s) { voicePiece(s, galleryVoiceNotes::bubble(galleryVoiceNotes::Bubble::Selected)); }},
    {"book-images", 428, 0,
        [](const Sample &s) {
            // Text stands before and after the images, so the distance between a paragraph and a
            // picture can be seen on both sides.
            s.page.add(s.body(u"Дала кеңістігі туралы абзац."_s));
            s.page.add(galleryBooks::bookImages());
            s.page.add(s.body(u"Келесі абзац суреттен кейін жалғасады."_s));
        }},
};

// Makes one picture from start to end: settings, glass switch, application theme, page, pieces,
// and then the image. The order matters, since the pieces read the first four while they are
// built. Everything made for the picture goes away with the page on return, and only the image is
// left.
QImage renderItem(const Item &item, const Look &look, const Script &script)
{
    // Declared before the page so that it is destroyed after it. The page and its widgets refer to
    // these settings until they are gone.
    GallerySettings settings(look.dark, script.zaze);
    // Set for each picture, false included, because the switch is shared by the process and would
    // otherwise keep the value of the picture before.
    DiscoveryGlass::setReducedTransparency(look.reducedTransparency);
    // Installs the theme for the whole application. It is done before the page exists, so that
    // Qt's own widgets are made under the theme they are drawn in.
    AppTheme::forDarkMode(look.dark).install();
    // The script flag is passed as the direction, so Zaze pages run right to left and Cyrillic
    // ones left to right.
    Page page(settings, script.zaze, item.height);
    // The width counts from the start, as pieces may lay themselves out for it. An item height of
    // zero is raised to 1 just to have a size at all; how high such a page becomes is told by its
    // pieces when it is drawn.
    page.resize(item.width, std::max(item.height, 1));
    item.build({page, look.dark});
    if (QWidget *focus = page.focusTarget()) {
        // Only a shown, active window gives focus. The offscreen platform says on every show that it keeps no
        // size hints, which says nothing about the picture.
        static QtMessageHandler previous = nullptr;
        // The filter passes other messages on to the earlier handler, which it can reach only
        // through a static variable: a message handler is a plain function pointer, so the lambda
        // may not capture anything.
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (!text.contains(u"propagateSizeHints"_s))
                previous(type, context, text);
        });
        // Makes the page count as visible, with its layouts active and show events sent, while no
        // window appears.
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.show();
        // Put back right after the show, so the filter covers that one call and later messages go
        // out as usual.
        qInstallMessageHandler(previous);
        // No window system activates this page, so Qt is told directly that it is the active
        // window. Without an active window setFocus would be remembered but not take effect.
        QApplication::setActiveWindow(&page);
        focus->setFocus();
        // Scroll areas show their contents through posted events; those texts then find the picture's script, and
        // the sizes they change reach the layouts above them a pass later.
        for (int pass = 0; pass < 3; ++pass)
            QApplication::processEvents();
    }
    // The page is drawn while the settings and the theme of this picture are still in force. The
    // width is passed again so that a page which grew in its layout is still drawn at the item's
    // width.
    return renderWidgetImage(page, item.width, kPixelRatio);
}

// All pictures of one look and script, one under the other with their names, for a quick look: at their logical
// size, a quarter of their pixels, since a sheet of every picture at full resolution took longer to write than the
// pictures themselves.
QImage contactSheet(const QList<QPair<QString, QImage>> &pictures)
{
    constexpr int kGap = 24;
    int width = 0;
    // Starts with one gap because each name stands in the gap above its picture. Pictures 100 and
    // 200 high give 24 + 124 + 224 = 372, with the pictures drawn at y = 24 and y = 148.
    int height = kGap;
    for (const auto &[name, image] : pictures) {
        // The size without the pixel ratio: an image of 800 pixels at ratio 2 counts as 400.
        // Rounded to whole pixels in the same way as in the drawing pass, so the two passes agree
        // on where a picture ends.
        const QSize size = image.deviceIndependentSize().toSize();
        width = std::max(width, size.width());
        height += size.height() + kGap;
    }
    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    // A middle grey, against which the white names and the edges of light and dark pictures can
    // all be made out. The area beside a narrow picture also stays this colour.
    sheet.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&sheet);
    // The images are drawn at half their pixel size, and without smoothing thin strokes of the
    // text would break up.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A painter on an image has no widget to take a font from, so the bundled sans family is named
    // here. The list of families must not be empty.
    QFont font(AppFonts::familiesFor(AppFonts::sans).front());
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(Qt::white);
    int y = kGap;
    for (const auto &[name, image] : pictures) {
        const QSizeF size = image.deviceIndependentSize();
        // The point is the text's baseline, so the name stands 7 above its picture, within the gap
        // of 24, and clear of the picture before.
        painter.drawText(QPointF(8, y - 7), name);
        // The target rectangle is in logical size, which is what scales the picture down to fit
        // the sheet.
        painter.drawImage(QRectF(QPointF(0, y), size), image);
        y += qRound(size.height()) + kGap;
    }
    return sheet;
}

// The page curl of each paper and script: a forward turn at three stages, left to right and right to left, and
// the six side by side.
bool writeCurlFrames(const QDir &out)
{
    constexpr double kRatio = 2;
    constexpr int kGap = 16;
    for (const curlFixture::Paper &paper : curlFixture::kPapers) {
        for (const Script &script : kScripts) {
            // The three images of a turn: the page being lifted, the page that comes to light
            // under it, and the one seen through the sheet. They are made once and used for the
            // six frames.
            const QImage front = curlFixture::page(paper, script.zaze, 1, kRatio);
            const QImage under = curlFixture::page(paper, script.zaze, 2, kRatio);
            // The page seen through the sheet is captured at a reduced ratio, as the page-turn view does.
            const QImage back = curlFixture::page(paper, script.zaze, 2, 1.25);
            // In real pixels, since size ignores the pixel ratio. The sheet is laid out in these,
            // unlike contactSheet, and keeps the frames at full resolution.
            const QSize cell = front.size();
            // Three columns need four gaps and two rows need three. With a cell of 800 by 1000 the
            // sheet is 2400 + 64 = 2464 wide and 2000 + 48 = 2048 high.
            QImage sheet(
                3 * cell.width() + 4 * kGap, 2 * cell.height() + 3 * kGap, QImage::Format_ARGB32_Premultiplied);
            sheet.fill(QColor(0x80, 0x80, 0x80));
            QPainter painter(&sheet);
            // The upper row turns left to right and the lower one right to left, in both scripts.
            // The direction is that of the turn and does not follow the script of the page.
            for (int row = 0; row < 2; ++row) {
                for (int column = 0; column < 3; ++column) {
                    const double progress = curlFixture::kProgresses[column];
                    const QImage frame = curlFixture::frame(front, back, under, paper, progress, row == 1, kRatio);
                    const QString name = curlFixture::frameName(paper, script.zaze, row == 1, progress);
                    // The frame is saved with its pixel ratio before the copy for the sheet is
                    // made. The message goes to the error output with the full path, as with the
                    // other files of this command.
                    if (!galleryPng::save(frame, out.filePath(name + u".png"_s))) {
                        std::fprintf(stderr, "gallery: cannot write %s.png\n", qPrintable(out.filePath(name)));
                        return false;
                    }
                    QImage plain = frame;
                    // With its ratio of 2 the frame would be drawn at half size and fill a quarter
                    // of its cell. The change is made on a copy; the frame is already saved and
                    // stays as it was.
                    plain.setDevicePixelRatio(1);
                    painter.drawImage(
                        QPoint(kGap + column * (cell.width() + kGap), kGap + row * (cell.height() + kGap)), plain);
                }
            }
            // The painter is closed before the sheet is saved, so that nothing is still being
            // drawn into the image when it is read.
            painter.end();
            const QString name
                = QString::fromLatin1(paper.name) + u'-' + QString::fromLatin1(script.name) + u"-page-curl"_s;
            if (!galleryPng::save(sheet, out.filePath(name + u".png"_s))) {
                std::fprintf(stderr, "gallery: cannot write %s.png\n", qPrintable(out.filePath(name)));
                return false;
            }
        }
    }
    return true;
}

// Reads the options, checks their names, opens the output folder, then draws look by look and
// script by script. It returns 0 when done, 1 when a file could not be written and 2 for an
// unknown look or item; a failure to open the folder returns that folder's own code.
int runGallery(const std::vector<std::string> &givenArgs)
{
    // The lesson pages' endless waits end with the run, so what they kept is freed.
    const auto endWaits = qScopeGuard([] { galleryCourses::endWaits(); });
    // "--only TEXT" draws the items whose name holds TEXT, without the contact sheets and page-turn pictures;
    // "--items A,B" draws exactly the named items with their contact sheets (an unknown name is refused, so a
    // caller's list cannot drift from the gallery's); "--look NAME" draws one look's items and sheets; "--pages"
    // only the page-curl and page-turn pictures. The last two let a full gallery be drawn in parallel parts.
    std::vector<std::string> args;
    QString only;
    // Optional, so that "not given" is distinct from an empty list. The same goes for the look,
    // where an empty name counts as given and is refused as unknown.
    std::optional<QStringList> items;
    std::optional<QString> lookName;
    bool pagesOnly = false;
    // An option with a value steps the index past it. As the last word, with no value to follow,
    // it fails the test and ends up among the other arguments. Those, such as OUT_DIR and --assets
    // DIR, keep their order. If an option is given twice, the later one counts.
    for (std::size_t i = 0; i < givenArgs.size(); ++i) {
        if (givenArgs[i] == "--only" && i + 1 < givenArgs.size())
            only = QString::fromStdString(givenArgs[++i]);
        else if (givenArgs[i] == "--items" && i + 1 < givenArgs.size())
            items = QString::fromStdString(givenArgs[++i]).split(u',', Qt::SkipEmptyParts);
        else if (givenArgs[i] == "--look" && i + 1 < givenArgs.size())
            lookName = QString::fromStdString(givenArgs[++i]);
        else if (givenArgs[i] == "--pages")
            pagesOnly = true;
        else
            args.push_back(givenArgs[i]);
    }
    // Checked before the folder is opened, so a mistyped name ends the run before anything is
    // drawn. The comparison is exact, capitals included.
    if (lookName && std::none_of(std::begin(kLooks), std::end(kLooks), [&](const Look &look) {
            return *lookName == QLatin1String(look.name);
        })) {
        std::fprintf(stderr, "gallery: unknown look %s (light, dark or contrast)\n", qPrintable(*lookName));
        return 2;
    }
    if (items) {
        // Goes through the names as typed; the first one that no item carries ends the run. Empty
        // parts were dropped when the list was split, so "a,,b" asks for two items.
        for (const QString &name : *items) {
            if (std::none_of(std::begin(kItems), std::end(kItems),
                    [&](const Item &item) { return name == QLatin1String(item.name); })) {
                std::fprintf(stderr, "gallery: no item is called %s\n", qPrintable(name));
                return 2;
            }
        }
    }
    // Gets just the words that were not recognised above, so an option added to this command has
    // to be taken out in the loop before this point.
    const PictureFolder folder = PictureFolder::open("gallery", args, "pictures");
    // A value other than zero is already an exit code, and the folder is then not to be used.
    if (folder.failure != 0)
        return folder.failure;
    const QDir &out = folder.out;

    for (const Look &look : kLooks) {
        // With --pages each look is skipped, so the loop ends without drawing and the run goes on
        // to the page pictures.
        if (pagesOnly || (lookName && *lookName != QLatin1String(look.name)))
            continue;
        for (const Script &script : kScripts) {
            // For example "dark-zaze". With the item's name added it becomes the picture's file
            // name, and alone it is that of the contact sheet.
            const QString prefix = QString::fromLatin1(look.name) + u'-' + QString::fromLatin1(script.name);
            QList<QPair<QString, QImage>> pictures;
            for (const Item &item : kItems) {
                // Looks for the text anywhere in the name: "reader" draws reader-loaded and
                // article-reader-loading alike. When --items is given too, an item has to pass
                // both tests.
                if (!only.isEmpty() && !QString::fromLatin1(item.name).contains(only))
                    continue;
                if (items && !items->contains(QLatin1String(item.name)))
                    continue;
                const QString name = prefix + u'-' + QString::fromLatin1(item.name);
                const QImage image = renderItem(item, look, script);
                // Saved at once and not gathered first, so the pictures drawn before a failure are
                // on disk. The first failure ends the run with 1.
                if (!galleryPng::save(image, out.filePath(name + u".png"_s))) {
                    std::fprintf(stderr, "gallery: cannot write %s.png\n", qPrintable(out.filePath(name)));
                    return 1;
                }
                // The list shares the pixels of the image and does not copy them, but it keeps
                // every picture of this look and script in memory until the sheet has been
                // written.
                pictures.append({name, image});
            }
            // A selection by text gets no sheet, and a sheet from an earlier full run is left
            // alone. A selection by --items does write one, holding just the named items.
            if (!only.isEmpty())
                continue;
            if (!galleryPng::save(contactSheet(pictures), out.filePath(prefix + u".png"_s))) {
                std::fprintf(stderr, "gallery: cannot write %s.png\n", qPrintable(out.filePath(prefix)));
                return 1;
            }
        }
    }
    // The contrast look comes last in the list and leaves the switch on. It is put back here so
    // that the page-turn views that follow are drawn with ordinary glass.
    DiscoveryGlass::setReducedTransparency(false);
    // A run over part of the items ends here. The page pictures do not depend on the look, so
    // parallel runs with --look would each draw the same ones again.
    if (!only.isEmpty() || items || lookName)
        return 0;
    // The page-turn views are drawn only if the curl frames were written, since the second call is
    // skipped when the first fails. Either failure gives 1.
    return writeCurlFrames(out) && galleryPageTurn::writePageTurnViews(out) ? 0 : 1;
}

// Nothing here uses this object by name; making it at program start is what ties "gallery" to
// runGallery. The usage text and the option list repeat what the loop at the head of runGallery
// accepts and have to be kept in step with it. The command needs a GUI because renderItem makes
// widgets and relies on QApplication.
const ToolCommand galleryCommand("gallery",
    "gallery OUT_DIR [--assets DIR] [--only TEXT] [--items NAME,...] [--look light|dark|contrast] [--pages]",
    "Draws every kit widget, snack bar, dialog, tag callout, table, article thumbnail and the read-aloud orb and "
    "dock into PNG files in OUT_DIR: "
    "light, dark and high contrast, Cyrillic and Zaze; page-curl frames and the page-turn view at rest and mid-turn "
    "on light and dark paper.",
    {{"--assets DIR", "the folder holding assets/fonts (default: the bundle beside the program)"},
        {"--only TEXT", "draws only the items whose name holds TEXT, without contact sheets or page-turn pictures"},
        {"--items NAME,...", "draws only the named items and their contact sheets, without page-turn pictures"},
        {"--look NAME", "draws only that look's items and contact sheets, without page-turn pictures"},
        {"--pages", "draws only the page-curl frames and the page-turn view"}},
    runGallery, ToolCommand::Needs::Gui);

} // namespace
