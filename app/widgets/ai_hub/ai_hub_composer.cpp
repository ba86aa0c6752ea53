/*
 * Implements the chat's input area: a text field with a grapheme limit, and around it the mode
 * chips, errors, voice controls and the send button. State comes down from the controllers, whose
 * changed signals run refresh, which sets the children anew from the current state. Typed text
 * goes up through setChatInput. Both directions compare the texts first, which is what ends the
 * loop between them. The constructor must build all the children before its closing refresh,
 * because refresh uses them without checking, apart from the hold button.
 */
#include "app/widgets/ai_hub/ai_hub_composer.h"

#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/theme/app_fonts.h"
#include "app/theme/display_settings.h"
#include "app/theme/material_icons.h"
#include "app/theme/text_style.h"
#include "app/widgets/ai_hub/ai_chat_widgets.h"
#include "app/widgets/ai_hub/ai_hub_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/secretary/ai_voice_input.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QColor kErrorRed {0xFF8B1E1E};

struct ModeChip {
    QString key;
    QString label;
    char16_t icon;
};

// Built once, on the first call. The order here is the order on screen, and each key is both what
// a tap passes to chooseChatMode and what modeKey() is compared with to find the selected chip.
const QList<ModeChip> &modeChips()
{
    static const QList<ModeChip> chips {
        {u"article"_s, AiHubTexts::modeArticle, MaterialIcons::editNote},
        {u"translate"_s, AiHubTexts::modeTranslate, AiHubIcons::translate},
        {u"image"_s, AiHubTexts::modeImage, AiHubIcons::palette},
        {u"script"_s, AiHubTexts::modeScript, AiHubIcons::swapHoriz},
    };
    return chips;
}

TextStyle smallStyle(const QColor &color, int weight = 400, double size = 12)
{
    TextStyle style;
    style.fontSize = size;
    style.fontWeight = weight;
    style.color = color;
    return style;
}

// The button starts without a label; refresh fills it in, since the text depends on the state and
// the script.
QPushButton *textButton(char16_t icon, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setIcon(materialIconImage(icon, 18, AiChatColors::accent));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// An icon alone says nothing to a screen reader, so the tooltip doubles as the accessible name.
QToolButton *iconButton(char16_t icon, const QString &tooltip, QColor color, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(materialIconImage(icon, 20, color));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

AiChatInput::AiChatInput(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Tab moves on to the next control instead of typing a tab character.
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Slots run in the order they were connected, so the text is cut to the limit before its
    // height is measured.
    connect(this, &QPlainTextEdit::textChanged, this, &AiChatInput::enforceLimit);
    connect(this, &QPlainTextEdit::textChanged, this, &AiChatInput::fitHeight);
    setMaxLines(4);
}

void AiChatInput::setMaxLines(int lines)
{
    m_maxLines = lines;
    fitHeight();
}

// A plain text document reports its height in lines, not pixels, so the clamped value is
// multiplied by the line spacing: six lines with a maximum of 4 and a spacing of 18 give 72 pixels
// plus the frame. The inner max keeps the clamp's upper bound from falling below its lower one,
// which would be undefined.
void AiChatInput::fitHeight()
{
    // One line at first, growing with the text up to the most lines; the rest scrolls.
    const int line = fontMetrics().lineSpacing();
    const int frame = int(document()->documentMargin() * 2) + contentsMargins().top() + contentsMargins().bottom() + 8;
    const int shown = std::clamp(int(document()->size().height()), 1, std::max(1, m_maxLines));
    setFixedHeight(line * shown + frame);
}

// Takes the present text as the accepted one, then cuts it if it is already too long. An empty
// limit lifts the restriction. The composer calls this on each refresh, so repeating it with the
// same limit has to leave a fitting text alone.
void AiChatInput::setGraphemeLimit(std::optional<int> limit)
{
    m_limit = limit;
    m_accepted = toPlainText();
    enforceLimit();
}

// Runs after each edit and either remembers the text as accepted or puts a shorter one back. With
// a limit of 5 and "abc" accepted, pasting "defg" at the end gives "abcdefg", which is cut to
// "abcde". With "abcde" accepted the field is full, so any longer text is replaced by "abcde"
// itself; cutting the tail instead would let a letter typed in the middle push out the last one.
void AiChatInput::enforceLimit()
{
    if (m_enforcing)
        return;
    const QString text = toPlainText();
    if (!m_limit || AiHubController::graphemeCount(text) <= *m_limit) {
        m_accepted = text;
        return;
    }
    // Over the limit: a full field takes nothing more; a longer paste is cut at the limit.
    const QString kept = AiHubController::graphemeCount(m_accepted) == *m_limit
        ? m_accepted
        : AiHubController::clipToGraphemes(text, *m_limit);
    // Moves the cursor back by what was dropped. Typing "x" after "ab" in a full "abcde" leaves
    // the cursor at 3 in a text one unit longer, so it returns to 2. Sizes and positions count
    // UTF-16 units, while the limit counts graphemes. The upper bound here and the zero below keep
    // the position inside the kept text.
    const int position = std::min<int>(textCursor().position() - int(text.size() - kept.size()), int(kept.size()));
    // setPlainText emits textChanged again, which would re-enter this method; the flag makes the
    // inner call return at once.
    m_enforcing = true;
    setPlainText(kept);
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::max(0, position));
    setTextCursor(cursor);
    m_enforcing = false;
    m_accepted = kept;
}

// The refit is queued so that the height changes after this resize has finished, not from inside
// it.
void AiChatInput::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the text anew.
    QMetaObject::invokeMethod(this, &AiChatInput::fitHeight, Qt::QueuedConnection);
}

// Ctrl+Enter submits; other keys, plain Enter among them, go to the editor.
void AiChatInput::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries the keypad modifier, so it is masked out before comparing.
    // Ctrl with the keypad's Enter therefore submits, while Ctrl+Shift+Enter does not match.
    const Qt::KeyboardModifiers others = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && others == Qt::ControlModifier) {
        if (onSubmit)
            onSubmit();
        // The shortcut is consumed even when nothing was submitted, so it does not reach the
        // editor.
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Holds the controller by reference, so the controller must outlive the composer. The haptics are
// only passed on to the hold button.
AiHubComposer::AiHubComposer(AiHubController &controller, HapticFeedback &haptics, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_actions(std::move(actions))
{
    setObjectName(u"ai-chat-composer"_s);
    // Fixed, so that a right-to-left application does not mirror the controls; the input gets its
    // own direction in refresh.
    setLayoutDirection(Qt::LeftToRight);
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#ai-chat-composer { background: #F7FAF8; border-top: 1px solid #DCE5DF; }"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);

    auto *chipScroll = new QScrollArea;
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent down to the chips, so the composer's own background shows through.
    chipScroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    m_chips = new QWidget;
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(8);
    chipScroll->setWidget(m_chips);
    chipScroll->setFixedHeight(40);
    // The row is as tall as its chips, which grow with the Zaze face once their texts find the settings.
    m_chips->installEventFilter(this);
    m_chipScroll = chipScroll;
    column->addWidget(chipScroll);

    m_settings = textButton(AiHubIcons::tune, u"ai-chat-settings"_s, this);
    // The title is asked for at the moment of the click, as the mode may have changed since the
    // button was made. Without a title or an action nothing opens.
    connect(m_settings, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> title = m_controller.settingsTitle(); title && m_actions.openSettings)
            m_actions.openSettings(*title);
    });
    column->addWidget(m_settings, 0, Qt::AlignLeft);

    m_preparing = new QWidget;
    auto *preparingRow = new QHBoxLayout(m_preparing);
    preparingRow->setContentsMargins(0, 0, 0, 0);
    auto *ring = new BusyRing(AiChatColors::accent, 2);
    ring->setFixedSize(14, 14);
    preparingRow->addWidget(ring);
    preparingRow->addWidget(new ZazeText(AiHubTexts::preparingMedia, smallStyle(AiChatColors::mutedText)), 1);
    column->addWidget(m_preparing);

    m_images = new QWidget;
    m_imageRow = new QHBoxLayout(m_images);
    m_imageRow->setContentsMargins(0, 0, 0, 0);
    m_imageRow->setSpacing(6);
    column->addWidget(m_images);

    m_error = new ZazeText(QString(), smallStyle(kErrorRed));
    m_error->setObjectName(u"ai-chat-error"_s);
    column->addWidget(m_error);

    m_voiceErrorRow = new QWidget;
    auto *voiceErrorRow = new QHBoxLayout(m_voiceErrorRow);
    voiceErrorRow->setContentsMargins(0, 0, 0, 0);
    m_voiceError = new ZazeText(QString(), smallStyle(kErrorRed));
    m_voiceError->setObjectName(u"ai-voice-error"_s);
    voiceErrorRow->addWidget(m_voiceError, 1);
    m_prepareModel = new QPushButton(AiHubTexts::prepareModel);
    m_prepareModel->setObjectName(u"ai-voice-prepare-model"_s);
    m_prepareModel->setFlat(true);
    // The notice is cleared before the sheet opens, so it is not still standing there afterwards.
    connect(m_prepareModel, &QPushButton::clicked, this, [this] {
        if (AiVoiceInputController *voice = m_controller.voice())
            voice->clearError();
        if (m_actions.openModelSheet)
            m_actions.openModelSheet();
    });
    voiceErrorRow->addWidget(m_prepareModel);
    auto *closeError = iconButton(MaterialIcons::close, AiHubTexts::closeNotice, AiChatColors::mutedText, this);
    closeError->setObjectName(u"ai-voice-error-close"_s);
    connect(closeError, &QToolButton::clicked, this, [this] {
        if (AiVoiceInputController *voice = m_controller.voice())
            voice->clearError();
    });
    voiceErrorRow->addWidget(closeError);
    column->addWidget(m_voiceErrorRow);

    m_input = new AiChatInput;
    m_input->setObjectName(u"ai-chat-input"_s);
    m_input->setStyleSheet(
        u"#ai-chat-input { background: white; color: #23382E; border: 1px solid #C9D6CE; border-radius: 18px; "
          u"padding: 4px 10px; }"_s);
    // The shortcut does not go through the send button, so the button's disabled state cannot stop
    // it and permission is checked here.
    m_input->onSubmit = [this] {
        if (m_controller.sendAllowed())
            send();
    };
    // Connected after the input's own handlers, so the text read here has already been cut to the
    // limit. The comparison avoids reporting a text the state already holds. The send face is
    // refreshed either way, because its counter and enabled state depend on what is typed.
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        if (m_input->toPlainText() != m_controller.state().chatInput())
            m_controller.setChatInput(m_input->toPlainText());
        refreshSendFace();
    });
    column->addWidget(m_input);

    m_progressRow = new QWidget;
    auto *progressColumn = new QVBoxLayout(m_progressRow);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(2);
    m_progress = new QProgressBar;
    m_progress->setObjectName(u"ai-voice-transcription-progress"_s);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    progressColumn->addWidget(m_progress);
    m_progressText = new ZazeText(QString(), smallStyle(AiChatColors::mutedText));
    progressColumn->addWidget(m_progressText);
    column->addWidget(m_progressRow);

    m_queuedRow = new QWidget;
    auto *queuedRow = new QHBoxLayout(m_queuedRow);
    queuedRow->setContentsMargins(0, 0, 0, 0);
    queuedRow->addStretch(1);
    m_context = new QPushButton;
    m_context->setObjectName(u"ai-voice-context"_s);
    m_context->setToolTip(AiHubTexts::voiceContext);
    m_context->setAccessibleName(AiHubTexts::voiceContext);
    m_context->setFlat(true);
    connect(m_context, &QPushButton::clicked, this, [this] {
        if (m_actions.openVoiceContext)
            m_actions.openVoiceContext();
    });
    queuedRow->addWidget(m_context);
    m_convertAll = textButton(AiHubIcons::textSnippet, u"ai-voice-convert-all"_s, this);
    connect(m_convertAll, &QPushButton::clicked, this, [this] {
        if (AiVoiceInputController *voice = m_controller.voice())
            GlobalErrorHandler::startGuarded(voice->transcribeQueued());
    });
    queuedRow->addWidget(m_convertAll);
    column->addWidget(m_queuedRow);

    m_selection = new AiVoiceSelectionBar;
    m_selection->setObjectName(u"ai-voice-selection-bar"_s);
    m_selection->onToggleAll = [this] { m_controller.toggleAllVoiceNotes(); };
    m_selection->onClose = [this] { m_controller.endVoiceSelection(); };
    m_selection->onMerge = [this](QRect anchor) {
        if (m_actions.mergeSelected)
            m_actions.mergeSelected(anchor);
    };
    column->addWidget(m_selection);

    auto *actionBar = new QWidget;
    actionBar->setObjectName(u"ai-chat-input-actions"_s);
    actionBar->setLayoutDirection(Qt::LeftToRight);
    auto *actionRow = new QHBoxLayout(actionBar);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    m_attach = new QPushButton;
    m_attach->setObjectName(u"ai-chat-attach"_s);
    m_attach->setToolTip(AiHubTexts::attach);
    m_attach->setAccessibleName(AiHubTexts::attach);
    m_attach->setFlat(true);
    m_attach->setFixedSize(40, 40);
    connect(m_attach, &QPushButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(m_controller.openChatAttachments()); });
    actionRow->addWidget(m_attach);
    // The hold button exists only if there is a voice controller now; one that appeared later
    // would not add it. Without it a stretch takes its place, so the send button stays on the
    // right.
    if (m_controller.voice()) {
        m_hold = new AiVoiceHoldButton(m_controller.voice(), haptics);
        m_hold->setObjectName(u"ai-voice-hold-control"_s);
        actionRow->addWidget(m_hold, 1);
    } else {
        actionRow->addStretch(1);
    }
    m_send = new QPushButton;
    m_send->setObjectName(u"ai-chat-send"_s);
    m_send->setToolTip(AiHubTexts::send);
    // A push button computes its size hint from its own text and icon and ignores a layout placed
    // inside it, so this minimum is what gives the counters their room.
    m_send->setMinimumSize(64, 44);
    m_send->setCursor(Qt::PointingHandCursor);
    m_send->setStyleSheet(u"#ai-chat-send { background: #2F654B; color: white; border-radius: 14px; }"
                          u"#ai-chat-send:disabled { background: #9DB4A8; }"_s);
    auto *face = new QVBoxLayout(m_send);
    face->setContentsMargins(8, 3, 8, 3);
    face->setSpacing(0);
    // The spinner shares the button's face with the arrow and the counters; refreshSendFace shows
    // either the one or the others.
    m_spinner = new BusyRing(Qt::white, 2);
    m_spinner->setObjectName(u"ai-chat-send-spinner"_s);
    m_spinner->setFixedSize(16, 16);
    face->addWidget(m_spinner, 0, Qt::AlignCenter);
    auto *requestsRow = new QHBoxLayout;
    requestsRow->setSpacing(2);
    m_arrow = new MaterialIcon(AiHubIcons::arrowUpward, 13, Qt::white);
    requestsRow->addWidget(m_arrow);
    m_requests = new ZazeText(QString(), smallStyle(Qt::white, 700, 13));
    m_requests->setObjectName(u"ai-chat-requests-remaining"_s);
    m_requests->setPreferredDirection(Qt::LeftToRight);
    requestsRow->addWidget(m_requests);
    face->addLayout(requestsRow);
    m_charactersRow = new QWidget;
    auto *charactersRow = new QHBoxLayout(m_charactersRow);
    charactersRow->setContentsMargins(0, 0, 0, 0);
    charactersRow->setSpacing(2);
    charactersRow->addWidget(new MaterialIcon(AiHubIcons::shortText, 12, Qt::white));
    m_characters = new ZazeText(QString(), smallStyle(Qt::white, 400, 11));
    m_characters->setObjectName(u"ai-chat-characters-remaining"_s);
    m_characters->setPreferredDirection(Qt::LeftToRight);
    charactersRow->addWidget(m_characters);
    face->addWidget(m_charactersRow);
    // Lets presses on the icons and counters land on the button. It has to come after the face is
    // complete, since findChildren sees just the children present at that moment.
    for (QWidget *inner : m_send->findChildren<QWidget *>())
        inner->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_send, &QPushButton::clicked, this, &AiHubComposer::send);
    actionRow->addWidget(m_send);
    column->addWidget(actionBar);

    // Connected once everything is built, so a signal cannot reach refresh while children are
    // still missing.
    connect(&m_controller, &AiHubController::changed, this, &AiHubComposer::refresh);
    if (AiVoiceInputController *voice = m_controller.voice())
        connect(voice, &AiVoiceInputController::changed, this, &AiHubComposer::refresh);
    refresh();
}

// Compact mode lowers the input's maximum from 4 lines to 2 and the transcription status from 2
// lines to 1.
void AiHubComposer::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    refresh();
}

bool AiHubComposer::event(QEvent *event)
{
    // The script setting is found above the composer once it is in the window.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        // Showing and reparenting can happen many times; the property records that the connection
        // is made, so one settings change does not run refresh several times over.
        if (DisplaySettings *settings = DisplaySettings::find(this); settings && !property("followsSettings").toBool()) {
            setProperty("followsSettings", true);
            connect(settings, &DisplaySettings::changed, this, &AiHubComposer::refresh);
        }
        // The script, the font and the text direction depend on the settings just looked up, so
        // everything is set again.
        refresh();
    }
    return QWidget::event(event);
}

// The row is at least 40 high: a hint of 34 gives 40, a hint of 52 gives 52.
void AiHubComposer::fitChipRow()
{
    m_chipScroll->setFixedHeight(std::max(40, m_chips->sizeHint().height()));
}

// Watches the chip row for layout requests, which arrive when a chip's size changes, and passes
// the event on so that the row still lays itself out.
bool AiHubComposer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_chips && event->type() == QEvent::LayoutRequest)
        fitChipRow();
    return QWidget::eventFilter(watched, event);
}

void AiHubComposer::rebuildChips()
{
    // A chip's tap calls chooseChatMode, which can lead back here while that chip's click is still
    // being handled, so the widgets are deleted later and not at once. The layout item does not
    // own its widget and is deleted separately; the closing stretch is an item without a widget.
    while (QLayoutItem *item = m_chipRow->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const QString current = m_controller.state().modeKey();
    for (const ModeChip &chip : modeChips()) {
        const QString key = chip.key;
        // A tap does not change the chip's own look, so the selection shown comes from this
        // comparison alone.
        auto *button = new AiChatActionChip(chip.label, chip.icon, [this, key] { m_controller.chooseChatMode(key); },
            key == current, m_chips);
        button->setObjectName(u"ai-chat-mode-"_s + key);
        m_chipRow->addWidget(button);
    }
    // Keeps the chips to the left. It also leaves the row with a non-zero count, which refresh
    // reads as already built.
    m_chipRow->addStretch(1);
}

// Refreshes are frequent, so the tiles are rebuilt only when the list of preview bytes differs
// from the one last shown; visibility and the lock are set each time.
void AiHubComposer::rebuildImages()
{
    const AiHubState &state = m_controller.state();
    const bool show = state.modeKey() == u"image"_s && !state.sourceImages.isEmpty();
    m_images->setVisible(show);
    QList<QByteArray> previews;
    for (const AiHubSourceImage &image : state.sourceImages)
        previews << image.previewBytes;
    if (previews != m_shownImages) {
        m_shownImages = previews;
        while (QLayoutItem *item = m_imageRow->takeAt(0)) {
            if (QWidget *widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        for (int index = 0; index < previews.size(); ++index) {
            auto *tile = new QLabel;
            tile->setObjectName(u"ai-chat-source-image-"_s + QString::number(index));
            tile->setFixedSize(56, 56);
            QPixmap picture;
            // Bytes that do not decode leave an empty tile, which still gets its remove button, so
            // positions keep matching the state's list.
            picture.loadFromData(previews[index]);
            // Scaled to cover the square, then cropped from the top left: a 200 by 100 picture
            // becomes 112 by 56 and its left 56 columns are shown.
            if (!picture.isNull())
                tile->setPixmap(picture.scaled(56, 56, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                    .copy(0, 0, 56, 56));
            auto *remove = iconButton(MaterialIcons::close, AiHubTexts::removeImage, Qt::white, tile);
            remove->setObjectName(u"ai-chat-remove-image"_s);
            remove->setStyleSheet(u"QToolButton { background: rgba(0,0,0,150); border-radius: 10px; }"_s);
            // Puts the 20-pixel button in the tile's top right corner, as 36 + 20 = 56.
            remove->setGeometry(36, 0, 20, 20);
            // The captured index stays right because removing an image changes the list and so
            // rebuilds the tiles: after removing index 1 of three, the last tile is made anew with
            // index 1.
            connect(remove, &QToolButton::clicked, this, [this, index] { m_controller.removeSourceImageAt(index); });
            m_imageRow->addWidget(tile);
        }
        m_imageRow->addStretch(1);
    }
    // Outside the rebuild, since sending and picking start and end without the pictures changing.
    const bool locked = state.sending || state.pickingSourceImages;
    for (QToolButton *remove : m_images->findChildren<QToolButton *>())
        remove->setEnabled(!locked);
}

// Brings the children in line with the controllers' state and can be repeated at any time. Without
// a voice controller the phase counts as idle and the voice rows stay hidden.
void AiHubComposer::refresh()
{
    const AiHubState &state = m_controller.state();
    AiVoiceInputController *voice = m_controller.voice();
    const AiVoicePhase phase = voice ? voice->phase() : AiVoicePhase::Idle;
    const bool voiceIdle = phase == AiVoicePhase::Idle;
    const QString mode = state.modeKey();
    const DisplaySettings *settings = DisplaySettings::find(this);
    // The settings found in the window decide the script; until they can be found, the
    // controller's own flag stands in.
    const bool zaze = settings ? settings->useZaze() : state.useZazeScript;

    // Chips are replaced only on a change of mode, so other refreshes do not pull a chip away
    // mid-press. The count test covers the first run, when the mode may equal the initial value of
    // m_shownMode.
    if (mode != m_shownMode || m_chipRow->count() == 0) {
        m_shownMode = mode;
        rebuildChips();
    }
    fitChipRow();

    const std::optional<QString> settingsLabel = m_controller.settingsLabel();
    m_settings->setVisible(settingsLabel.has_value());
    if (settingsLabel) {
        const QString shown = ZazeTextTransformer::transform(this, *settingsLabel);
        // The label is cut with an ellipsis at 320 pixels; the accessible name keeps it whole.
        m_settings->setText(m_settings->fontMetrics().elidedText(shown, Qt::ElideRight, 320));
        m_settings->setAccessibleName(shown);
    }
    m_preparing->setVisible(state.openingAttachments);
    rebuildImages();

    // One line serves three messages, the first present winning: the chat's error, then the
    // used-up quota, then the capability error.
    std::optional<QString> error = m_controller.chatError();
    if (!error && m_controller.chatQuotaExhausted())
        error = AiHubTexts::quotaExhausted;
    if (!error && state.capabilityError)
        error = state.capabilityError;
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));

    const std::optional<QString> voiceError = voice ? voice->errorMessage() : std::nullopt;
    m_voiceErrorRow->setVisible(voiceError.has_value());
    m_voiceError->setText(voiceError.value_or(QString()));
    // This button sits in the voice error row, so it is seen only while an error message is
    // showing too.
    m_prepareModel->setVisible(voice && voice->modelInstallFailed());

    // The input follows the mode's text; the limit holds in the article and translate modes.
    m_input->setGraphemeLimit(m_controller.textMaxCharacters());
    // While the user types, both texts are equal and the cursor is left alone. A real difference,
    // such as after a mode change, loads the state's text with signals blocked, so that it is not
    // reported back as typing.
    if (m_input->toPlainText() != state.chatInput()) {
        const QSignalBlocker block(m_input);
        m_input->setPlainText(state.chatInput());
        m_input->moveCursor(QTextCursor::End);
        // The blocked signal also kept enforceLimit from running, so the limit is set again to
        // make the loaded text the accepted one.
        m_input->setGraphemeLimit(m_controller.textMaxCharacters());
    }
    m_input->setPlaceholderText(ZazeTextTransformer::transform(this, m_controller.chatHint()));
    // Typing is shut off while a recording is prepared or running, but stays possible during
    // transcription.
    m_input->setEnabled(phase != AiVoicePhase::Preparing && phase != AiVoicePhase::Recording);
    // Also measures the height again, which the blocked signal skipped when a text was loaded.
    m_input->setMaxLines(m_compact ? 2 : 4);
    QFont font = m_input->font();
    font.setFamilies(zaze ? QStringList {AppFonts::zaze} : QStringList {AppFonts::sans});
    m_input->setFont(font);
    m_input->setLayoutDirection(zaze ? Qt::RightToLeft : Qt::LeftToRight);
    // The document has a text direction of its own, apart from the widget's, so both are set.
    QTextOption option = m_input->document()->defaultTextOption();
    option.setTextDirection(zaze ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(zaze ? Qt::AlignRight : Qt::AlignLeft);
    m_input->document()->setDefaultTextOption(option);

    const bool transcribing = phase == AiVoicePhase::Transcribing;
    m_progressRow->setVisible(transcribing);
    // This phase can only have come from a voice controller, so the pointer is not null here; the
    // same goes for a pending count above zero below.
    if (transcribing) {
        // Known progress is shown in thousandths after clamping, so 0.375 becomes 375 and 1.2
        // becomes 1000. With none known, a range from 0 to 0 turns the bar into Qt's busy
        // indicator.
        if (const std::optional<double> progress = voice->progress()) {
            m_progress->setRange(0, 1000);
            m_progress->setValue(int(std::clamp(*progress, 0.0, 1.0) * 1000));
        } else {
            m_progress->setRange(0, 0);
        }
        const QString status = voice->statusText().isEmpty() ? AiHubTexts::transcribing : voice->statusText();
        m_progressText->setText(status);
        m_progressText->setMaximumHeight(m_progressText->fontMetrics().lineSpacing() * (m_compact ? 1 : 2) + 4);
    }

    const int pending = voice ? voice->pendingNoteCount() : 0;
    m_queuedRow->setVisible(pending > 0);
    if (pending > 0) {
        const bool contextSet = !voice->contextPrompt().isEmpty();
        m_context->setIcon(
            materialIconImage(AiHubIcons::tune, 20, contextSet ? AiChatColors::accent : AiChatColors::mutedText));
        m_context->setEnabled(voiceIdle);
        // Only the number and the closing bracket are added here, "3)" for three notes, so the
        // constant has to bring the opening bracket.
        m_convertAll->setText(ZazeTextTransformer::transform(
            this, AiHubTexts::convertAll + QString::number(pending) + u")"_s));
        m_convertAll->setEnabled(
            voiceIdle && !state.openingAttachments && !state.pickingSourceImages && !state.sending);
    }

    m_selection->setVisible(state.voiceSelectionMode);
    // The bar gets the number selected, the total number of notes, and whether the voice
    // controller is busy.
    if (state.voiceSelectionMode)
        m_selection->setState(int(state.selectedVoiceNoteIds.size()), voice ? int(voice->notes().size()) : 0, !voiceIdle);

    const bool preparingFiles = state.openingAttachments || state.pickingSourceImages;
    // While files are being opened or picked, an ellipsis takes the icon's place and the button is
    // disabled.
    if (preparingFiles)
        m_attach->setIcon(QIcon());
    else
        m_attach->setIcon(materialIconImage(
            mode == u"image"_s ? MaterialIcons::attachFile : AiHubIcons::addCircleOutline, 22, AiChatColors::accent));
    m_attach->setText(preparingFiles ? u"…"_s : QString());
    m_attach->setEnabled(!preparingFiles && !state.sending && voiceIdle);
    // Unlike the attach button, this one is not disabled by the voice phase, so it stays live
    // while a recording is under way.
    if (m_hold)
        m_hold->setInputEnabled(!state.sending && !state.voiceSelectionMode && !preparingFiles);
    refreshSendFace();
}

// Kept apart from refresh because each edit of the text needs it. It reads the field itself, not
// the state, so the counter fits what is on screen.
void AiHubComposer::refreshSendFace()
{
    const AiHubState &state = m_controller.state();
    const QString input = m_input->toPlainText();
    m_spinner->setVisible(state.sending);
    m_requests->setVisible(!state.sending);
    m_requests->setText(m_controller.requestsRemainingText());
    // No value means there is no count to show, and the row is hidden; it is hidden during sending
    // as well.
    const std::optional<int> characters = m_controller.charactersRemaining(input);
    m_charactersRow->setVisible(!state.sending && characters.has_value());
    m_characters->setText(characters ? QString::number(*characters) : QString());
    m_arrow->setVisible(!state.sending);
    m_send->setAccessibleName(m_controller.sendCounterLabel(input));
    // Text of spaces and line breaks alone does not enable the button.
    m_send->setEnabled(m_controller.sendAllowed() && !input.trimmed().isEmpty());
}

// Shared by the button and the shortcut. No text is passed, so sending relies on the input's
// handler having kept the controller's copy up to date.
void AiHubComposer::send()
{
    GlobalErrorHandler::startGuarded(m_controller.sendChatMessage());
}
