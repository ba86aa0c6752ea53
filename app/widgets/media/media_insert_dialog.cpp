/*
 * Presents the work of a MediaInsertController as a dialog: choosing a file, previewing it,
 * picking a cover, filling in details and uploading. The widgets are built once and pass user
 * input to the controller. Its changed signal runs refresh(), which reads the controller again and
 * sets texts, visibility and enabled states, so the dialog itself keeps little beyond the result
 * and the frames it last drew. The completed signal stores the result and accepts the dialog.
 * Closing the dialog also closes the controller, and the awaiting function at the end returns the
 * stored result, if there is one.
 */
#include "app/widgets/media/media_insert_dialog.h"

#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/media/image_upload_service.h"
#include "app/services/media/media_upload_service.h"
#include "app/widgets/kit/dialog_finished.h"
#include "app/widgets/media/banner_cropper_dialog.h"
#include "app/widgets/media/media_video_preview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPreviewHeight = 280;
// Frame buttons are 16:9, so this width gives a height of 144 * 9 / 16 = 81.
constexpr int kFrameWidth = 144;
const QString kErrorStyle = u"color: #FF8A80;"_s;
const QString kMutedStyle = u"color: palette(mid);"_s;

QLabel *wrappedLabel(const QString &text, QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QLabel *headingLabel(const QString &text, QWidget *parent)
{
    QLabel *label = wrappedLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QString typeName(MediaInsertType type)
{
    // Keeps what follows the first dot: "a.b" gives "b", while a text without a dot gives an empty
    // name. The result becomes part of the type buttons' object names.
    return mediaInsertTypeText(type).section(u'.', 1);
}

// Scales a picture to fit the box with its ratio kept, enlarging small ones too. A picture of 1600
// by 900 in a box of 640 by 260 is limited by the height and becomes 462 by 260. Bytes that cannot
// be decoded, or none at all, give a null pixmap, which leaves the label without a picture.
QPixmap fitted(const QByteArray &bytes, QSize box)
{
    QPixmap picture;
    if (!picture.loadFromData(bytes))
        return {};
    return picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

MediaInsertDialog::MediaInsertDialog(
    MediaInsertController::Dependencies dependencies, MediaInsertOptions options, QWidget *parent)
    : QDialog(parent)
    , m_controller(new MediaInsertController(std::move(dependencies), std::move(options), this))
{
    setObjectName(u"media-insert-dialog"_s);
    setWindowTitle(u"Ресурсты алдын ала көру"_s);
    // The controller is a child of this dialog and is also told to use it as the parent for
    // dialogs of its own.
    m_controller->setDialogParent(this);
    // The widgets must exist before changed is connected, because refresh() uses them without null
    // checks.
    build();
    connect(m_controller, &MediaInsertController::changed, this, &MediaInsertDialog::refresh);
    connect(m_controller, &MediaInsertController::completed, this, [this](const MediaInsertResult &result) {
        // Stored before accept(), which goes through done() and closes the controller.
        m_result = result;
        accept();
    });
    refresh();
}

MediaInsertDialog::~MediaInsertDialog()
{
    // Covers a dialog that is destroyed without being finished, for example with its parent
    // window. The controller is a child object and so still alive in this body. After a normal
    // finish this is a second close(), so close() has to accept being called again.
    m_controller->close();
}

// accept(), reject() and the window's close button all end up here, so one override is enough. The
// controller is closed before the base class announces the end, and no work is left running when
// the waiting caller resumes.
void MediaInsertDialog::done(int code)
{
    // Closing by any way ends the controller's work; only a completed upload leaves a result.
    m_controller->close();
    QDialog::done(code);
}

void MediaInsertDialog::fitToWindow(QSize window)
{
    // A window 1000 wide gives the fixed width of 700, while one 700 wide gives 94 percent of it,
    // 658. The height follows the content but stops at nine tenths of the window; beyond that the
    // inner area scrolls.
    const int width = window.width() > 760 ? 700 : int(std::lround(window.width() * 0.94));
    setMaximumHeight(int(window.height() * 0.9));
    resize(width, std::min(sizeHint().height(), maximumHeight()));
}

QString MediaInsertDialog::pickFromDeviceLabel() const
{
    QString what = u"файл"_s;
    // Audio is not a type of its own: it is the video type with the controller in audio mode, so
    // the mode matters for that type alone.
    if (m_controller->selectedType() == MediaInsertType::Video)
        what = m_controller->isAudioUpload() ? u"аудио"_s : u"видео"_s;
    return u"Компьютерден "_s + what + u" таңдау"_s;
}

// Creates the widgets once; the refresh functions later show, hide and fill them. Texts chosen
// here from the allowed types or the audio mode, such as the helper line, the title field's label
// and the type buttons, are not changed by refresh(), so these options are expected to stay the
// same while the dialog lives.
void MediaInsertDialog::build()
{
    MediaInsertController &state = *m_controller;
    auto *outer = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    QLabel *title = headingLabel(u"Ресурсты алдын ала көру"_s, this);
    title->setObjectName(u"media-insert-title"_s);
    auto *close = new QToolButton(this);
    close->setObjectName(u"media-insert-close"_s);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setToolTip(u"Жабу"_s);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(title, 1);
    header->addWidget(close);
    outer->addLayout(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(m_scroll);
    auto *column = new QVBoxLayout(content);
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll, 1);

    // True for a list that holds video and nothing else; a list with video and an image type gets
    // the general helper text.
    const bool onlyVideo = state.options().allowedTypes == QList<MediaInsertType> {MediaInsertType::Video};
    m_helper = wrappedLabel(onlyVideo ? (state.isAudioUpload() ? u"Аудионы"_s : u"Видеоны"_s)
                    + u" компьютерден таңдап, алдын ала көріп, жүктей аласыз."_s
                                      : u"Алдын ала көру аймағы - төменде 3 батырма"_s,
        content, u"media-insert-helper"_s);
    column->addWidget(m_helper);

    // The preview area: one of its children is shown at a time.
    m_previewArea = new QWidget(content);
    m_previewArea->setObjectName(u"media-insert-preview"_s);
    // The fixed height keeps the controls below in place when the preview changes from one kind to
    // another.
    m_previewArea->setFixedHeight(kPreviewHeight);
    auto *preview = new QVBoxLayout(m_previewArea);
    m_previewText = wrappedLabel(u"Алдын ала көру аймағы\n\nФайл таңдасаңыз, осы жерде көрсетіледі"_s, m_previewArea);
    m_previewText->setAlignment(Qt::AlignCenter);
    m_pickFromDevice = new QPushButton(m_previewArea);
    m_pickFromDevice->setObjectName(u"media-insert-pick"_s);
    // Reads the selected type at the time of the click, while the type buttons further down each
    // carry their own type.
    connect(m_pickFromDevice, &QPushButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(m_controller->pickMedia(m_controller->selectedType())); });
    m_previewImage = new QLabel(m_previewArea);
    m_previewImage->setObjectName(u"media-insert-image"_s);
    m_previewImage->setAlignment(Qt::AlignCenter);
    m_videoPreview = new MediaVideoPreview(m_previewArea);
    m_videoPreview->setObjectName(u"media-insert-video"_s);
    connect(m_videoPreview, &MediaVideoPreview::toggleRequested, m_controller,
        &MediaInsertController::toggleVideoPlayback);
    m_videoLoading = wrappedLabel(u"…"_s, m_previewArea, u"media-insert-video-loading"_s);
    m_audioPreview = new QWidget(m_previewArea);
    m_audioPreview->setObjectName(u"media-insert-audio"_s);
    auto *audio = new QVBoxLayout(m_audioPreview);
    auto *headphones = new QLabel(m_audioPreview);
    headphones->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(64, 64));
    headphones->setAlignment(Qt::AlignCenter);
    m_audioTitle = wrappedLabel({}, m_audioPreview, u"media-insert-audio-title"_s);
    m_audioTitle->setAlignment(Qt::AlignCenter);
    m_audioFile = new QLabel(m_audioPreview);
    m_audioFile->setObjectName(u"media-insert-audio-file"_s);
    m_audioFile->setAlignment(Qt::AlignCenter);
    audio->addStretch();
    audio->addWidget(headphones);
    audio->addWidget(m_audioTitle);
    audio->addWidget(m_audioFile);
    audio->addStretch();
    // The stretches centre the small children vertically. The video and audio previews are added
    // with a stretch factor of their own, so they can grow when they are visible.
    preview->addStretch();
    for (QWidget *child : {static_cast<QWidget *>(m_previewText), static_cast<QWidget *>(m_pickFromDevice),
             static_cast<QWidget *>(m_previewImage), static_cast<QWidget *>(m_videoLoading)})
        preview->addWidget(child, 0, Qt::AlignCenter);
    preview->addWidget(m_videoPreview, 1);
    preview->addWidget(m_audioPreview, 1);
    preview->addStretch();
    column->addWidget(m_previewArea);

    m_crop = new QPushButton(u"Суретті қайта кесу"_s, content);
    m_crop->setObjectName(u"media-insert-crop"_s);
    connect(m_crop, &QPushButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(m_controller->cropImage()); });
    column->addWidget(m_crop, 0, Qt::AlignLeft);

    // Frames.
    m_frames = new QWidget(content);
    m_frames->setObjectName(u"media-insert-frames"_s);
    auto *frames = new QVBoxLayout(m_frames);
    frames->setContentsMargins(0, 0, 0, 0);
    m_framesBusy = wrappedLabel(u"5 thumbnail автоматты дайындалып жатыр"_s, m_frames, u"media-insert-frames-busy"_s);
    frames->addWidget(m_framesBusy);
    m_framesStrip = new QWidget(m_frames);
    auto *strip = new QVBoxLayout(m_framesStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(headingLabel(u"Thumbnail таңдау"_s, m_framesStrip));
    strip->addWidget(
        wrappedLabel(u"5 нұсқа автоматты алынады. Таңдамасаңыз, ортаңғысы default болады."_s, m_framesStrip));
    auto *framesScroll = new QScrollArea(m_framesStrip);
    framesScroll->setWidgetResizable(true);
    // The 81 pixels of a frame button and 30 more, 111 in all; further frames are reached by
    // scrolling sideways.
    framesScroll->setFixedHeight(kFrameWidth * 9 / 16 + 30);
    auto *row = new QWidget(framesScroll);
    // Left empty here: refreshFrames() fills this row whenever the candidates or the selection
    // change.
    m_framesRow = new QHBoxLayout(row);
    m_framesRow->setContentsMargins(0, 0, 0, 0);
    framesScroll->setWidget(row);
    strip->addWidget(framesScroll);
    frames->addWidget(m_framesStrip);
    column->addWidget(m_frames);

    // Own cover.
    m_coverPicker = new QWidget(content);
    m_coverPicker->setObjectName(u"media-insert-cover"_s);
    auto *cover = new QVBoxLayout(m_coverPicker);
    cover->setContentsMargins(0, 0, 0, 0);
    m_coverHeading = headingLabel({}, m_coverPicker);
    m_coverHelp = wrappedLabel({}, m_coverPicker);
    m_coverPick = new QPushButton(m_coverPicker);
    m_coverPick->setObjectName(u"media-insert-cover-pick"_s);
    connect(m_coverPick, &QPushButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(m_controller->pickManualCover()); });
    // Holds the picture, name and remove button together, so refreshCoverPicker() can show or hide
    // them with one call.
    m_coverChosen = new QWidget(m_coverPicker);
    auto *chosen = new QHBoxLayout(m_coverChosen);
    chosen->setContentsMargins(0, 0, 0, 0);
    m_coverName = new QLabel(m_coverChosen);
    m_coverName->setObjectName(u"media-insert-cover-name"_s);
    m_coverRemove = new QPushButton(m_coverChosen);
    m_coverRemove->setObjectName(u"media-insert-cover-remove"_s);
    m_coverRemove->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    m_coverRemove->setToolTip(u"Алып тастау"_s);
    connect(m_coverRemove, &QPushButton::clicked, m_controller, &MediaInsertController::removeManualCover);
    m_coverImage = new QLabel(m_coverChosen);
    m_coverImage->setFixedSize(180, 110);
    chosen->addWidget(m_coverImage);
    chosen->addWidget(m_coverName, 1);
    chosen->addWidget(m_coverRemove);
    cover->addWidget(m_coverHeading);
    cover->addWidget(m_coverHelp);
    cover->addWidget(m_coverPick, 0, Qt::AlignLeft);
    cover->addWidget(m_coverChosen);
    column->addWidget(m_coverPicker);

    // Metadata.
    m_metadata = new QWidget(content);
    m_metadata->setObjectName(u"media-insert-metadata"_s);
    auto *metadata = new QVBoxLayout(m_metadata);
    metadata->setContentsMargins(0, 0, 0, 0);
    const bool audioMode = state.isAudioUpload();
    m_metadataHelp = wrappedLabel(
        u"Ашық видео үшін атау, thumbnail және YouTube сілтемесі міндетті. Мақала байланысы optional."_s, m_metadata);
    metadata->addWidget(m_metadataHelp);
    // Adds a heading and a line edit to the end of the metadata column, so the order of the calls
    // is the order on screen. The YouTube field is built by hand instead, because its heading has
    // to be kept in a member and hidden in audio mode.
    const auto field = [&](const QString &label, const QString &hint, const QString &name) {
        metadata->addWidget(headingLabel(label, m_metadata));
        auto *edit = new QLineEdit(m_metadata);
        edit->setObjectName(name);
        edit->setPlaceholderText(hint);
        metadata->addWidget(edit);
        return edit;
    };
    m_titleField = field(audioMode ? u"Аудио атауы"_s : u"Видео атауы"_s,
        audioMode ? u"Аудио бетінде көрінетін атау"_s : u"Видео бетінде көрінетін атау"_s, u"media-insert-title-field"_s);
    // textEdited comes from the user's typing and not from setText(), so the texts that
    // refreshMetadata() writes do not return to the controller. The preview is refreshed as well
    // because the audio preview shows this title.
    connect(m_titleField, &QLineEdit::textEdited, m_controller, [this](const QString &text) {
        m_controller->setTitle(text);
        refreshPreview();
    });
    m_topicField = field(u"Қысқа тақырып / бағыт"_s, u"Мысалы: сұхбат, лекция, подкаст, талдау"_s, u"media-insert-topic"_s);
    connect(m_topicField, &QLineEdit::textEdited, m_controller, &MediaInsertController::setTopic);
    metadata->addWidget(headingLabel(u"Таныстыру / қысқаша мазмұн"_s, m_metadata));
    m_introductionField = new QPlainTextEdit(m_metadata);
    m_introductionField->setObjectName(u"media-insert-introduction"_s);
    m_introductionField->setPlaceholderText(u"Карточкада және watch бетінде көрінетін қысқаша таныстыру"_s);
    // Four lines of text plus 12 pixels: with a line spacing of 17 the field is 80 high.
    m_introductionField->setFixedHeight(m_introductionField->fontMetrics().lineSpacing() * 4 + 12);
    // Unlike textEdited above, this signal also fires for text set by code, so a text written by
    // refreshMetadata() passes through here and goes back to the controller unchanged.
    connect(m_introductionField, &QPlainTextEdit::textChanged, this, [this] {
        QString text = m_introductionField->toPlainText();
        // Limits the text to 2000 UTF-16 units. Setting the shortened text fires this handler
        // again from inside; that nested call finds exactly 2000, passes the test and hands the
        // text on, and the outer call then hands on the same text once more. The cursor is moved
        // because setPlainText() puts it back at the start.
        if (text.size() > 2000) {
            text.truncate(2000);
            m_introductionField->setPlainText(text);
            m_introductionField->moveCursor(QTextCursor::End);
        }
        m_controller->setIntroduction(text);
    });
    metadata->addWidget(m_introductionField);
    m_articleField
        = field(u"Байланысты мақала"_s, u"Мақала ID немесе /zelmora/article/... сілтемесі"_s, u"media-insert-article"_s);
    connect(m_articleField, &QLineEdit::textEdited, m_controller, &MediaInsertController::setArticle);
    m_youtubeLabel = headingLabel(u"YouTube сілтемесі"_s, m_metadata);
    metadata->addWidget(m_youtubeLabel);
    m_youtubeField = new QLineEdit(m_metadata);
    m_youtubeField->setObjectName(u"media-insert-youtube"_s);
    m_youtubeField->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    m_youtubeField->setPlaceholderText(u"https://www.youtube.com/watch?v=... немесе https://youtu.be/..."_s);
    connect(m_youtubeField, &QLineEdit::textEdited, m_controller, &MediaInsertController::setYoutube);
    metadata->addWidget(m_youtubeField);
    metadata->addWidget(headingLabel(u"Категория"_s, m_metadata));
    m_category = new QComboBox(m_metadata);
    m_category->setObjectName(u"media-insert-category"_s);
    // activated is sent for a choice by the user, not when code fills the list or moves its index.
    // refreshMetadata() relies on this when it rebuilds the list. The item's data is the
    // category's id, so the position in the list has no meaning to the controller.
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_controller->selectCategory(m_category->itemData(index).toInt());
    });
    metadata->addWidget(m_category);
    m_categoriesLoading = wrappedLabel(u"Категориялар жүктеліп жатыр..."_s, m_metadata);
    metadata->addWidget(m_categoriesLoading);
    column->addWidget(m_metadata);

    // Progress.
    m_progress = new QWidget(content);
    m_progress->setObjectName(u"media-insert-progress"_s);
    auto *progress = new QVBoxLayout(m_progress);
    auto *stageRow = new QHBoxLayout;
    m_progressStage = wrappedLabel({}, m_progress, u"media-insert-progress-stage"_s);
    m_progressPercent = new QLabel(m_progress);
    m_progressPercent->setObjectName(u"media-insert-progress-percent"_s);
    stageRow->addWidget(m_progressStage, 1);
    stageRow->addWidget(m_progressPercent);
    progress->addLayout(stageRow);
    m_progressBar = new QProgressBar(m_progress);
    // The bar's own text is off because the label beside the stage name shows the percentage.
    m_progressBar->setTextVisible(false);
    m_progressBar->setRange(0, 1000);
    progress->addWidget(m_progressBar);
    column->addWidget(m_progress);

    m_error = wrappedLabel({}, content, u"media-insert-error"_s);
    m_error->setStyleSheet(kErrorStyle);
    column->addWidget(m_error);

    auto *types = new QHBoxLayout;
    // One button for each allowed type, in the order of the options. The label and icon set first
    // hold unless a test below replaces them.
    for (const MediaInsertType type : state.options().allowedTypes) {
        auto *button = new QPushButton(content);
        button->setObjectName(u"media-insert-type-"_s + typeName(type));
        button->setCheckable(true);
        QStyle::StandardPixmap icon = QStyle::SP_FileDialogContentsView;
        QString label = u"Thumbnail"_s;
        if (type == MediaInsertType::InlineImage)
            label = u"Қыстырма сурет"_s;
        if (type == MediaInsertType::Video) {
            label = state.isAudioUpload() ? u"Аудио қосу"_s : u"Видео қосу"_s;
            icon = state.isAudioUpload() ? QStyle::SP_MediaVolume : QStyle::SP_MediaPlay;
        }
        button->setText(label);
        button->setIcon(style()->standardIcon(icon));
        // refresh() compares this number with the selected type to decide which button is checked.
        button->setProperty("insertType", int(type));
        connect(button, &QPushButton::clicked, this,
            [this, type] { GlobalErrorHandler::startGuarded(m_controller->pickMedia(type)); });
        types->addWidget(button);
        m_typeButtons.append(button);
    }
    column->addLayout(types);
    column->addStretch();

    auto *bottom = new QHBoxLayout;
    m_fileName = new QLabel(this);
    m_fileName->setObjectName(u"media-insert-file-name"_s);
    // The name comes from a file, so it is shown letter by letter; otherwise a name that contains
    // tags could be displayed as formatted text.
    m_fileName->setTextFormat(Qt::PlainText);
    m_submit = new QPushButton(this);
    m_submit->setObjectName(u"media-insert-submit"_s);
    connect(m_submit, &QPushButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(m_controller->submit()); });
    bottom->addWidget(m_fileName, 1);
    bottom->addWidget(m_submit);
    outer->addLayout(bottom);
}

// Brings the whole dialog in line with the controller. It can run at any time after build() and
// does not depend on what changed, so a new piece of controller state needs its widget updated
// here or in one of the functions it calls. During an upload the inputs are disabled.
void MediaInsertDialog::refresh()
{
    MediaInsertController &state = *m_controller;
    const bool uploading = state.isUploading();
    refreshPreview();
    // Cropping is offered for image types once there are bytes to crop, and never for video or
    // audio.
    m_crop->setVisible(state.selectedType() != MediaInsertType::Video && !state.pickedImage().isEmpty());
    m_crop->setEnabled(!uploading);
    refreshFrames();
    refreshCoverPicker();
    refreshMetadata();
    refreshProgress();
    m_error->setVisible(state.errorText().has_value());
    m_error->setText(state.errorText().value_or(QString()));
    for (QPushButton *button : std::as_const(m_typeButtons)) {
        // The checked state follows the controller's type, which overrides the toggle a click
        // makes on a checkable button.
        button->setChecked(button->property("insertType").toInt() == int(state.selectedType()));
        button->setEnabled(!uploading);
    }
    // Three cases: the picked file's name, a general "file chosen" text when the pick has no name,
    // and "no file chosen" without a pick.
    const QString name = state.hasPick() ? (state.picked().name.isEmpty() ? u"Файл таңдалды"_s : state.picked().name)
                                         : u"Файл таңдалмады"_s;
    // The label may still be very narrow before the first layout, so at least 120 pixels are
    // assumed; a label 90 wide gets a text cut for 120.
    m_fileName->setText(fontMetrics().elidedText(name, Qt::ElideRight, std::max(120, m_fileName->width())));
    m_submit->setText(uploading ? u"Жүктелуде..."_s : u"Дайын"_s);
    m_submit->setIcon(uploading ? QIcon() : style()->standardIcon(QStyle::SP_DialogApplyButton));
    m_submit->setEnabled(!uploading);
}

// Chooses what the preview area shows from the pick, the type and the audio mode: the invitation
// with its button, the image, the loading mark, the video or the audio card. The conditions
// exclude one another, so two kinds are not visible together. It is also called directly when the
// title is edited.
void MediaInsertDialog::refreshPreview()
{
    MediaInsertController &state = *m_controller;
    const bool picked = state.hasPick();
    const bool video = state.selectedType() == MediaInsertType::Video;
    const bool audio = video && state.isAudioUpload();
    m_previewText->setVisible(!picked);
    m_pickFromDevice->setVisible(!picked);
    m_pickFromDevice->setText(pickFromDeviceLabel());
    m_pickFromDevice->setEnabled(!state.isUploading());
    m_previewImage->setVisible(picked && !video);
    // The box is 20 pixels lower than the preview area, 260 in place of 280, to leave room for the
    // layout's margins.
    if (picked && !video)
        m_previewImage->setPixmap(fitted(state.pickedImage(), QSize(640, kPreviewHeight - 20)));
    // A player alone is not enough: until the controller also reports the video as ready, the
    // loading mark stays in its place.
    const bool videoReady = picked && video && !audio && state.videoPlayer() && state.isVideoReady();
    m_videoLoading->setVisible(picked && video && !audio && !videoReady);
    m_videoPreview->setVisible(videoReady);
    // The preview takes a shared pointer, but this player belongs elsewhere, so the deleter does
    // nothing and dropping the pointer does not destroy it. The pointer therefore does not keep
    // the player alive either; passing null whenever the video is not ready takes the old player
    // away from the preview.
    m_videoPreview->setPlayer(videoReady ? std::shared_ptr<VideoPlayer>(state.videoPlayer(), [](VideoPlayer *) { })
                                         : nullptr,
        videoReady);
    m_audioPreview->setVisible(picked && audio);
    if (picked && audio) {
        // The typed title comes first, then the file's name, then a general text. A title made of
        // spaces counts as empty because it is trimmed.
        const QString title = state.title().trimmed();
        m_audioTitle->setText(!title.isEmpty() ? title
                : !state.picked().name.isEmpty() ? state.picked().name
                                                 : u"Аудио файл"_s);
        m_audioFile->setText(state.picked().name.isEmpty() ? u"Файл таңдалды"_s : state.picked().name);
    }
}

// Shows the automatic video frames as a row of buttons, or a busy text while they are being made.
// The section is hidden in audio mode, outside advanced publishing, and when there is neither work
// in progress nor a frame to show.
void MediaInsertDialog::refreshFrames()
{
    MediaInsertController &state = *m_controller;
    const bool shown = state.useAdvancedVideoPublishing() && !state.isAudioUpload();
    m_frames->setVisible(shown && (state.isGeneratingThumbnails() || !state.thumbnailCandidates().isEmpty()));
    m_framesBusy->setVisible(state.isGeneratingThumbnails());
    m_framesStrip->setVisible(!state.isGeneratingThumbnails() && !state.thumbnailCandidates().isEmpty());
    // refresh() runs on every change of the controller, so the row is kept while its frames and
    // selection are the same. That saves decoding and scaling the pictures again; just the enabled
    // state can differ then, as it depends on the upload.
    if (state.thumbnailCandidates() == m_shownFrames && state.selectedThumbnailIndex() == m_shownFrameIndex) {
        for (QPushButton *button : m_framesStrip->findChildren<QPushButton *>())
            button->setEnabled(!state.isUploading());
        return;
    }
    m_shownFrames = state.thumbnailCandidates();
    m_shownFrameIndex = state.selectedThumbnailIndex();
    // takeAt() hands over the layout item but leaves its widget alive, so both are deleted. The
    // stretch at the end of the row is an item too; it has no widget, and deleting null does
    // nothing.
    while (QLayoutItem *item = m_framesRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype index = 0; index < m_shownFrames.size(); ++index) {
        auto *button = new QPushButton(m_framesRow->parentWidget());
        button->setObjectName(u"media-insert-frame-"_s + QString::number(index));
        button->setFixedSize(kFrameWidth, kFrameWidth * 9 / 16);
        // The icon is 8 pixels smaller than the button each way, 136 by 73 in a button of 144 by
        // 81.
        button->setIconSize(QSize(kFrameWidth - 8, kFrameWidth * 9 / 16 - 8));
        button->setIcon(QIcon(fitted(m_shownFrames[index], button->iconSize())));
        button->setCheckable(true);
        button->setChecked(index == m_shownFrameIndex);
        if (index == m_shownFrameIndex)
            button->setStyleSheet(u"QPushButton { border: 3px solid #34C759; border-radius: 6px; }"_s);
        button->setEnabled(!state.isUploading());
        // The index is captured by value and is the frame's position in the controller's list. It
        // stays right because a changed list leads to new buttons.
        connect(button, &QPushButton::clicked, m_controller, [this, index] { m_controller->selectThumbnail(int(index)); });
        m_framesRow->addWidget(button);
    }
    // Takes up the free width, so a few frames stay together at the left.
    m_framesRow->addStretch();
}

void MediaInsertDialog::refreshCoverPicker()
{
    MediaInsertController &state = *m_controller;
    const bool audio = state.isAudioUpload();
    // Both conditions are needed: advanced publishing alone does not show the picker when the
    // library's controls are switched off.
    m_coverPicker->setVisible(state.useAdvancedVideoPublishing() && state.showLibraryMetadataControls());
    m_coverHeading->setText(audio ? u"Аудио cover"_s : u"Қолмен thumbnail"_s);
    m_coverHelp->setText(audio ? u"Қаласаңыз, аудио карточкасына thumbnail ретінде бөлек сурет қоса аласыз."_s
                               : u"Автоматты кадрдың орнына өз thumbnail суретіңізді қоса аласыз."_s);
    m_coverPick->setText(audio ? u"Cover таңдау"_s : u"Thumbnail таңдау"_s);
    m_coverPick->setEnabled(!state.isUploading());
    // Presence of the optional decides, not its length. The name is a separate optional, so a
    // cover without a name gets a general text instead.
    const bool chosen = state.manualCoverBytes().has_value();
    m_coverChosen->setVisible(chosen);
    if (chosen) {
        const QString name = state.manualCoverName().value_or(QString());
        m_coverName->setText(name.isEmpty() ? u"Сурет дайын"_s : name);
        m_coverImage->setPixmap(fitted(*state.manualCoverBytes(), m_coverImage->size()));
    }
    m_coverRemove->setEnabled(!state.isUploading());
}

// Fills the form from the controller. Fields are written only where they differ, and the category
// list is rebuilt on every call.
void MediaInsertDialog::refreshMetadata()
{
    MediaInsertController &state = *m_controller;
    const bool uploading = state.isUploading();
    const bool audio = state.isAudioUpload();
    m_metadata->setVisible(state.useAdvancedVideoPublishing());
    m_metadataHelp->setVisible(!audio);
    m_youtubeLabel->setVisible(!audio);
    m_youtubeField->setVisible(!audio);
    // The controller may fill a field (the title from a pick): the fields show what it holds.
    for (const auto &[field, text] : {std::pair {m_titleField, state.title()}, std::pair {m_topicField, state.topic()},
             std::pair {m_articleField, state.article()}, std::pair {m_youtubeField, state.youtube()}}) {
        // Writing an equal text would still move the cursor to the end, which would disturb
        // someone typing in the middle of a word when a refresh arrives.
        if (field->text() != text)
            field->setText(text);
    }
    // The comparison matters more here, since setPlainText() fires textChanged and also clears the
    // undo history.
    if (m_introductionField->toPlainText() != state.introduction())
        m_introductionField->setPlainText(state.introduction());
    for (QWidget *field : {static_cast<QWidget *>(m_titleField), static_cast<QWidget *>(m_topicField),
             static_cast<QWidget *>(m_introductionField), static_cast<QWidget *>(m_articleField),
             static_cast<QWidget *>(m_youtubeField)})
        field->setEnabled(!uploading);
    // Rebuilt from nothing, so the selection has to be set again from the controller's id. The
    // item just added is the last one, hence count() - 1.
    m_category->clear();
    for (const MediaCategoryOption &option : state.mediaCategories()) {
        m_category->addItem(option.name, option.id);
        if (state.selectedMediaCategoryId() == option.id)
            m_category->setCurrentIndex(m_category->count() - 1);
    }
    // The list cannot be opened while it is empty, for example before the categories have arrived.
    m_category->setEnabled(!uploading && !state.mediaCategories().isEmpty());
    m_categoriesLoading->setVisible(state.isLoadingCategories());
}

void MediaInsertDialog::refreshProgress()
{
    MediaInsertController &state = *m_controller;
    // Either local compression or an upload is enough to show the section, and both are limited to
    // advanced publishing.
    const bool shown = state.useAdvancedVideoPublishing() && (state.isTranscoding() || state.uploadProgress());
    m_progress->setVisible(shown);
    if (!shown)
        return;
    if (state.isTranscoding()) {
        m_progressStage->setText(u"Видео локалда сығымдалып жатыр"_s);
        m_progressPercent->clear();
        // A range from 0 to 0 makes the bar show endless movement, as no fraction is known during
        // compression. The upload branch below has to set the range back to 1000.
        m_progressBar->setRange(0, 0);
        return;
    }
    // Reading the progress is valid here: the section is shown for compression or for an upload,
    // and compression has already returned. A fraction of 0.4567 sets the bar to 457 of 1000, and
    // the label reads 46%.
    const double fraction = std::clamp(state.uploadProgress()->fraction, 0.0, 1.0);
    m_progressStage->setText(state.uploadProgress()->stage);
    m_progressPercent->setText(QString::number(std::lround(state.uploadProgress()->fraction * 100)) + u'%');
    m_progressBar->setRange(0, 1000);
    m_progressBar->setValue(int(std::lround(fraction * 1000)));
}

QCoro::Task<std::optional<MediaInsertResult>> showMediaInsertDialog(
    QWidget *context, MediaInsertController::Dependencies dependencies, MediaInsertOptions options)
{
    QWidget *window = context ? context->window() : nullptr;
    QPointer<MediaInsertDialog> dialog;
    // A cropper supplied by the caller is kept; this one is the default.
    if (!dependencies.cropper) {
        // The cropper opens over the insert dialog and is not closed by a click outside it.
        dependencies.cropper = [&dialog](QByteArray image, double ratio) {
            return showBannerCropperDialog(dialog.data(),
                BannerCropperOptions {std::move(image), ratio, u"Суретті кесу"_s, std::nullopt, std::nullopt, 90});
        };
    }
    dialog = new MediaInsertDialog(std::move(dependencies), std::move(options), window);
    // Without a window there is nothing to measure against, and the dialog keeps its natural size.
    if (window)
        dialog->fitToWindow(window->size());
    dialog->setModal(true);
    dialog->open();
    // Started but not awaited, so the dialog already responds while the controller does its
    // opening work.
    GlobalErrorHandler::startGuarded(dialog->controller().open());
    // Deleted only after the answer arrived: the answer comes through a queued call.
    co_await dialogFinished(dialog.data());
    std::optional<MediaInsertResult> result;
    // The dialog can have gone with its parent window; the answer is then none. Otherwise the
    // result is copied out before deletion is requested, and it is empty unless the controller
    // reported completion.
    if (dialog) {
        result = dialog->insertResult();
        dialog->deleteLater();
    }
    co_return result;
}
