/*
 * Draws one article page from the reader state and turns clicks, edits and gestures into calls on
 * that state. Each change signal runs refresh(), which updates the header and the floating bar at
 * once but rebuilds the scrolling body only when the content revision differs from the last one
 * drawn. Setting that remembered revision to an impossible value forces a rebuild. Edits, media
 * inserts and leaving go through helper objects that reach the screen only through callbacks. The
 * constructor draws a first page, and start() must follow to set the state going.
 */
#include "app/screens/articles/article_reader_screen.h"

#include "app/controllers/articles/article_display_segments.h"
#include "app/controllers/articles/article_reader_texts.h"
#include "app/controllers/settings_controller.h"
#include "app/screens/articles/article_reader_links.h"
#include "app/screens/articles/article_reader_progress_feature.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/reader/reader_back_swipe.h"
#include "app/theme/material_icons.h"
#include "app/utils/async/clock.h"
#include "app/widgets/articles/article_author_chip.h"
#include "app/widgets/articles/article_exit_dialog.h"
#include "app/widgets/articles/article_floating_bar.h"
#include "app/widgets/articles/article_reader_typography.h"
#include "app/widgets/articles/article_segment_actions.h"
#include "app/widgets/articles/editable_segments_list.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/discovery_script_toggle.h"
#include "app/widgets/kit/draggable_bottom_sheet.h"
#include "app/widgets/kit/glass_icon_button.h"
#include "app/widgets/kit/glass_scaffold.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/segments/article_segments_view.h"
#include "app/widgets/settings/settings_dialog.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// fromRgba reads the literal as alpha, red, green, blue, so the leading FF means opaque. The style
// sheets below take it through name(), which drops the alpha and gives #2f654b.
const QColor kReaderAccent = QColor::fromRgba(0xFF2F654B);

// The page behind the reader's content: three colours from the reading background, top to bottom.
class ReaderGradientBody : public QWidget {
public:
    using QWidget::QWidget;

    // The colours are only stored here; update() asks for a repaint, which reads them later.
    void setColors(const std::array<QColor, 3> &colors)
    {
        m_colors = colors;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The gradient is built on each paint from the current height, so it stretches with the
        // page: at 600 pixels the middle colour falls at y = 300.
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, m_colors[0]);
        gradient.setColorAt(0.5, m_colors[1]);
        gradient.setColorAt(1, m_colors[2]);
        painter.fillRect(rect(), gradient);
    }

private:
    std::array<QColor, 3> m_colors {Qt::white, Qt::white, Qt::white};
};

// The parameters are values, not references, because the coroutine may be suspended while the
// author page opens. They live in its frame until it ends, so a capturing opener keeps its
// captures for as long as its own task runs.
QCoro::Task<> openAuthorThrough(ArticleReaderScreen::AuthorOpener opener, QPointer<QWidget> context, QString name)
{
    // No opener set, or a context widget already deleted, makes the tap do nothing.
    if (!opener || !context)
        co_return;
    QCoro::Task<> opening = opener(context, std::move(name));
    co_await std::move(opening);
}

} // namespace

// The callbacks given to the initialisers name m_exit and m_mediaInsert, which are created only in
// the body. That works because they look the members up when called, so they must not run before
// the body has set both.
ArticleReaderScreen::ArticleReaderScreen(
    Clock &clock, ArticleReaderState::Sources sources, ArticleReaderState::Opening opening, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_state(new ArticleReaderState(clock, std::move(sources), std::move(opening), this))
    , m_relatedSlot(new QWidget(this))
    , m_relatedLayout(new QVBoxLayout(m_relatedSlot))
    , m_inline({
          .document = [this] { return m_state->editableDocument(); },
          .editorIdentity = [this] { return SegmentInlineEditing::readerIdentity(m_state->currentUser()); },
          .documentChanged = [this] { m_state->documentEdited(); },
          .mayEdit = [this] { return m_state->canEdit(); },
      })
    , m_pointers({
          .isSwipeBack = [this](QPointF delta, QPointF start,
                             std::chrono::milliseconds duration) { return swipeLeaves(delta, start, duration); },
          .swipeBack =
              [this] {
                  // The page can be popped while the swipe is still going on; without this check a
                  // second exit request would start on a page that has already left.
                  if (!Navigator::isPopped(this))
                      GlobalErrorHandler::startGuarded(m_exit->handleExitRequest(ArticleReaderExit::kSwipeBack));
              },
          .isEditor = [this] { return m_state->canEdit(); },
          .tap = [this] { m_mediaInsert->registerTap(); },
          .multiTouch = [this] { m_mediaInsert->multiTouch(); },
      })
{
    // The exit hooks are filled in completely first, because the media hooks below copy three of
    // them.
    ArticleReaderExit::Hooks exitHooks;
    exitHooks.isShown = [this] { return !Navigator::isPopped(this); };
    exitHooks.askExit = [this]() -> QCoro::Task<PendingExitAction> {
        // An installed asker replaces the built-in dialog. This lambda has no co_return, so it is
        // a plain function that hands on the task it gets.
        if (m_askExit)
            return m_askExit();
        return showArticleExitDialog(this);
    };
    exitHooks.recordSnapshot = [this](QString reason) -> QCoro::Task<> {
        if (m_recordSnapshot)
            return m_recordSnapshot(std::move(reason));
        // Without a recorder the caller still needs something to await, so an empty coroutine is
        // started on the spot and its finished task returned.
        return []() -> QCoro::Task<> { co_return; }();
    };
    exitHooks.close = [this] { Navigator::closePage(this); };
    exitHooks.notify = [this](QString message, ArticleReaderExit::Tone tone) {
        using T = ArticleReaderExit::Tone;
        // The tone sets the icon and background. Info sets neither and keeps the content's
        // defaults, Warning sets a colour but no icon, and each tone lasts four seconds.
        SnackBarContent content {.message = message};
        switch (tone) {
        case T::Warning:
            content.background = QColor(0xF5, 0x7C, 0x00);
            content.duration = std::chrono::seconds(4);
            break;
        case T::Info:
            content.duration = std::chrono::seconds(4);
            break;
        case T::Success:
            content.icon = SnackBarContent::Icon::CheckCircle;
            content.background = QColor(0x2E, 0x7D, 0x32);
            content.duration = std::chrono::seconds(4);
            break;
        case T::Error:
            content.icon = SnackBarContent::Icon::ErrorOutline;
            content.background = QColor(0xFF, 0x52, 0x52);
            content.duration = std::chrono::seconds(4);
            break;
        }
        SnackBarHost::of(this)->enqueue(std::move(content));
    };
    // An installed updater takes the place of the article service. The media hooks share this
    // choice, so text saves and media inserts are sent the same way.
    exitHooks.updateContent = [this](ArticleContentUpdate update) -> QCoro::Task<std::optional<ArticleModel>> {
        if (m_updateContent)
            return m_updateContent(std::move(update));
        return ArticleService::instance().updateArticleContent(std::move(update));
    };
    // The exit helper has to know of text still in an open field, which is not yet in the
    // document, and saveDraft lets it put that text there.
    exitHooks.hasUnsavedDraft = [this] { return m_inline.hasUnsavedDraft(); };
    exitHooks.saveDraft = [this] { saveEditingSegment(); };
    ArticleReaderMedia::Hooks mediaHooks;
    // These copies must come before exitHooks is moved into the exit helper below; afterwards the
    // functions could be empty.
    mediaHooks.isShown = exitHooks.isShown;
    mediaHooks.notify = exitHooks.notify;
    mediaHooks.updateContent = exitHooks.updateContent;
    mediaHooks.showDialog = [this]() -> QCoro::Task<std::optional<MediaInsertResult>> {
        if (m_mediaDialog)
            return m_mediaDialog();
        // With no media dialog installed the answer is nullopt, the same type the dialog would
        // give, so the caller needs no special case.
        return []() -> QCoro::Task<std::optional<MediaInsertResult>> { co_return std::nullopt; }();
    };
    mediaHooks.closeInlineEditor = [this] { m_inline.close(); };
    m_mediaInsert = new ArticleReaderMedia(m_clock, *m_state, std::move(mediaHooks), this);
    m_exit = new ArticleReaderExit(*m_state, std::move(exitHooks), this);

    setObjectName(u"article-reader-screen"_s);
    m_relatedSlot->setObjectName(u"article-reader-related-slot"_s);
    m_relatedLayout->setContentsMargins(0, 0, 0, 0);
    // The slot stays hidden until buildContent() puts it in an article's column.
    m_relatedSlot->hide();

    QWidget *header = buildHeader();
    auto *body = new ReaderGradientBody;
    body->setObjectName(u"article-reader-body"_s);
    m_body = body;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    auto *scaffold = new GlassScaffold({.appBar = header, .body = m_body, .extendBody = true}, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scaffold);

    ArticleFloatingBar::Actions actions;
    actions.like = [this] { m_state->actions().toggleLike(); };
    actions.save = [this] { m_state->actions().toggleSave(); };
    actions.share = [this] { m_state->actions().share(); };
    // The bar is a child of the screen but in no layout, so it floats over the page; placeBar()
    // sets its geometry by hand.
    m_bar = new ArticleFloatingBar(std::move(actions), this);
    m_bar->hide();

    connect(m_state, &ArticleReaderState::changed, this, &ArticleReaderScreen::refresh);
    // The state existed before the connection was made, so its starting condition has to be drawn
    // by an explicit call.
    refresh();
}

ArticleReaderScreen::~ArticleReaderScreen()
{
    // Disposing does not free the state: it is a child of this widget and is deleted with the
    // other remaining children, so it is still there while the progress feature below is
    // destroyed.
    m_state->dispose();
    // The progress feature unhooks itself from this page and records the last snapshot: it goes while the page is
    // whole, not among the children QWidget deletes after this page's own part is gone.
    qDeleteAll(findChildren<ArticleReaderProgressFeature *>(Qt::FindDirectChildrenOnly));
}

void ArticleReaderScreen::start()
{
    // A second call returns here, so the preferences are asked for and the state started once per
    // screen.
    if (m_started)
        return;
    m_started = true;
    m_display.follow();
    // The reader asks once for the server's reading preferences; the settings apply them when they come.
    if (auto *settings = qobject_cast<SettingsController *>(DisplaySettings::find(this)))
        GlobalErrorHandler::startGuarded(settings->refreshFromRemotePreferences());
    m_state->start();
}

void ArticleReaderScreen::setBookTap(SharedSegmentOptions::BookTap onBookTap)
{
    // The handler is only stored. It is copied into the segment list while the body is built, so a
    // list already on screen keeps the handler it was built with until the next rebuild.
    m_bookTap = std::move(onBookTap);
}

void ArticleReaderScreen::setMediaServices(SegmentMediaServices services)
{
    m_media = std::move(services);
    // Callers may leave the clock out; the screen's own clock then fills the gap before the
    // services reach a segment list.
    if (m_media.clock == nullptr)
        m_media.clock = &m_clock;
}

void ArticleReaderScreen::setReadingSettings(std::optional<SegmentSettings> settings)
{
    // These settings are a fallback: readingSettings() prefers a settings controller when it finds
    // one.
    m_readingSettings = std::move(settings);
    // All bits set, 2^64 - 1, stands for "nothing drawn yet". It differs from the state's
    // revision, so the refresh below rebuilds the body even though the article is unchanged.
    m_shownRevision = ~quint64(0);
    refresh();
}

void ArticleReaderScreen::setLinks(std::unique_ptr<ArticleReaderLinks> links)
{
    m_links = std::move(links);
    if (!m_links)
        return;
    ArticleReaderLinks *installed = m_links.get();
    // The state is disposed of before the links go, so its hooks never outlive them.
    m_state->setBookLinkStep(installed->linkStep());
    m_state->setArticleInstalled([installed](const ArticleModel &article) { installed->articleInstalled(article); });
    setBookTap(installed->bookTap());
    setRelatedSection(installed->section());
}

void ArticleReaderScreen::setRelatedSection(QWidget *section)
{
    // takeAt() gives up ownership of the layout item but not of its widget, so both need freeing.
    // The widget goes through deleteLater() because this call may come from one of its own event
    // handlers.
    while (QLayoutItem *item = m_relatedLayout->takeAt(0)) {
        if (QWidget *old = item->widget())
            old->deleteLater();
        delete item;
    }
    // Null leaves the slot empty. Otherwise the layout makes the section a child of the slot,
    // which then owns it.
    if (section)
        m_relatedLayout->addWidget(section);
}

std::optional<SegmentSettings> ArticleReaderScreen::readingSettings() const
{
    // The live controller wins over settings handed in through setReadingSettings(). With neither,
    // the result is empty and the builders choose their own defaults.
    if (const auto *settings = qobject_cast<const SettingsController *>(DisplaySettings::find(this)))
        return SegmentSettings::of(*settings);
    return m_readingSettings;
}

bool ArticleReaderScreen::isDarkMode() const
{
    // Any display settings will do here, not only the full controller that readingSettings() asks
    // for. With none found, the handed-in settings decide, and without those the page is light.
    if (const DisplaySettings *settings = DisplaySettings::find(this))
        return settings->isDarkMode();
    return m_readingSettings && m_readingSettings->isDarkMode;
}

bool ArticleReaderScreen::useZaze() const
{
    const DisplaySettings *settings = DisplaySettings::find(this);
    // With no display settings the answer is false, so the text stays unconverted and the page
    // runs left to right.
    return settings && settings->useZaze();
}

bool ArticleReaderScreen::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A new parent can mean other settings and another window, and a native window may not exist
    // until the page is shown. Both are therefore looked up again on either event, after the base
    // class has handled it.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        m_display.follow();
        watchPointers();
    }
    return handled;
}

// A changed setting need not alter the state's content revision, so refresh() alone might redraw
// just the header and the bar.
void ArticleReaderScreen::applySettings()
{
    // Font size, colours, dark mode and the script apply at once.
    m_shownRevision = ~quint64(0);
    refresh();
}

QWidget *ArticleReaderScreen::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(u"article-reader-header"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    auto *back = new GlassIconButton(
        QString(),
        [this] {
            // A false answer leaves the page open and this button does nothing more; asking about
            // unsaved work is left to the guard or the exit helper.
            if (allowsBack())
                Navigator::closePage(this);
        },
        ArticleReaderTexts::back);
    back->setIcon(AuthIcons::glyph(AuthIcons::arrowBack), AuthIcons::families());
    back->setObjectName(u"article-reader-back"_s);
    row->addWidget(back);
    auto *accent = new QWidget(header);
    accent->setObjectName(u"article-reader-title-accent"_s);
    accent->setFixedSize(4, 22);
    // Makes this plain widget paint the background from its style sheet.
    accent->setAttribute(Qt::WA_StyledBackground);
    accent->setStyleSheet(u"background: %1; border-radius: 2px;"_s.arg(kReaderAccent.name()));
    row->addWidget(accent, 0, Qt::AlignVCenter);
    TextStyle titleStyle;
    titleStyle.fontSize = 17;
    titleStyle.fontWeight = 700;
    m_title = new ZazeText(QString(), titleStyle, header);
    m_title->setObjectName(u"article-reader-title"_s);
    m_title->setMaxLines(1);
    m_title->setOverflow(RichTextLayout::Overflow::Ellipsis);
    // The title alone has a stretch factor, so it takes the spare width and pushes the buttons to
    // the far end. A long title is cut to one line with an ellipsis.
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    auto *save = new GlassIconButton(
        QString(), [this] { saveChanges(); }, ArticleReaderTexts::saveChanges);
    save->setIcon(AuthIcons::glyph(MaterialIcons::cloudUpload), AuthIcons::families());
    save->setObjectName(u"article-reader-header-save"_s);
    m_saveChanges = save;
    row->addWidget(save);
    auto *toggle = new DiscoveryScriptToggle(header);
    toggle->setObjectName(u"article-reader-script-toggle"_s);
    row->addWidget(toggle);
    auto *settingsButton = new GlassIconButton(
        QString(),
        [this] {
            // Without a full settings controller there is nothing for the dialog to edit, and the
            // click is ignored.
            if (auto *settings = qobject_cast<SettingsController *>(DisplaySettings::find(this)))
                SettingsDialog::show(this, *settings);
        },
        ArticleReaderTexts::settings);
    settingsButton->setIcon(AuthIcons::glyph(MaterialIcons::settings), AuthIcons::families());
    settingsButton->setObjectName(u"article-reader-settings"_s);
    row->addWidget(settingsButton);
    return header;
}

void ArticleReaderScreen::refresh()
{
    // The direction is set on the screen itself, so children without a direction of their own
    // inherit it, and the header row mirrors for right-to-left text.
    setLayoutDirection(useZaze() ? Qt::RightToLeft : Qt::LeftToRight);
    refreshHeader();
    if (m_shownRevision != m_state->contentRevision()) {
        // The revision is recorded before the rebuild. Should the rebuild itself make the state
        // signal a change, the nested refresh() finds the numbers equal and does not start another
        // rebuild.
        m_shownRevision = m_state->contentRevision();
        rebuildBody();
    }
    refreshBar();
}

void ArticleReaderScreen::refreshHeader()
{
    const std::optional<ArticleModel> article = m_state->shownArticle();
    // The style is copied from the title and only its colour replaced, so the size 17 and weight
    // 700 set in buildHeader() survive a switch of theme.
    TextStyle titleStyle = *m_title->baseStyle();
    titleStyle.color = isDarkMode() ? QColor::fromRgba(0xFFE2E8F0) : QColor::fromRgba(0xFF1F2D25);
    m_title->setBaseStyle(titleStyle);
    // An empty title stays empty; only a missing article reads "Мақала".
    m_title->setText(article ? article->title : ArticleReaderTexts::untitled);
    const bool editor = m_state->canEdit();
    m_saveChanges->setVisible(editor);
    // Editors see the button even with nothing to save. It is enabled only with changes pending
    // and no save running, which prevents a second save from the header meanwhile.
    m_saveChanges->setEnabled(editor && m_state->hasPendingChanges() && !m_state->isSaving() && canSaveChanges());
}

void ArticleReaderScreen::rebuildBody()
{
    // The cast holds because the constructor puts a ReaderGradientBody, and nothing else, in
    // m_body. The colour comes from the reading settings if there are any, otherwise from the dark
    // or white default.
    static_cast<ReaderGradientBody *>(m_body)->setColors(ArticleReaderTypography::backgroundGradient(readingSettings()
            ? readingSettings()->backgroundColor
            : QColor::fromRgba(isDarkMode() ? SettingsController::kDarkSurface : SettingsController::kWhite),
        isDarkMode()));
    // The offset must be read before the old scroll area is let go. After a loading or message
    // page there is no scroll area, so it is 0 and nothing is restored.
    const int keptOffset = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    // The related section outlives the column it sits in.
    m_relatedSlot->setParent(this);
    // The loading, error and missing pages have no place for the related section, so it stays
    // hidden until buildContent() shows it again.
    m_relatedSlot->hide();
    if (m_bodyContent) {
        // The old body is hidden at once but freed later, since the rebuild may have been started
        // by a button inside it, such as reload or save.
        m_bodyContent->hide();
        m_bodyContent->deleteLater();
    }
    m_bodyContent = nullptr;
    m_scroll = nullptr;

    const std::optional<ArticleModel> article = m_state->shownArticle();
    // The order matters: loading hides an earlier error, and an error hides an article that may
    // still be held. "Not found" is left for when none of these applies.
    if (m_state->isLoading()) {
        auto *holder = new QWidget;
        holder->setObjectName(u"article-reader-loading"_s);
        auto *centre = new QVBoxLayout(holder);
        auto *ring = new BusyRing(kReaderAccent, 3, holder);
        ring->setFixedSize(36, 36);
        centre->addWidget(ring, 0, Qt::AlignCenter);
        m_bodyContent = holder;
    } else if (m_state->errorMessage()) {
        m_bodyContent = buildMessage(*m_state->errorMessage(), true);
    } else if (!article) {
        m_bodyContent = buildMessage(ArticleReaderTexts::articleNotFound, false);
    } else {
        m_bodyContent = buildContent(*article);
    }
    m_bodyLayout->addWidget(m_bodyContent);
    ScriptTexts::refresh(m_bodyContent);
    // m_scrolledArticleId still names the article drawn before this one. An edit at offset 740
    // therefore returns to 740, while a different article starts at the top.
    if (m_scroll && article && article->id == m_scrolledArticleId && keptOffset > 0) {
        QPointer<QScrollArea> scroll = m_scroll;
        // The new scroll bar has no proper range until the content is laid out, and a value set
        // now would be clamped to it. The wait of one event-loop turn lets layout happen, and the
        // guarded pointer covers a further rebuild in between.
        QTimer::singleShot(0, this, [scroll, keptOffset] {
            if (scroll)
                scroll->verticalScrollBar()->setValue(keptOffset);
        });
    }
    if (article)
        m_scrolledArticleId = article->id;
}

QWidget *ArticleReaderScreen::buildMessage(const QString &text, bool withReload)
{
    auto *holder = new QWidget;
    holder->setObjectName(withReload ? u"article-reader-error"_s : u"article-reader-missing"_s);
    auto *column = new QVBoxLayout(holder);
    // The stretch here and the one at the end share the spare height, which centres the message
    // vertically.
    column->addStretch();
    const QColor ink = isDarkMode() ? QColor::fromRgba(0xFFE2E8F0) : QColor::fromRgba(0xFF485F52);
    column->addWidget(new MaterialIcon(MaterialIcons::article, 40, ink, holder), 0, Qt::AlignHCenter);
    QLabel *label = ScriptTexts::label(holder, text);
    label->setObjectName(u"article-reader-message"_s);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(u"color: %1;"_s.arg(ink.name()));
    column->addWidget(label);
    if (withReload) {
        auto *reload = new QPushButton(holder);
        reload->setObjectName(u"article-reader-reload"_s);
        reload->setFlat(true);
        reload->setCursor(Qt::PointingHandCursor);
        reload->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(kReaderAccent.name()));
        ScriptTexts::setText(reload, ArticleReaderTexts::reload);
        // Loading is started from the state; this page is replaced when the state reports its
        // change.
        connect(
            reload, &QPushButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(m_state->loadArticle()); });
        column->addWidget(reload, 0, Qt::AlignHCenter);
    }
    column->addStretch();
    return holder;
}

// Builds a bordered text box without a parent; the layout the caller adds it to takes ownership.
QWidget *ArticleReaderScreen::buildPlainPanel(
    const QString &objectName, const QString &text, double size, const ArticleReaderTypography &typography)
{
    auto *panel = new QLabel(text);
    panel->setObjectName(objectName);
    panel->setWordWrap(true);
    // Plain text mode shows characters such as < and & as they are, instead of letting the label
    // guess at markup.
    panel->setTextFormat(Qt::PlainText);
    // Plain Cyrillic, but laid out in the reading direction.
    panel->setLayoutDirection(useZaze() ? Qt::RightToLeft : Qt::LeftToRight);
    panel->setAlignment(useZaze() ? (Qt::AlignRight | Qt::AlignTop) : (Qt::AlignLeft | Qt::AlignTop));
    QFont font = panel->font();
    // Pixel sizes are whole numbers, so the size is rounded: 16.4 gives 16 and 16.5 gives 17.
    font.setPixelSize(int(std::lround(size)));
    panel->setFont(font);
    QColor fill = typography.panelColor;
    // An alpha of 0.92 lets a little of the gradient through. It reaches the style sheet as EB
    // only because the colour is written in ARGB form; the short form would drop it.
    fill.setAlphaF(0.92);
    panel->setStyleSheet(u"QLabel { color: %1; background: %2; border: 1px solid rgba(125,142,130,80); "
                         "border-radius: 14px; padding: 12px; }"_s.arg(
                             typography.textColor.name(QColor::HexArgb), fill.name(QColor::HexArgb)));
    return panel;
}

QWidget *ArticleReaderScreen::buildContent(const ArticleModel &article)
{
    // The settings are read once per build and passed down, so the panels, summary and labels of
    // one body agree in size and colour.
    const ArticleReaderTypography typography = ArticleReaderTypography::of(readingSettings(), isDarkMode());
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"article_scroll_"_s + article.id);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The second selector reaches the content widget inside the viewport. Both must be transparent
    // for the gradient behind them to show.
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    auto *column = new QWidget;
    column->setObjectName(u"article-reader-content"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 96); // room for the floating bar
    layout->setSpacing(14);

    // A missing author and one made only of spaces are treated alike: no chip is added.
    const QString author = article.author.value_or(QString()).trimmed();
    if (!author.isEmpty()) {
        QPointer self = this;
        layout->addWidget(new ArticleAuthorChip(author, isDarkMode(), [self, author] {
            if (self)
                GlobalErrorHandler::startGuarded(self->openAuthor(author));
        }));
    }
    const QString summary = article.displaySummary().value_or(QString());
    if (m_state->showsSummaryBlock() && !summary.isEmpty()) {
        auto *label = new QLabel(summary);
        label->setObjectName(u"article_body_summary"_s);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setLayoutDirection(useZaze() ? Qt::RightToLeft : Qt::LeftToRight);
        label->setAlignment(useZaze() ? Qt::AlignRight : Qt::AlignLeft);
        QFont font = label->font();
        font.setPixelSize(int(std::lround(typography.summarySize)));
        label->setFont(font);
        label->setStyleSheet(u"color: %1;"_s.arg(typography.textColor.name(QColor::HexArgb)));
        layout->addWidget(label);
    }
    // The emergency text is an addition, not a replacement: the segment block further down is
    // still built.
    if (const std::optional<QString> fallback = m_state->emergencyReadableText(); fallback && !fallback->isEmpty())
        layout->addWidget(
            buildPlainPanel(u"article_body_emergency_fallback"_s, *fallback, typography.bodySize, typography));
    // This tests the full list, while buildSegmentsBlock() tests the visible one. An article whose
    // segments are all filtered out therefore gets no panel here but still gets the empty label
    // there.
    if (m_state->segments().isEmpty())
        layout->addWidget(buildPlainPanel(u"article_body_empty_fallback"_s,
            summary.isEmpty() ? ArticleReaderTexts::contentNotLoadedReopen : summary, typography.bodySize, typography));
    layout->addWidget(buildSegmentsBlock(typography));
    // The slot now belongs to a column that is deleted at the next rebuild, which is why
    // rebuildBody() takes it back first.
    m_relatedSlot->setParent(column);
    m_relatedSlot->show();
    layout->addWidget(m_relatedSlot);
    // This button is made with the body, so its text and enabled state are those of the last
    // rebuild, whereas the header's save button follows each refresh.
    if (m_state->canEdit() && m_state->hasPendingChanges()) {
        auto *save = new QPushButton(column);
        save->setObjectName(u"article-reader-save-changes"_s);
        save->setIcon(AuthIcons::glyphIcon(MaterialIcons::save, Qt::white, 18));
        save->setStyleSheet(
            u"QPushButton { background: %1; color: white; border-radius: 12px; padding: 10px 16px; }"_s.arg(
                kReaderAccent.name()));
        ScriptTexts::setText(save, m_state->isSaving() ? ArticleReaderTexts::saving : ArticleReaderTexts::saveChanges);
        save->setEnabled(!m_state->isSaving() && canSaveChanges());
        connect(save, &QPushButton::clicked, this, [this] { saveChanges(); });
        layout->addWidget(save);
    }
    layout->addStretch();
    scroll->setWidget(column);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
        [this](int value) { m_state->setScrollOffset(value); });
    // A fresh scroll bar already stands at 0 and sends no signal for it, so the state is told
    // directly; otherwise it would keep the offset of the previous body.
    m_state->setScrollOffset(0);
    m_scroll = scroll;
    return scroll;
}

QWidget *ArticleReaderScreen::buildSegmentsBlock(const ArticleReaderTypography &typography)
{
    const QList<Segment> visible = m_state->visibleSegments();
    // Editing needs visible segments, an editor and an editable document. If one is missing, the
    // read-only view or the empty label is used.
    if (!visible.isEmpty() && m_state->canEdit() && m_state->document())
        return buildEditableSegments();
    if (visible.isEmpty()) {
        // A message from the state marks a failure and is shown in red; without one the neutral
        // "not found" text takes the reading colour.
        const bool failed = m_state->emptyContentMessage().has_value();
        auto *label = new QLabel(failed ? *m_state->emptyContentMessage() : ArticleReaderTexts::contentNotFound);
        label->setObjectName(failed ? u"article-reader-segments-error"_s : u"article-reader-no-segments"_s);
        label->setWordWrap(true);
        label->setStyleSheet(failed
                ? u"QLabel { color: #DC2626; background: #FEE2E2; border-radius: 12px; padding: 12px; }"_s
                : u"color: %1;"_s.arg(typography.textColor.name(QColor::HexArgb)));
        return label;
    }
    SegmentRenderOptions::TextTransform transform;
    std::optional<Qt::LayoutDirection> direction;
    // Converted text and right-to-left direction go together. Both stay unset otherwise, so the
    // view gets no transform and no forced direction.
    if (useZaze()) {
        transform = [](const QString &text) { return ZazeTextTransformer::convert(text); };
        direction = Qt::RightToLeft;
    }
    const std::optional<SegmentSettings> settings = readingSettings();
    SharedSegmentOptions::BookTap onBookTap = m_bookTap;
    // An empty std::function throws when called, so a missing handler is replaced by a coroutine
    // that ends at once.
    if (!onBookTap)
        onBookTap = [](BookCardData) -> QCoro::Task<> { co_return; };
    auto *view = new ArticleSegmentsView(visible, settings, transform, direction, onBookTap, m_media);
    view->setObjectName(u"article-reader-segments"_s);
    return view;
}

void ArticleReaderScreen::refreshBar()
{
    // The bar needs an article on display. On the loading, error and missing pages it is hidden
    // and its look left as it was.
    const bool shown = !m_state->isLoading() && !m_state->errorMessage() && m_state->shownArticle();
    m_bar->setVisible(shown);
    if (!shown)
        return;
    const ArticleReaderActions &actions = m_state->actions();
    m_bar->setLook({.percent = m_state->livePercent(),
        .muted = !m_state->actionStateLoaded(),
        .liked = m_state->isLiked(),
        .saved = m_state->isSaved(),
        .canLike = actions.canLike(),
        .canSave = actions.canSave(),
        .canShare = actions.canShare(),
        .exporting = actions.isExporting()});
    placeBar();
    // The bar and the scaffold are siblings, so the bar is raised to be drawn over the page and
    // receive clicks there.
    m_bar->raise();
}

void ArticleReaderScreen::placeBar()
{
    const QSize hint = m_bar->sizeHint();
    // The bar keeps 16 pixels free on each side: with a screen 360 wide and a hint of 400 it
    // becomes 328 wide at x = 16. The inner max keeps the width from going negative on a screen
    // under 32 pixels.
    const int width = std::min(hint.width(), std::max(0, this->width() - 32));
    m_bar->setGeometry((this->width() - width) / 2, height() - 12 - hint.height(), width, hint.height());
}

void ArticleReaderScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBar();
}

QCoro::Task<> ArticleReaderScreen::openAuthor(QString name)
{
    // The work is done by a free coroutine that holds a guarded pointer to this page, and nothing
    // here touches the page after the wait.
    QCoro::Task<> opening = openAuthorThrough(m_openAuthor, this, std::move(name));
    co_await std::move(opening);
}

QWidget *ArticleReaderScreen::buildEditableSegments()
{
    const std::optional<SegmentSettings> settings = readingSettings();
    QList<EditableSegmentsList::Entry> entries;
    const QList<Segment> &segments = m_state->segments();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // Thumbnails are left out, but each entry keeps its index in the full segment list. If
        // segment 0 is a thumbnail, the first row carries position 1, and the editing callbacks
        // below count on that numbering.
        if (!ArticleDisplaySegments::isThumbnailImage(segments[i]))
            entries.append({segments[i], i});
    }
    EditableSegmentsList::Look look;
    const bool zaze = useZaze();
    SegmentRenderOptions render {.settings = settings.value_or(SegmentSettings {})};
    if (zaze) {
        // Unlike the read-only view this converts through the screen's own m_zaze, so the lambda
        // needs the screen alive; the list sits inside the screen and goes with it.
        render.textTransform = [this](const QString &text) { return m_zaze.convert(text); };
        render.textDirection = Qt::RightToLeft;
    }
    SharedSegmentOptions::BookTap onBookTap = m_bookTap;
    if (!onBookTap)
        onBookTap = [](BookCardData) -> QCoro::Task<> { co_return; };
    look.options = {.render = render,
        .onBookTap = onBookTap,
        .dividerPadding = {0, 12, 0, 12},
        .imagePadding = {0, 12, 0, 12},
        .tablePadding = {0, 8, 0, 8},
        .textPadding = {0, 0, 0, 10}};
    look.media = m_media;
    look.rightToLeft = zaze;
    // Without settings the field values of the look are left at their defaults.
    if (settings) {
        look.fieldFontSize = settings->fontSize;
        look.fieldLineHeight = settings->lineHeight;
        look.fieldText = settings->textColor;
    }
    EditableSegmentsList::Behaviour behaviour;
    behaviour.openOnDoubleTap = true;
    behaviour.highlight = [this](const Segment &segment) {
        return SegmentInlineEditing::shouldHighlight(segment, m_state->currentUser());
    };
    behaviour.startEditing = [this](qsizetype position) { startEditingSegment(position); };
    behaviour.showActions
        = [this](const Segment &segment, qsizetype position) { showSegmentActions(segment, position); };
    // Typed text is kept in m_inline and no redraw is asked for here, since a rebuild would
    // replace the field being typed in.
    behaviour.draftChanged = [this](QString draft) { m_inline.setDraft(std::move(draft)); };
    behaviour.save = [this] { saveEditingSegment(); };
    behaviour.cancel = [this] { cancelEditingSegment(); };
    // The open row and its draft come from m_inline, not from the old list, so a rebuild during
    // editing opens the same row again with the text typed so far.
    auto *list = new EditableSegmentsList(
        m_clock, std::move(entries), std::move(look), std::move(behaviour), m_inline.editingIndex(), m_inline.draft());
    list->setObjectName(u"article-reader-segments"_s);
    // While a save or a thumbnail change waits for the server the rows take no edits; an open field keeps its text.
    list->setEnabled(!m_state->isSaving());
    return list;
}

void ArticleReaderScreen::redrawBody()
{
    // Opening or cancelling a field need not change the content revision, so the rebuild is
    // forced.
    m_shownRevision = ~quint64(0);
    refresh();
}

void ArticleReaderScreen::startEditingSegment(qsizetype position)
{
    // A refused start leaves the page untouched, with no rebuild and no change of focus.
    if (!m_inline.start(position))
        return;
    redrawBody();
    QPointer self = this;
    // The focus waits one event-loop turn so that the new list can be laid out and shown. The list
    // is looked up only then, so a rebuild in between yields the current one.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_bodyContent)
            return;
        if (auto *list = self->m_bodyContent->findChild<EditableSegmentsList *>())
            list->focusField();
    });
}

void ArticleReaderScreen::saveEditingSegment()
{
    // Called by the row's save button and by the exit helper's draft hook. Empty text gets a
    // warning and a saved segment a confirmation; with nothing open or nothing changed the user is
    // told nothing.
    switch (m_inline.save()) {
    case SegmentInlineEditing::SaveOutcome::EmptyText:
        SnackBarHost::of(this)->enqueue({.message = ArticleReaderTexts::emptySegmentText,
            .icon = SnackBarContent::Icon::InfoOutline,
            .background = QColor(0xF5, 0x7C, 0x00),
            .duration = std::chrono::seconds(4)});
        break;
    case SegmentInlineEditing::SaveOutcome::Saved:
        SnackBarHost::of(this)->enqueue({.message = ArticleReaderTexts::segmentUpdated,
            .icon = SnackBarContent::Icon::CheckCircle,
            .background = QColor(0x2E, 0x7D, 0x32),
            .duration = std::chrono::seconds(4)});
        break;
    case SegmentInlineEditing::SaveOutcome::NothingOpen:
    case SegmentInlineEditing::SaveOutcome::Unchanged:
        break;
    }
}

void ArticleReaderScreen::cancelEditingSegment()
{
    m_inline.cancel();
    // The rebuild turns the field back into an ordinary row.
    redrawBody();
}

void ArticleReaderScreen::toggleUnderlineSegment(qsizetype position)
{
    m_inline.toggleUnderline(position);
}

QCoro::Task<> ArticleReaderScreen::deleteSegment(qsizetype position)
{
    // The action sheet can stay open while the list changes, so the position is checked when the
    // action is chosen: of five segments, 0 to 4 pass. The deletion itself runs inside the
    // callback, once the user confirms.
    if (!m_state->canEdit() || position < 0 || position >= m_state->segments().size())
        co_return;
    co_await removeArticleSegmentIfConfirmed(this, [this, position] { m_inline.deleteSegment(position); });
}

void ArticleReaderScreen::showSegmentActions(const Segment &segment, qsizetype position)
{
    // A save in progress blocks the sheet just as it disables the rows.
    if (!m_state->canEdit() || m_state->isSaving())
        return;
    // One sheet at a time: an earlier one would still act on the position it was opened for.
    if (m_sheet)
        static_cast<DraggableBottomSheet *>(m_sheet.data())->dismiss();
    std::function<QString(const QString &)> transform;
    if (useZaze())
        transform = [this](const QString &text) { return m_zaze.convert(text); };
    // The sheet's actions come back to the screen with the full-list position, the same number the
    // row was given.
    m_sheet = openArticleSegmentActions(this, segment, useZaze(), std::move(transform),
        {.edit = [this, position] { startEditingSegment(position); },
            .toggleUnderline = [this, position] { toggleUnderlineSegment(position); },
            .remove = [this, position] { GlobalErrorHandler::startGuarded(deleteSegment(position)); }},
        u"article-segment-actions"_s);
}

bool ArticleReaderScreen::allowsBack()
{
    // An installed guard decides alone; the exit helper's rule is then not consulted.
    if (m_backGuard)
        return m_backGuard();
    return m_exit->allowPop();
}

bool ArticleReaderScreen::canSaveChanges() const
{
    return m_state->canEdit();
}

bool ArticleReaderScreen::holdsUnsavedWork() const
{
    return m_exit->shouldBlockBackPop();
}

QCoro::Task<bool> ArticleReaderScreen::askBeforeLeaving()
{
    return m_exit->leaveAfterAsking(ArticleReaderExit::kWindowClose);
}

void ArticleReaderScreen::saveChanges()
{
    // The conditions are tested again because the button in the body may date from before the
    // state changed, and a second click must not start a second save.
    if (m_state->canEdit() && m_state->hasPendingChanges() && !m_state->isSaving())
        GlobalErrorHandler::startGuarded(m_exit->saveArticleChanges());
}

bool ArticleReaderScreen::swipeLeaves(QPointF delta, QPointF start, std::chrono::milliseconds duration) const
{
    if (Navigator::isPopped(this))
        return false;
    const Navigator *navigator = Navigator::of(this);
    ReaderBackSwipe swipe;
    // Index 0 is the first page, with nothing beneath it to go back to, so a swipe can leave only
    // from index 1 upward.
    swipe.canPop = navigator && navigator->currentIndex() > 0;
    // The script decides the swipe's direction when display settings exist; without them the
    // widget's own layout direction does.
    swipe.rightToLeft = DisplaySettings::find(this) ? useZaze() : layoutDirection() == Qt::RightToLeft;
    swipe.screenWidth = width();
    return swipe.shouldTrigger(delta, start, duration);
}

void ArticleReaderScreen::watchPointers()
{
    QWidget *top = window();
    // The filter goes on the native window, not on this widget, so presses that land on child
    // widgets are seen as well. The handle is null until that window exists, and the lookup is
    // repeated when the page is shown.
    QObject *watched = top ? top->windowHandle() : nullptr;
    if (!watched || watched == m_watchedWindow.data())
        return;
    // After a move to another window the old filter must go, or events from both windows would
    // reach this page.
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = watched;
    watched->installEventFilter(this);
}

bool ArticleReaderScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Hidden and popped pages may still have their filter on the shared window; they must not
    // react to gestures meant for the page on top.
    if (watched != m_watchedWindow.data() || !isVisible() || Navigator::isPopped(this))
        return QWidget::eventFilter(watched, event);
    // Whole milliseconds from the steady clock, so 1234567 microseconds become 1234 and a change
    // of the wall clock does not distort a swipe's duration.
    const std::chrono::milliseconds now {m_clock.steadyMicros() / 1000};
    const auto local = [this](QPointF windowPoint) { return mapFrom(window(), windowPoint); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Qt can make mouse events out of touches. Those are skipped because the touch itself is
        // handled below, and one tap would otherwise count twice.
        if (mouse->button() != Qt::LeftButton || mouse->source() != Qt::MouseEventNotSynthesized)
            break;
        const QPointF at = local(mouse->scenePosition());
        if (event->type() == QEvent::MouseButtonPress) {
            // A gesture must begin inside the body, so presses on the header are not reported.
            // Releases are passed on wherever they happen, so a swipe may end outside it. The id
            // -1 stands for the mouse.
            if (m_body && m_body->rect().contains(m_body->mapFrom(this, at).toPoint()))
                m_pointers.down(-1, at, now);
        } else {
            m_pointers.up(-1, at, now);
        }
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto *touch = static_cast<QTouchEvent *>(event);
        // One event lists all current points, also those that moved or stayed still. Only the
        // pressed and released ones are passed on, so a second finger landing during TouchUpdate
        // still counts as a new press.
        for (const QEventPoint &point : touch->points()) {
            const QPointF at = local(point.scenePosition());
            // A cancelled sequence has no valid end, so each point is dropped instead of being
            // reported as lifted, which could pass for a tap or swipe.
            if (event->type() == QEvent::TouchCancel) {
                m_pointers.cancel(point.id());
            } else if (point.state() == QEventPoint::Pressed) {
                if (m_body && m_body->rect().contains(m_body->mapFrom(this, at).toPoint()))
                    m_pointers.down(point.id(), at, now);
            } else if (point.state() == QEventPoint::Released) {
                m_pointers.up(point.id(), at, now);
            }
        }
        break;
    }
    default:
        break;
    }
    // The event is only observed: it goes on to the base class, so buttons and scrolling still
    // receive it.
    return QWidget::eventFilter(watched, event);
}
