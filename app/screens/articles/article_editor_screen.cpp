/*
 * Shows the article form over a preview, with paste and send below, and leaves the decisions to an
 * ArticleEditorState. Edits and clicks go to the state as calls; its changed signal comes back to
 * refresh, which brings the buttons, the thumbnail, the preview and the split into line, while
 * fieldsChanged updates the text fields alone. What the state needs from the user or the system,
 * such as a dialog, a picked file or another page, it asks for through the callbacks that screenUi
 * puts together. After construction, start sets the state going, once.
 */
#include "app/screens/articles/article_editor_screen.h"

#include "app/controllers/articles/article_editor_content.h"
#include "app/controllers/articles/article_editor_texts.h"
#include "app/controllers/articles/article_reader_texts.h"
#include "app/controllers/navigation/destinations.h"
#include "app/controllers/settings_controller.h"
#include "app/platform/files/qt_file_dialogs.h"
#include "app/screens/articles/article_editor_leaving.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/images/picture_source_loader.h"
#include "app/theme/display_settings.h"
#include "app/theme/material_icons.h"
#include "app/theme/theme_role.h"
#include "app/widgets/articles/article_content_dialog.h"
#include "app/widgets/articles/article_segment_actions.h"
#include "app/widgets/articles/book_picker_dialog.h"
#include "app/widgets/articles/editable_segments_list.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/confirm_dialog.h"
#include "app/widgets/kit/draggable_bottom_sheet.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/kit/glass_icon_button.h"
#include "app/widgets/kit/glass_scaffold.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/media/banner_cropper_dialog.h"
#include "app/widgets/segments/segment_settings.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QColor kEditorAccent = QColor::fromRgba(0xFF2F654B);
const QColor kSendGreen = QColor::fromRgba(0xFF2E7D32);
constexpr std::chrono::milliseconds kShortMessage {4000};

// The form above, the preview below: the preview always takes half the height, the form at most half (it scrolls
// within that when it does not fit).
class EditorHalves : public QWidget {
public:
    EditorHalves(QWidget *form, QWidget *preview)
        : m_form(form)
        , m_preview(preview)
    {
        form->setParent(this);
        preview->setParent(this);
    }

    void place()
    {
        const int half = height() / 2;
        // With a height of 700 and a form wanting 280, the form gets 280 and the preview 420; a
        // form wanting 500 is cut to 350 and scrolls, leaving 350 to the preview. The max keeps an
        // invalid size hint of -1 from becoming a negative height.
        const int formHeight = std::min(half, std::max(0, m_formContentHeight()));
        m_form->setGeometry(0, 0, width(), formHeight);
        m_preview->setGeometry(0, formHeight, width(), height() - formHeight);
    }

    std::function<int()> m_formContentHeight = [] { return 0; };

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    QWidget *m_form;
    QWidget *m_preview;
};

QPushButton *outlinedButton(char16_t icon, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    setThemeRole(button, ThemeRole::OutlinedButton);
    button->setIcon(materialIconImage(icon, 18, kEditorAccent));
    ScriptTexts::setText(button, text);
    return button;
}

// Gives nullopt when the page is gone or no destinations are found for it. The destinations object
// is held by this coroutine's frame for the whole wait, so it outlives the sign-in it started.
QCoro::Task<std::optional<bool>> signInFrom(QPointer<QWidget> page, Clock &clock)
{
    std::unique_ptr<Destinations> destinations = page ? Destinations::on(page, clock) : nullptr;
    if (!destinations)
        co_return std::nullopt;
    QCoro::Task<std::optional<bool>> signing = destinations->openSignIn();
    const std::optional<bool> result = co_await std::move(signing);
    co_return result;
}

QCoro::Task<std::optional<QString>> pickImageFrom(QPointer<QWidget> page)
{
    static QtFileDialogs fileDialogs;
    if (!page)
        co_return std::nullopt;
    const FileDialogFilter images {
        ArticleEditorTexts::imagesFilter, {u"*.png"_s, u"*.jpg"_s, u"*.jpeg"_s, u"*.webp"_s, u"*.gif"_s, u"*.bmp"_s}};
    QCoro::Task<std::optional<QString>> opening
        = fileDialogs.openFile(page, OpenFileRequest {ArticleEditorTexts::pickFromDisk, {images}, {}});
    const std::optional<QString> path = co_await std::move(opening);
    co_return path;
}

} // namespace

ArticleEditorScreen::ArticleEditorScreen(
    Clock &clock, ArticleEditorState::Services services, ArticleEditorState::Ui overrides, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_state(nullptr)
    , m_leaving(nullptr)
{
    // The state comes first because the leaving question and the refresh below read it. screenUi
    // runs before m_state is set, so it may only store callbacks that capture this, not use the
    // state while making them.
    m_state = new ArticleEditorState(clock, std::move(services), screenUi(std::move(overrides)), this);
    // One question for the back keys, the back arrow and the window's close.
    m_leaving = new ArticleEditorLeaving(
        *this, [this] { return m_state->holdsForm(); }, [this] { return askBeforeLeaving(); }, this);
    setObjectName(u"article-editor-screen"_s);

    QWidget *header = buildHeader();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_formScroll = new QScrollArea;
    m_formScroll->setObjectName(u"article-editor-form"_s);
    m_formScroll->setFrameShape(QFrame::NoFrame);
    m_formScroll->setWidgetResizable(true);
    m_formScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_formScroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    m_form = buildForm();
    m_formScroll->setWidget(m_form);

    m_previewHost = new QWidget;
    m_previewHost->setObjectName(u"article-editor-preview"_s);
    m_previewLayout = new QVBoxLayout(m_previewHost);
    m_previewLayout->setContentsMargins(16, 8, 16, 8);

    auto *halves = new EditorHalves(m_formScroll, m_previewHost);
    halves->m_formContentHeight = [this] { return m_form->sizeHint().height(); };
    m_halves = halves;
    column->addWidget(halves, 1);
    column->addWidget(buildBottomActions());

    auto *scaffold = new GlassScaffold({.appBar = header, .body = body}, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);

    connect(m_state, &ArticleEditorState::changed, this, &ArticleEditorScreen::refresh);
    connect(m_state, &ArticleEditorState::fieldsChanged, this, &ArticleEditorScreen::refreshFields);
    // Last, because refresh touches the fields, buttons, thumbnail and halves, which have to exist
    // by now; it also builds the first preview.
    refresh();
}

ArticleEditorScreen::~ArticleEditorScreen()
{
    // The state is made with the screen as its parent, so Qt deletes it only in the base
    // destructor, after this class's own members are gone; dispose tells it of the end while they
    // still exist.
    m_state->dispose();
}

// Hands the dialog's task straight on, so the caller awaits the dialog itself; true means leave,
// as ArticleEditorLeaving expects of its question. The confirming choice is marked destructive
// because it drops the text.
QCoro::Task<bool> ArticleEditorScreen::askBeforeLeaving()
{
    return showConfirmDialog(this,
        {.title = ArticleEditorTexts::leaveTitle,
            .text = ArticleEditorTexts::leaveText,
            .cancel = ArticleEditorTexts::stay,
            .confirm = ArticleEditorTexts::leave,
            .destructive = true});
}

// Later calls do nothing. The flag is set before the state starts, so a call that comes in during
// the start is ignored too.
void ArticleEditorScreen::start()
{
    if (m_started)
        return;
    m_started = true;
    GlobalErrorHandler::startGuarded(m_state->start());
}

// Builds the screen's own callbacks and then lets each one given in overrides replace its
// counterpart, so a caller may supply just a few. They capture this, so the state must not call
// them once the screen is gone.
ArticleEditorState::Ui ArticleEditorScreen::screenUi(ArticleEditorState::Ui overrides)
{
    using Ui = ArticleEditorState::Ui;
    Ui ui;
    ui.notify = [this](QString message, ArticleEditorState::MessageLength length) {
        const std::optional<std::chrono::milliseconds> duration
            = length == ArticleEditorState::MessageLength::Short ? std::optional(kShortMessage) : std::nullopt;
        showInfoSnackBar(this, message, std::nullopt, duration);
    };
    ui.openSignIn = [this] { return signInFrom(this, m_clock); };
    ui.askContent = [this](QString current) { return showArticleContentDialog(this, std::move(current)); };
    ui.clipboardText = [] { return QApplication::clipboard()->text(); };
    ui.pickImageFile = [this] { return pickImageFrom(this); };
    // The numbers have to agree: 1200 / 750 = 1.6, the ratio given before them, so a change to one
    // needs a change to another.
    ui.cropThumbnail = [this](QByteArray image) {
        return showBannerCropperDialog(
            this, BannerCropperOptions {std::move(image), 1.6, ArticleEditorTexts::cropTitle, 1200, 750, 88});
    };
    ui.pickBook = [this](QList<BookModel> books) {
        return showBookPickerDialog(this, std::move(books), ArticleEditorContent::bookMatchesQuery);
    };
    ui.openReader = [this](BookModel book) {
        return Destinations::openFrom(this, m_clock,
            [book = std::move(book)](Destinations &destinations) { return destinations.openBookReader(book); });
    };
    ui.openDownload = [this](BookModel book) {
        return Destinations::openFrom(this, m_clock,
            [book = std::move(book)](Destinations &destinations) { return destinations.openBookDownload(book); });
    };

    // An empty std::function counts as not given and leaves the screen's own in place. A new
    // callback in Ui needs its own take line below, or an override for it is ignored.
    const auto take = [](auto &mine, auto &given) {
        if (given)
            mine = std::move(given);
    };
    take(ui.notify, overrides.notify);
    take(ui.openSignIn, overrides.openSignIn);
    take(ui.askContent, overrides.askContent);
    take(ui.clipboardText, overrides.clipboardText);
    take(ui.pickImageFile, overrides.pickImageFile);
    take(ui.cropThumbnail, overrides.cropThumbnail);
    take(ui.pickBook, overrides.pickBook);
    take(ui.openReader, overrides.openReader);
    take(ui.openDownload, overrides.openDownload);
    return ui;
}

QWidget *ArticleEditorScreen::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(u"article-editor-header"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    auto *back = new GlassIconButton(
        QString(), [this] { m_leaving->leave(); }, ArticleReaderTexts::back);
    back->setIcon(AuthIcons::glyph(AuthIcons::arrowBack), AuthIcons::families());
    back->setObjectName(u"article-editor-back"_s);
    row->addWidget(back);
    TextStyle titleStyle;
    titleStyle.fontSize = 18;
    titleStyle.fontWeight = 700;
    auto *title = new ZazeText(ArticleEditorTexts::screenTitle, titleStyle, header);
    title->setObjectName(u"article-editor-title-bar"_s);
    row->addWidget(title, 1, Qt::AlignVCenter);
    return header;
}

QWidget *ArticleEditorScreen::buildForm()
{
    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    const auto label = [form](const QString &text) {
        auto *field = new QLabel(form);
        setThemeRole(field, ThemeRole::InputLabel);
        QFont font = field->font();
        font.setWeight(QFont::DemiBold);
        field->setFont(font);
        ScriptTexts::setText(field, text);
        return field;
    };

    layout->addWidget(label(ArticleEditorTexts::titleLabel));
    m_title = new QLineEdit(form);
    m_title->setObjectName(u"article-editor-title"_s);
    ScriptTexts::setPlaceholder(m_title, ArticleEditorTexts::titleHint);
    // textEdited fires for the user's typing, not for setText, so text that refreshFields writes
    // into the field is not sent back to the state as a new edit.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString &text) { m_state->setTitle(text); });
    connect(m_title, &QLineEdit::returnPressed, this, [this] { m_thumbnailUrl->setFocus(); });
    layout->addWidget(m_title);

    layout->addWidget(label(ArticleEditorTexts::thumbnailLabel));
    m_thumbnailUrl = new QLineEdit(form);
    m_thumbnailUrl->setObjectName(u"article-editor-thumbnail-url"_s);
    ScriptTexts::setPlaceholder(m_thumbnailUrl, ArticleEditorTexts::thumbnailHint);
    connect(
        m_thumbnailUrl, &QLineEdit::textEdited, this, [this](const QString &text) { m_state->setThumbnailUrl(text); });
    layout->addWidget(m_thumbnailUrl);

    m_pick = outlinedButton(MaterialIcons::folderOpen, ArticleEditorTexts::pickFromDisk, form);
    m_pick->setObjectName(u"article-editor-pick"_s);
    // The ring is a child of the button at a fixed spot, outside any layout. refresh shows it
    // while the upload runs and takes the button's icon away for that time, so the two do not
    // overlap.
    m_pickBusy = new BusyRing(kEditorAccent, 2, m_pick);
    m_pickBusy->setObjectName(u"article-editor-pick-busy"_s);
    m_pickBusy->setFixedSize(16, 16);
    m_pickBusy->move(12, 10);
    m_pickBusy->hide();
    connect(
        m_pick, &QPushButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(m_state->pickThumbnail()); });
    layout->addWidget(m_pick);

    m_thumbnail = buildThumbnail(form);
    layout->addWidget(m_thumbnail);

    auto *buttons = new QWidget(form);
    auto *flow = new FlowLayout(8, buttons);
    m_contentButton = outlinedButton(MaterialIcons::noteAdd, ArticleEditorTexts::enterContent, buttons);
    m_contentButton->setObjectName(u"article-editor-content"_s);
    connect(m_contentButton, &QPushButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(m_state->openContentInputDialog()); });
    m_bookCardButton = outlinedButton(MaterialIcons::menuBook, ArticleEditorTexts::addBookCard, buttons);
    m_bookCardButton->setObjectName(u"article-editor-book-card"_s);
    connect(m_bookCardButton, &QPushButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(m_state->addBookCardSegment()); });
    flow->addWidget(m_contentButton);
    flow->addWidget(m_bookCardButton);
    layout->addWidget(buttons);
    layout->addStretch();
    return form;
}

// Made by the constructor and again by setMediaServices, since the loader is passed at
// construction: the given one when m_media has it, the shared one otherwise. It starts hidden;
// refresh shows it once the state has an image address.
ResilientNetworkImage *ArticleEditorScreen::buildThumbnail(QWidget *form)
{
    auto *thumbnail
        = new ResilientNetworkImage(m_media.pictures ? *m_media.pictures : PictureSourceLoader::shared(), form);
    thumbnail->setObjectName(u"article-editor-thumbnail"_s);
    thumbnail->setFit(PictureFit::Cover);
    thumbnail->setCornerRadius(8);
    auto *broken = new QWidget;
    broken->setObjectName(u"article-editor-thumbnail-broken"_s);
    broken->setStyleSheet(u"background: #EEEEEE; border-radius: 8px;"_s);
    auto *brokenLayout = new QVBoxLayout(broken);
    brokenLayout->addWidget(
        new MaterialIcon(MaterialIcons::brokenImage, 32, QColor(0x9E, 0x9E, 0x9E)), 0, Qt::AlignCenter);
    thumbnail->setPlaceholder(broken);
    thumbnail->hide();
    return thumbnail;
}

void ArticleEditorScreen::setMediaServices(SegmentMediaServices services)
{
    m_media = std::move(services);
    if (m_media.clock == nullptr)
        m_media.clock = &m_clock;
    // The thumbnail preview loads through the given pictures from now on.
    ResilientNetworkImage *old = m_thumbnail;
    m_thumbnail = buildThumbnail(m_form);
    // replaceWidget returns the layout item that held the old widget and leaves it to the caller,
    // so it is deleted here; deleting the item does not delete the widget, which goes next.
    delete m_form->layout()->replaceWidget(old, m_thumbnail);
    delete old;
    // An empty key matches no built key, since those hold four separators whatever the state, so
    // refresh builds the preview anew and the list gets the new services.
    m_previewKey.clear();
    refresh();
}

QWidget *ArticleEditorScreen::buildBottomActions()
{
    auto *bar = new QWidget;
    bar->setObjectName(u"article-editor-actions"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(u"#article-editor-actions { background: white; }"_s);
    auto *shadow = new QGraphicsDropShadowEffect(bar);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, -2);
    shadow->setColor(QColor(0, 0, 0, 30));
    bar->setGraphicsEffect(shadow);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 14);
    row->setSpacing(12);
    m_pasteButton = outlinedButton(MaterialIcons::contentPaste, ArticleEditorTexts::paste, bar);
    m_pasteButton->setObjectName(u"article-editor-paste"_s);
    connect(m_pasteButton, &QPushButton::clicked, this, [this] { m_state->pasteFromClipboard(); });
    m_sendButton = new QPushButton(bar);
    m_sendButton->setObjectName(u"article-editor-send"_s);
    m_sendButton->setIcon(materialIconImage(MaterialIcons::send, 18, Qt::white));
    m_sendButton->setStyleSheet(u"QPushButton { background: %1; color: white; border: none; border-radius: 8px; "
                                "padding: 10px 12px; } QPushButton:disabled { background: %2; color: white; }"_s.arg(
                                    kSendGreen.name(), kSendGreen.lighter(140).name()));
    m_sendBusy = new BusyRing(Qt::white, 2, m_sendButton);
    m_sendBusy->setObjectName(u"article-editor-send-busy"_s);
    m_sendBusy->setFixedSize(16, 16);
    m_sendBusy->move(12, 10);
    m_sendBusy->hide();
    connect(m_sendButton, &QPushButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(m_state->submitArticle()); });
    row->addWidget(m_pasteButton, 1);
    row->addWidget(m_sendButton, 1);
    return bar;
}

// Writes only what differs: setText moves the cursor to the end, so writing the same text back
// after a keystroke would pull the cursor out of the middle of a word. refresh runs it too, so
// either signal keeps the fields right.
void ArticleEditorScreen::refreshFields()
{
    if (m_title->text() != m_state->title())
        m_title->setText(m_state->title());
    if (m_thumbnailUrl->text() != m_state->thumbnailUrl())
        m_thumbnailUrl->setText(m_state->thumbnailUrl());
}

// Sets the widgets from the state alone, so it may be repeated freely once the constructor has
// built them. The halves are placed last because the thumbnail's visibility and height change the
// form's size hint, from which the split is worked out.
void ArticleEditorScreen::refresh()
{
    refreshFields();
    const bool uploading = m_state->isUploadingThumbnail();
    m_pick->setEnabled(!uploading);
    ScriptTexts::setText(m_pick, uploading ? ArticleEditorTexts::uploading : ArticleEditorTexts::pickFromDisk);
    m_pick->setIcon(uploading ? QIcon() : materialIconImage(MaterialIcons::folderOpen, 18, kEditorAccent));
    m_pickBusy->setVisible(uploading);

    const bool sending = m_state->isSending();
    m_contentButton->setEnabled(!sending);
    m_bookCardButton->setEnabled(!sending);
    m_sendButton->setEnabled(!sending);
    ScriptTexts::setText(m_sendButton, sending ? ArticleEditorTexts::sending : ArticleEditorTexts::send);
    m_sendButton->setIcon(sending ? QIcon() : materialIconImage(MaterialIcons::send, 18, Qt::white));
    m_sendBusy->setVisible(sending);

    const QString image = m_state->thumbnailImageUrl();
    m_thumbnail->setVisible(!image.isEmpty());
    if (!image.isEmpty() && m_thumbnail->sources() != QStringList {image})
        m_thumbnail->setSources({image});
    // The limit is inclusive: a window 760 high gives a thumbnail of 140, one of 759 gives 100.
    // resizeEvent repeats the rule, so the two have to change together.
    m_thumbnail->setFixedHeight(window() && window()->height() >= 760 ? 140 : 100);

    rebuildPreview();
    placeHalves();
}

void ArticleEditorScreen::rebuildPreview()
{
    // The list is built anew only when what it shows changed, so an open field keeps its focus otherwise.
    const std::optional<qsizetype> editing = m_state->inlineEditing().editingIndex();
    // The key joins the preview kind, the content, the error, the edited position and the script.
    // With position 2 open and Zaze on it ends in "|2|z"; with nothing open and Zaze off, in
    // "|-|c". The draft is not part of it, so typing in an open field does not rebuild the list
    // under the cursor. Anything new that should redraw the preview has to be added here.
    const QString key = QString::number(int(m_state->preview())) + u'|' + m_state->contentText() + u'|'
        + m_state->previewError().value_or(QString()) + u'|' + (editing ? QString::number(*editing) : u"-"_s) + u'|'
        + (useZaze() ? u"z"_s : u"c"_s);
    if (key == m_previewKey && m_preview)
        return;
    m_previewKey = key;
    if (m_preview) {
        // Detached first: the change may come from a button inside the old preview, still in its handler.
        m_preview->hide();
        m_preview->setParent(nullptr);
        m_preview->deleteLater();
    }
    // The three flags are error, withButton and fixButton: missing content offers the button to
    // enter it, a parse error is red and offers to fix it, and content without segments is plain
    // text with no button.
    switch (m_state->preview()) {
    case ArticleEditorState::Preview::NoContent:
        m_preview = buildPreviewMessage(ArticleEditorTexts::noContent, false, true, false);
        break;
    case ArticleEditorState::Preview::ParseError:
        m_preview = buildPreviewMessage(m_state->previewError().value_or(QString()), true, true, true);
        break;
    case ArticleEditorState::Preview::NoSegments:
        m_preview = buildPreviewMessage(ArticleEditorTexts::noSegments, false, false, false);
        break;
    case ArticleEditorState::Preview::Segments:
        m_preview = buildEditablePreviewList();
        break;
    }
    m_previewLayout->addWidget(m_preview);
    // The preview was built without a parent and enters the window's widget tree only with
    // addWidget, so its texts are refreshed after that, when settings can be found through its
    // parents.
    ScriptTexts::refresh(m_preview);
}

QWidget *ArticleEditorScreen::buildPreviewMessage(const QString &text, bool error, bool withButton, bool fixButton)
{
    auto *box = new QWidget;
    box->setObjectName(error ? u"article-editor-preview-error"_s : u"article-editor-preview-message"_s);
    auto *column = new QVBoxLayout(box);
    column->addStretch();
    auto *label = new QLabel(box);
    label->setObjectName(u"article-editor-preview-text"_s);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    if (error)
        label->setStyleSheet(u"color: #D32F2F;"_s);
    ScriptTexts::setText(label, text);
    column->addWidget(label);
    if (withButton) {
        auto *button = fixButton ? outlinedButton(MaterialIcons::edit, ArticleEditorTexts::fixContent, box)
                                 : outlinedButton(MaterialIcons::noteAdd, ArticleEditorTexts::enterContent, box);
        button->setObjectName(u"article-editor-preview-button"_s);
        connect(button, &QPushButton::clicked, this,
            [this] { GlobalErrorHandler::startGuarded(m_state->openContentInputDialog()); });
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch();
    return box;
}

// Turns the state's segments into a fresh scrollable list: the entries in display order, the look,
// and callbacks that lead back to the state. The list is made again rather than updated, so what
// has to survive a rebuild, the edited position and its draft, is read from the state.
QWidget *ArticleEditorScreen::buildEditablePreviewList()
{
    const QList<Segment> &segments = m_state->segments();
    QList<EditableSegmentsList::Entry> entries;
    // Book cards are listed last; every row keeps its position in the content.
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (!segments[i].isBookCard())
            entries.append({segments[i], i});
    }
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (segments[i].isBookCard())
            entries.append({segments[i], i});
    }
    // The reading settings come from the display settings found for this widget when those are a
    // SettingsController, otherwise from m_readingSettings. That may be empty too; the edit field
    // then falls back to size 18 and line height 1.6 below.
    const auto *settingsController = qobject_cast<const SettingsController *>(DisplaySettings::find(this));
    const std::optional<SegmentSettings> settings
        = settingsController ? std::optional(SegmentSettings::of(*settingsController)) : m_readingSettings;
    EditableSegmentsList::Look look;
    SegmentRenderOptions render {.settings = settings.value_or(SegmentSettings {})};
    const bool zaze = useZaze();
    if (zaze) {
        auto cache = std::make_shared<ZazeDisplayCache>();
        render.textTransform = [cache](const QString &text) { return cache->convert(text); };
        render.textDirection = Qt::RightToLeft;
    }
    QPointer<ArticleEditorState> state = m_state;
    look.options = {.render = render,
        .onBookTap = [state](BookCardData card) -> QCoro::Task<> {
            // After the state is gone a tap gets a task that has already finished, so the caller
            // can await the result either way. The inner lambda captures nothing, so its coroutine
            // needs nothing from the temporary that made it.
            if (!state)
                return []() -> QCoro::Task<> { co_return; }();
            return state->openBookFromCard(std::move(card));
        },
        .dividerPadding = {0, 12, 0, 12},
        .imagePadding = {0, 12, 0, 12},
        .tablePadding = {0, 8, 0, 8},
        .textPadding = {0, 0, 0, 10}};
    look.media = m_media;
    look.rightToLeft = zaze;
    look.fieldFontSize = settings ? settings->fontSize : 18;
    look.fieldLineHeight = settings ? settings->lineHeight : 1.6;
    if (settings)
        look.fieldText = settings->textColor;

    EditableSegmentsList::Behaviour behaviour;
    behaviour.openOnDoubleTap = false;
    behaviour.startEditing = [this](qsizetype position) {
        if (!m_state->startEditingSegment(position))
            return;
        QPointer self = this;
        // Focus is given on a later pass of the event loop: starting the edit may replace the
        // list, so the field is looked up in whatever m_preview holds by then. The checks cover a
        // screen or list that went away in between.
        QTimer::singleShot(0, this, [self] {
            if (self && self->m_preview)
                if (auto *list = self->m_preview->findChild<EditableSegmentsList *>())
                    list->focusField();
        });
    };
    behaviour.showActions
        = [this](const Segment &segment, qsizetype position) { showSegmentActions(segment, position); };
    behaviour.draftChanged = [this](QString draft) { m_state->inlineEditing().setDraft(std::move(draft)); };
    behaviour.save = [this] { m_state->saveEditingSegment(); };
    behaviour.cancel = [this] { m_state->cancelEditingSegment(); };
    auto *list = new EditableSegmentsList(m_clock, std::move(entries), std::move(look), std::move(behaviour),
        m_state->inlineEditing().editingIndex(), m_state->inlineEditing().draft());
    list->setObjectName(u"article-editor-segments"_s);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"article-editor-segments-scroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    scroll->setWidget(list);
    return scroll;
}

void ArticleEditorScreen::showSegmentActions(const Segment &segment, qsizetype position)
{
    if (!m_state->document())
        return;
    // An earlier sheet is dismissed before the next one opens. The cast relies on m_sheet holding
    // nothing but a DraggableBottomSheet.
    if (m_sheet)
        static_cast<DraggableBottomSheet *>(m_sheet.data())->dismiss();
    std::function<QString(const QString &)> transform;
    if (useZaze()) {
        auto cache = std::make_shared<ZazeDisplayCache>();
        transform = [cache](const QString &text) { return cache->convert(text); };
    }
    // The actions carry the position, not the segment, and pass it to the state when chosen. It is
    // the position in the content, not the row in the preview, where book cards are moved to the
    // end.
    m_sheet = openArticleSegmentActions(this, segment, useZaze(), std::move(transform),
        {.edit = [this, position] { m_state->startEditingSegment(position); },
            .toggleUnderline = [this, position] { m_state->toggleUnderlineSegment(position); },
            .remove = [this, position] { GlobalErrorHandler::startGuarded(confirmDeleteSegment(position)); }},
        u"article-editor-segment-actions"_s);
}

QCoro::Task<> ArticleEditorScreen::confirmDeleteSegment(qsizetype position)
{
    // With three segments, positions 0 to 2 go on to the question, while -1 and 3 end here without
    // one, as does a state with no document.
    if (!m_state->document() || position < 0 || position >= m_state->segments().size())
        co_return;
    co_await removeArticleSegmentIfConfirmed(this, [this, position] { m_state->deleteSegment(position); });
}

void ArticleEditorScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Set before the halves are placed, because the thumbnail's height goes into the form's size
    // hint, from which place takes the form's height.
    m_thumbnail->setFixedHeight(window() && window()->height() >= 760 ? 140 : 100);
    placeHalves();
}

void ArticleEditorScreen::placeHalves()
{
    // The cast holds because the constructor puts an EditorHalves, and nothing else, into
    // m_halves.
    static_cast<EditorHalves *>(m_halves)->place();
}

bool ArticleEditorScreen::useZaze() const
{
    const DisplaySettings *settings = DisplaySettings::find(this);
    return settings && settings->useZaze();
}
