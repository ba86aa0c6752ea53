/*
 * Builds the page's widgets once and then keeps them in step with one state object. Clicks, held
 * presses and edits go from the widgets into m_state; its changed signal runs render(), which
 * copies what the state holds back into the widgets. The state calls the page through its private
 * View side to ask questions, show messages and leave. m_rendering keeps the page's own writes to
 * the text field apart from the user's typing. The display settings come by a second path:
 * attachSettings() finds them when the page is placed or shown, applies the script, syncs the
 * state and renders.
 */
#include "app/screens/secretary/ai_secretary_screen.h"

#include "app/controllers/secretary/ai_secretary_screen_texts.h"
#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/platform/desktop/qt_clipboard.h"
#include "app/platform/files/qt_file_dialogs.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/speech_models/ai_secretary_model_service.h"
#include "app/theme/app_fonts.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/display_settings.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/glass_scaffold.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/secretary/ai_secretary_discard_dialog.h"
#include "app/widgets/secretary/ai_secretary_history_sheet.h"
#include "app/widgets/speech_models/ai_secretary_model_panel.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Code points in the icon font, for glyphs drawn by glyphIcon() or given to a MaterialIcon.
constexpr char16_t kNoteAddGlyph = 0xe89c;
constexpr char16_t kAttachGlyph = 0xe226;
constexpr char16_t kShortTextGlyph = 0xe261;
constexpr char16_t kVideoFileGlyph = 0xeb87;
// Ids passed with a press to the state. A release carries the same id as its press, so a mouse
// hold and a keyboard hold can be told apart.
constexpr int kMouse = 1;
// The space bar holds the record button as a pointer would.
constexpr int kKeyboard = 2;
// Line heights of the Zaze script, as multiples of the font's size.
constexpr double kZazeTitleLineHeight = 1.45;
constexpr double kZazeTextLineHeight = 1.55;
// Shared by the record button, the source icon and the elapsed time, so that all three mark a
// running recording alike.
const QColor kRecordingRed(0xFFD32F2F);

// Draws one glyph of the icon font into a pixmap. The colour is fixed in the pixels, so another
// colour needs a new icon.
QIcon glyphIcon(char16_t glyph, const QColor &color, int size = 20)
{
    // The pixmap has twice the pixels and a ratio of 2, so it stays sharp on dense screens while
    // the painter works in plain sizes: a glyph of 20 fills 40 by 40 pixels but is drawn in a 20
    // by 20 rectangle.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    // A new QPixmap starts with undefined pixels, so it must be cleared before anything is drawn
    // on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font(AppFonts::icons);
    font.setPixelSize(size);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(QChar(glyph)));
    return QIcon(pixmap);
}

// The small ring shown in place of the save icon while a save runs: 18 by 18, stroke 2.
QIcon savingRing(const QColor &color)
{
    QPixmap pixmap(36, 36);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree. The arc starts at twelve o'clock (90) and
    // runs 270 degrees clockwise, because the span is negative, which leaves the upper left
    // quarter open. The stroke of 2 adds 1 on each side of the 16 wide rectangle, so the ring just
    // fits in 18.
    painter.drawArc(QRectF(1, 1, 16, 16), 90 * 16, -270 * 16);
    return QIcon(pixmap);
}

// The scale is applied to the label's own point size, so that font must be sized in points; a font
// sized in pixels reports a point size of -1.
ZazeText *headingText(const QString &text, QWidget *parent, qreal scale = 1.15)
{
    auto *label = new ZazeText(text, std::nullopt, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

// The round record button. It takes the pointer itself, so that the release of a hold still arrives while the
// button shows as disabled (a disabled Qt widget hears nothing).
class RecordButton final : public QWidget {
public:
    // onDown runs only while the button is active, onUp on each left button or space release
    // whatever active says, and onPressed only for a completed tap. Each may be left empty.
    std::function<void(int)> onDown;
    std::function<void(int)> onUp;
    std::function<void()> onPressed;
    // Written by render(), which must call update() afterwards, since plain fields do not repaint
    // the button.
    bool active = true;
    bool recording = false;

    explicit RecordButton(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"ai-secretary-record"_s);
        setFixedSize(72, 72);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // Remembers whether the button was active at the press. A press on an inactive button thus
        // never becomes a tap, even if the button turns active before the release.
        m_pressArmed = active;
        if (active && onDown)
            onDown(kMouse);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // A tap needs an armed press and a release inside the button; dragging off it and letting
        // go only ends the hold.
        const bool completed = m_pressArmed && rect().contains(event->position().toPoint());
        m_pressArmed = false;
        // The release is reported before the tap and does not depend on active, so a hold begun
        // earlier can end although the button has been switched off meanwhile.
        if (onUp)
            onUp(kMouse);
        // active is read again here because onUp may have led to a render that changed it.
        if (completed && active && onPressed)
            onPressed();
    }
    // Space is held like the pointer (a short press taps, a long one holds); Return only taps.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Space) {
            // A held key repeats its press events. Only the first one starts the hold; the repeats
            // are swallowed, so that onDown runs once.
            if (!event->isAutoRepeat()) {
                m_keyArmed = active;
                if (active && onDown)
                    onDown(kKeyboard);
            }
            return;
        }
        // Other keys, and Return while the button is inactive, go to the base class, which leaves
        // them for the parent to handle.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && active && onPressed)
            onPressed();
        else
            QWidget::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent *event) override
    {
        // Auto-repeat also sends releases while the key is still down; taking one of them for the
        // real release would end the hold early.
        if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
            QWidget::keyReleaseEvent(event);
            return;
        }
        // The flag is cleared before the callbacks run. If one of them moves the focus,
        // focusOutEvent() then finds nothing armed and does not send a second release.
        const bool completed = std::exchange(m_keyArmed, false);
        if (onUp)
            onUp(kKeyboard);
        if (completed && active && onPressed)
            onPressed();
    }
    // Losing the focus while the space bar holds ends the hold, as a cancelled pointer does.
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        // Only the release is sent, not the tap, so losing the focus cannot count as a press of
        // the button.
        if (std::exchange(m_keyArmed, false) && onUp)
            onUp(kKeyboard);
    }
    void paintEvent(QPaintEvent *) override
    {
        const DiscoveryColors colors = DiscoveryColors::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = recording ? kRecordingRed : colors.accent();
        // Only the disc fades to 38 %; the glyph keeps its full colour.
        if (!active)
            fill.setAlphaF(0.38);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // The inset of 2 on each side makes the disc 68 wide in the 72 wide widget, which leaves
        // room for its smoothed edge.
        painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        QFont font(AppFonts::icons);
        font.setPixelSize(34);
        painter.setFont(font);
        painter.setPen(recording ? QColor(Qt::white) : colors.onAccent());
        painter.drawText(rect(), Qt::AlignCenter, QString(QChar(recording ? MaterialIcons::stop : MaterialIcons::mic)));
    }

private:
    // One flag per input, so that a mouse release cannot complete a press of the space bar, nor
    // the other way round.
    bool m_pressArmed = false;
    bool m_keyArmed = false;
};

} // namespace

AiSecretaryScreen::AiSecretaryScreen(
    AiSecretaryScreenState::Parts parts, AiSecretaryModelService *modelService, QWidget *parent)
    : QWidget(parent)
    , m_state(new AiSecretaryScreenState(std::move(parts), this))
    , m_askDiscard(&askAiSecretaryDiscard)
    , m_pickDraft(&showAiSecretaryHistory)
{
    setObjectName(u"ai-secretary-screen"_s);
    // The state keeps this pointer for its calls back into the page, and the destructor takes it
    // away again.
    m_state->setView(this);

    auto *content = new QWidget;
    content->setMaximumWidth(760);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(14);
    column->addWidget(new AiSecretaryModelPanel(modelService, content));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    m_speechChip = new QPushButton(content);
    m_speechChip->setObjectName(u"ai-secretary-source-speech"_s);
    m_speechChip->setIcon(glyphIcon(MaterialIcons::micNone, DiscoveryColors::of(this).text()));
    ScriptTexts::setText(m_speechChip, AiSecretaryTexts::speechChip);
    m_mediaChip = new QPushButton(content);
    m_mediaChip->setObjectName(u"ai-secretary-source-media"_s);
    m_mediaChip->setIcon(glyphIcon(kAttachGlyph, DiscoveryColors::of(this).text()));
    ScriptTexts::setText(m_mediaChip, AiSecretaryTexts::mediaChip);
    for (QPushButton *chip : {m_speechChip, m_mediaChip}) {
        // Qt flips a checkable button by itself on a click. render() then sets both chips from the
        // state's source, so after each render exactly one is checked.
        chip->setCheckable(true);
        chips->addWidget(chip);
    }
    chips->addStretch();
    connect(m_speechChip, &QPushButton::clicked, this, [this] { m_state->selectSource(AiSecretarySource::Speech); });
    connect(m_mediaChip, &QPushButton::clicked, this, [this] { m_state->selectSource(AiSecretarySource::Media); });
    column->addLayout(chips);
    // The builders return widgets without a parent. Adding them to this layout makes them children
    // of content, which deletes them with itself.
    column->addWidget(buildSourcePanel());
    column->addWidget(buildEditor());
    column->addWidget(buildActions());
    column->addStretch();

    auto *centred = new QWidget;
    auto *centring = new QHBoxLayout(centred);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch();
    // The side stretches have a factor of 0, so the content takes the width first, up to its
    // maximum of 760, and only the rest goes to the sides. An area 1000 wide leaves about 120 on
    // each side.
    centring->addWidget(content, 100);
    centring->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"ai-secretary-scroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(centred);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() switches this fill on, so it has to be switched off after that
    // call; set earlier, it would be undone and the widget would cover the background behind the
    // page.
    centred->setAutoFillBackground(false);

    auto *scaffold = new GlassScaffold({.appBar = buildAppBar(), .body = scroll}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    // render() uses the widget pointers unchecked, so the signal is connected only when all of
    // them are built. start() comes after the connection, so that a change it reports is drawn.
    connect(m_state, &AiSecretaryScreenState::changed, this, &AiSecretaryScreen::render);
    if (modelService)
        connect(modelService, &AiSecretaryModelService::changed, m_state, &AiSecretaryScreenState::onModelChanged);
    m_state->start();
    // Draws the first state even if start() reported no change.
    render();
}

AiSecretaryScreen::~AiSecretaryScreen()
{
    // The state is a child object, deleted by the base class only after this body has run and the
    // page's own members are gone. Without its view it cannot call into a half destroyed page,
    // neither from dispose() nor later.
    m_state->setView(nullptr);
    m_state->dispose();
}

QWidget *AiSecretaryScreen::buildAppBar()
{
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    const QColor ink = DiscoveryColors::of(this).text();
    // Back asks the navigator, whose guard asks before unsaved text is dropped.
    auto *back = new QToolButton(bar);
    back->setObjectName(u"ai-secretary-back"_s);
    back->setIcon(glyphIcon(MaterialIcons::arrowBack, ink, 24));
    back->setIconSize({24, 24});
    back->setAutoRaise(true);
    // The navigator is looked up at the click, because the page may not be placed under one while
    // it is being built. Without a navigator the click does nothing.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    row->addWidget(back);
    auto *title = headingText(AiSecretaryTexts::title, bar, 1.3);
    title->setMaxLines(1);
    title->setOverflow(RichTextLayout::Overflow::Ellipsis);
    row->addWidget(title, 1);
    m_newText = new QToolButton(bar);
    m_newText->setObjectName(u"ai-secretary-new"_s);
    m_newText->setToolTip(AiSecretaryTexts::newText);
    m_newText->setIcon(glyphIcon(kNoteAddGlyph, ink, 24));
    m_newText->setIconSize({24, 24});
    m_newText->setAutoRaise(true);
    // A click handler cannot await a task, so here and in the other handlers the task is handed to
    // startGuarded(). What it changes shows later through the state's changed signal.
    connect(m_newText, &QToolButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(m_state->newDraft()); });
    m_history = new QToolButton(bar);
    m_history->setObjectName(u"ai-secretary-history"_s);
    m_history->setToolTip(AiSecretaryTexts::savedTexts);
    m_history->setIcon(glyphIcon(MaterialIcons::history, ink, 24));
    m_history->setIconSize({24, 24});
    m_history->setAutoRaise(true);
    connect(
        m_history, &QToolButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(m_state->showHistory()); });
    row->addWidget(m_newText);
    row->addWidget(m_history);
    return bar;
}

// Creates the controls of both sources side by side. render() shows the record row for speech or
// the import button for media, so the pointers stay valid when the source changes.
QWidget *AiSecretaryScreen::buildSourcePanel()
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    m_sourceIcon = new MaterialIcon(MaterialIcons::graphicEq, 48, DiscoveryColors::of(this).accent(), inner);
    column->addWidget(m_sourceIcon, 0, Qt::AlignHCenter);
    m_sourceHeading = headingText(QString(), inner);
    m_sourceHeading->setTextAlign(TextAlign::Center);
    column->addWidget(m_sourceHeading);
    m_sourceExplanation = new ZazeText(inner);
    m_sourceExplanation->setTextAlign(TextAlign::Center);
    column->addWidget(m_sourceExplanation);

    m_recordRow = new QWidget(inner);
    auto *recordRow = new QHBoxLayout(m_recordRow);
    recordRow->setContentsMargins(0, 6, 0, 6);
    recordRow->addStretch();
    auto *record = new RecordButton(m_recordRow);
    record->onDown = [this](int pointer) { m_state->onRecordPointerDown(pointer); };
    record->onUp = [this](int pointer) { m_state->onRecordPointerUp(pointer); };
    record->onPressed = [this] { m_state->onRecordButtonPressed(); };
    // Kept as a plain QWidget because RecordButton is known only in this source file. render()
    // casts it back without a check, so nothing but a RecordButton may be stored here.
    m_record = record;
    recordRow->addWidget(record);
    // Sits in the record row, so it disappears with the row when the media source is chosen,
    // whatever its own visibility.
    m_cancel = new QPushButton(m_recordRow);
    m_cancel->setObjectName(u"ai-secretary-cancel-record"_s);
    m_cancel->setIcon(glyphIcon(MaterialIcons::close, DiscoveryColors::of(this).text()));
    ScriptTexts::setText(m_cancel, AiSecretaryTexts::cancelRecording);
    connect(m_cancel, &QPushButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(m_state->cancelRecording()); });
    recordRow->addWidget(m_cancel);
    recordRow->addStretch();
    column->addWidget(m_recordRow);

    m_import = new QPushButton(inner);
    m_import->setObjectName(u"ai-secretary-import"_s);
    m_import->setIcon(glyphIcon(kAttachGlyph, DiscoveryColors::of(this).text()));
    ScriptTexts::setText(m_import, AiSecretaryTexts::importFile);
    connect(m_import, &QPushButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(m_state->importMediaFile()); });
    column->addWidget(m_import, 0, Qt::AlignHCenter);

    m_elapsed = new ZazeText(inner);
    m_elapsed->setObjectName(u"ai-secretary-elapsed"_s);
    m_elapsed->setTextAlign(TextAlign::Center);
    QFont bold = m_elapsed->font();
    bold.setBold(true);
    m_elapsed->setFont(bold);
    QPalette red = m_elapsed->palette();
    red.setColor(QPalette::WindowText, kRecordingRed);
    m_elapsed->setPalette(red);
    column->addWidget(m_elapsed);
    m_level = new QProgressBar(inner);
    m_level->setObjectName(u"ai-secretary-level"_s);
    // The bar counts in whole steps, so render() multiplies the level by 1000: 0.25 is shown as
    // 250.
    m_level->setRange(0, 1000);
    m_level->setTextVisible(false);
    m_level->setFixedHeight(6);
    column->addWidget(m_level);
    // No range is set here, since render() switches it between a measured and a busy bar.
    m_progress = new QProgressBar(inner);
    m_progress->setObjectName(u"ai-secretary-progress"_s);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    column->addWidget(m_progress);
    m_partial = new ZazeText(inner);
    m_partial->setObjectName(u"ai-secretary-partial"_s);
    m_partial->setTextAlign(TextAlign::Center);
    // Two lines at most, so that the panel does not keep growing while recognised text comes in.
    m_partial->setMaxLines(2);
    m_partial->setOverflow(RichTextLayout::Overflow::Ellipsis);
    QFont italic = m_partial->font();
    italic.setItalic(true);
    m_partial->setFont(italic);
    column->addWidget(m_partial);
    m_status = new ZazeText(inner);
    m_status->setObjectName(u"ai-secretary-status"_s);
    m_status->setTextAlign(TextAlign::Center);
    QFont small = m_status->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_status->setFont(small);
    column->addWidget(m_status);
    return new DiscoveryGlass(inner);
}

QWidget *AiSecretaryScreen::buildEditor()
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    column->addWidget(headingText(AiSecretaryTexts::editorHeading, inner));
    m_editorExplanation = new ZazeText(inner);
    column->addWidget(m_editorExplanation);
    m_loading = new QProgressBar(inner);
    // A range from 0 to 0 makes Qt draw a busy bar without a value; render() only shows or hides
    // it.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setFixedHeight(4);
    column->addWidget(m_loading);
    m_failedRow = new QWidget(inner);
    auto *failed = new QHBoxLayout(m_failedRow);
    failed->setContentsMargins(0, 0, 0, 0);
    auto *failedLine = new ZazeText(AiSecretaryTexts::draftsFailed, std::nullopt, m_failedRow);
    failedLine->setObjectName(u"ai-secretary-drafts-failed"_s);
    failed->addWidget(failedLine, 1);
    auto *retry = new QPushButton(m_failedRow);
    retry->setObjectName(u"ai-secretary-retry"_s);
    retry->setFlat(true);
    ScriptTexts::setText(retry, AiSecretaryTexts::retry);
    connect(retry, &QPushButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(m_state->loadDrafts()); });
    failed->addWidget(retry);
    column->addWidget(m_failedRow);

    column->addWidget(new ZazeText(AiSecretaryTexts::titleLabel, std::nullopt, inner));
    m_title = new QLineEdit(inner);
    m_title->setObjectName(u"ai-secretary-title"_s);
    m_title->setMaxLength(AiSecretaryScreenState::kMaxTitleLength);
    // textEdited fires for the user's changes but not for setText(), so the title needs no
    // m_rendering guard, unlike the text field below.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString &text) { m_state->editTitle(text); });
    column->addWidget(m_title);
    column->addWidget(new ZazeText(AiSecretaryTexts::textLabel, std::nullopt, inner));
    m_text = new QTextEdit(inner);
    m_text->setObjectName(u"ai-secretary-text"_s);
    // Pasted content comes in as plain text, so no foreign fonts or colours get into the field.
    m_text->setAcceptRichText(false);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int line = m_text->fontMetrics().lineSpacing();
    // The field is six to sixteen lines high plus 16 for its edges, and scrolls beyond that. A
    // line spacing of 20 gives 136 to 336.
    m_text->setMinimumHeight(line * 6 + 16);
    m_text->setMaximumHeight(line * 16 + 16);
    // textChanged also fires when render() or applyTextBlockFormat() touches the document. Without
    // the guard, the page's own writes would go back to the state as edits by the user.
    connect(m_text, &QTextEdit::textChanged, this, [this] {
        if (!m_rendering)
            m_state->editText(m_text->toPlainText());
    });
    column->addWidget(m_text);
    m_counter = new QLabel(inner);
    m_counter->setObjectName(u"ai-secretary-counter"_s);
    m_counter->setAlignment(Qt::AlignRight);
    column->addWidget(m_counter);

    auto *tools = new QHBoxLayout;
    const QColor ink = DiscoveryColors::of(this).text();
    m_rewrite = new QPushButton(inner);
    m_rewrite->setObjectName(u"ai-secretary-rewrite"_s);
    m_rewrite->setIcon(glyphIcon(MaterialIcons::autoAwesome, ink));
    ScriptTexts::setText(m_rewrite, AiSecretaryTexts::rewrite);
    connect(m_rewrite, &QPushButton::clicked, this, [this] { m_state->rewriteText(); });
    m_summarize = new QPushButton(inner);
    m_summarize->setObjectName(u"ai-secretary-summarize"_s);
    m_summarize->setIcon(glyphIcon(kShortTextGlyph, ink));
    ScriptTexts::setText(m_summarize, AiSecretaryTexts::summarize);
    connect(m_summarize, &QPushButton::clicked, this, [this] { m_state->summarizeText(); });
    tools->addWidget(m_rewrite);
    tools->addWidget(m_summarize);
    tools->addStretch();
    column->addLayout(tools);
    m_footnote = new ZazeText(inner);
    QFont small = m_footnote->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_footnote->setFont(small);
    column->addWidget(m_footnote);
    return new DiscoveryGlass(inner);
}

QWidget *AiSecretaryScreen::buildActions()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Built without a label or icon, because render() sets both according to whether a save is
    // running.
    m_save = new QPushButton(row);
    m_save->setObjectName(u"ai-secretary-save"_s);
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(m_state->save()); });
    m_copy = new QPushButton(row);
    m_copy->setObjectName(u"ai-secretary-copy"_s);
    m_copy->setIcon(glyphIcon(MaterialIcons::contentCopy, DiscoveryColors::of(this).text()));
    ScriptTexts::setText(m_copy, AiSecretaryTexts::copy);
    connect(m_copy, &QPushButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(m_state->copy()); });
    layout->addWidget(m_save);
    layout->addWidget(m_copy);
    layout->addStretch();
    return row;
}

// Copies the whole state into the widgets and may run at any time and any number of times. A new
// piece of state that the page shows has to be read here, or it will not follow changes.
void AiSecretaryScreen::render()
{
    const AiSecretaryScreenState &s = *m_state;
    // Stays set until the last line. A return in between would leave it set, and the user's typing
    // would no longer reach the state.
    m_rendering = true;
    const DiscoveryColors colors = DiscoveryColors::of(this);

    m_newText->setEnabled(s.newTextEnabled());
    m_history->setEnabled(s.historyEnabled());

    const bool speech = s.source() == AiSecretarySource::Speech;
    m_speechChip->setChecked(speech);
    m_mediaChip->setChecked(!speech);
    for (QPushButton *chip : {m_speechChip, m_mediaChip}) {
        chip->setEnabled(s.sourceChipsEnabled());
        QColor tint = colors.accent();
        tint.setAlphaF(0.15);
        // The chosen chip is filled with the accent at 15 %; the other is only outlined.
        const QString fill = chip->isChecked() ? tint.name(QColor::HexArgb) : u"transparent"_s;
        chip->setStyleSheet(u"QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 14px; "
                            u"padding: 6px 12px; }"_s.arg(
                                fill, colors.text().name(QColor::HexArgb), colors.panelBorder().name(QColor::HexArgb)));
    }

    m_sourceIcon->setColor(s.recording() ? kRecordingRed : colors.accent());
    const char16_t icon = !speech ? kVideoFileGlyph : s.recording() ? MaterialIcons::mic : MaterialIcons::graphicEq;
    // The icon widget is exchanged only when the glyph differs; otherwise each render, also those
    // during a recording, would build a new one.
    if (m_sourceIcon->icon() != icon) {
        auto *replacement = new MaterialIcon(icon, 48, m_sourceIcon->color());
        // replaceWidget() hands back the old layout item, which the caller owns and must delete.
        // The old widget itself stays a child of the panel, so it is hidden at once and deleted
        // later.
        delete m_sourceIcon->parentWidget()->layout()->replaceWidget(m_sourceIcon, replacement);
        m_sourceIcon->hide();
        m_sourceIcon->deleteLater();
        m_sourceIcon = replacement;
    }
    m_sourceHeading->setText(speech ? AiSecretaryTexts::speechHeading : AiSecretaryTexts::mediaHeading);
    m_sourceExplanation->setText(speech ? AiSecretaryTexts::speechExplanation : AiSecretaryTexts::mediaExplanation);
    m_recordRow->setVisible(speech);
    auto *record = static_cast<RecordButton *>(m_record);
    // The QWidget itself stays enabled and only this field changes, so that the release of a
    // running hold still arrives.
    record->active = s.recordEnabled();
    record->recording = s.recording();
    record->setToolTip(s.recordTooltip());
    record->update();
    m_cancel->setVisible(s.recording());
    m_cancel->setEnabled(!s.startingRecording());
    m_import->setVisible(!speech);
    m_import->setEnabled(s.importEnabled());

    m_elapsed->setVisible(s.recording());
    m_elapsed->setText(AiSecretaryTexts::recordingFor + AiSecretaryScreenState::formatDuration(s.recordSeconds()));
    m_level->setVisible(s.recording());
    m_level->setValue(int(s.levelBarValue() * 1000));
    m_progress->setVisible(s.processing());
    // With a known progress the bar is measured, 0.5 being 500 of 1000. Without one the range 0 to
    // 0 turns it into a busy bar.
    if (s.progress()) {
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(*s.progress() * 1000));
    } else {
        m_progress->setRange(0, 0);
    }
    // A missing partial text counts as an empty one, and the line is hidden for both.
    const QString partial = s.partialText().value_or(QString());
    m_partial->setVisible(s.processing() && !partial.isEmpty());
    m_partial->setText(partial);
    m_status->setText(s.statusLine());

    m_editorExplanation->setText(
        s.canRunInference() ? AiSecretaryTexts::editorExplanation : AiSecretaryTexts::editorExplanationManual);
    m_loading->setVisible(s.loadingDrafts());
    m_failedRow->setVisible(s.draftsFailed());
    m_title->setEnabled(!s.loadingDrafts());
    m_text->setEnabled(!s.loadingDrafts());
    // Written only when it differs. While the user types, the field already holds the state's
    // title, and setting it again would move the cursor to the end at every key.
    if (m_title->text() != s.title()) {
        m_title->setText(s.title());
        m_title->setCursorPosition(int(s.title().size()));
    }
    // Compared first for the same reason as the title. If the state holds something other than
    // what was typed, its version replaces the field's.
    if (m_text->toPlainText() != s.text()) {
        m_text->setPlainText(s.text());
        // setPlainText() builds new paragraphs without the script's direction and line height, so
        // the format has to be applied again after it.
        applyTextBlockFormat();
        m_text->moveCursor(QTextCursor::End);
    }
    // QString::size() counts UTF-16 units, so a character outside the basic plane, such as many
    // emoji, counts as two.
    m_counter->setText(u"%1/%2"_s.arg(s.text().size()).arg(AiSecretaryScreenState::kMaxTextLength));
    m_rewrite->setEnabled(s.aiEnabled());
    m_summarize->setEnabled(s.aiEnabled());
    m_footnote->setText(s.canRunInference() ? AiSecretaryTexts::footnote : AiSecretaryTexts::footnoteClosed);

    m_save->setEnabled(s.saveEnabled());
    ScriptTexts::setText(m_save, s.saving() ? AiSecretaryTexts::saving : AiSecretaryTexts::save);
    m_save->setIcon(s.saving() ? savingRing(colors.text()) : glyphIcon(MaterialIcons::save, colors.text()));
    // The save glyph is drawn at 20 and the ring at 18; a common icon size gives both the same
    // room.
    m_save->setIconSize({18, 18});
    m_copy->setEnabled(s.copyEnabled());
    m_rendering = false;
}

void AiSecretaryScreen::applyScript(bool zaze)
{
    // m_shownZaze is empty until the first call, so that call goes through even when zaze is
    // false. Later calls with the same script end here.
    if (m_shownZaze == zaze)
        return;
    m_shownZaze = zaze;
    const Qt::LayoutDirection direction = zaze ? Qt::RightToLeft : layoutDirection();
    m_title->setLayoutDirection(direction);
    m_text->setLayoutDirection(direction);
    // Absolute: under right to left a plain right alignment is mirrored to the left.
    m_title->setAlignment(zaze ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeading);
    // Both fonts start from the page's font each time, so switching back from Zaze also drops its
    // family.
    QFont titleFont = font();
    QFont textFont = font();
    if (zaze) {
        titleFont.setFamily(AppFonts::zaze);
        textFont.setFamily(AppFonts::zaze);
    }
    m_title->setFont(titleFont);
    m_text->setFont(textFont);
    // The Zaze script's line heights: 1.45 of the size for the title, 1.55 for the text.
    const QFontMetrics titleMetrics(titleFont);
    // The height missing from the wanted line is added as margins. With a pixel size of 20 the
    // line should be 29 high; if the font is 24 high, 5 are missing, split into 2 above and 3
    // below. A font that is already taller gives 0, not a negative margin.
    const int titleExtra = zaze
        ? std::max(0, qRound(QFontInfo(titleFont).pixelSize() * kZazeTitleLineHeight) - titleMetrics.height())
        : 0;
    m_title->setTextMargins(0, titleExtra / 2, 0, titleExtra - titleExtra / 2);
    // Must follow setFont() and the change of m_shownZaze, because it reads both.
    applyTextBlockFormat();
    QTextOption option = m_text->document()->defaultTextOption();
    option.setTextDirection(direction);
    option.setAlignment(zaze ? Qt::AlignRight : Qt::AlignLeading);
    m_text->document()->setDefaultTextOption(option);
    // The placeholder is a plain string of the field, so it is converted here for the script
    // shown.
    m_text->setPlaceholderText(ZazeTextTransformer::transformText(AiSecretaryTexts::textHint, zaze));
    ScriptTexts::refresh(this);
}

void AiSecretaryScreen::applyTextBlockFormat()
{
    // A rich text field takes its paragraphs' direction and alignment from their format, not from the document's
    // text option: the Zaze script runs right to left at the right edge (a leading alignment, mirrored).
    const bool zaze = m_shownZaze.value_or(false);
    QTextBlockFormat format;
    format.setLayoutDirection(zaze ? Qt::RightToLeft : Qt::LayoutDirectionAuto);
    format.setAlignment(Qt::AlignLeading);
    // The fixed height is in pixels: a size of 20 gives 31. The other branch has to write its
    // height too, because merging leaves unset properties alone and the fixed height of the Zaze
    // script would remain.
    if (zaze)
        format.setLineHeight(
            QFontInfo(m_text->font()).pixelSize() * kZazeTextLineHeight, QTextBlockFormat::FixedHeight);
    else
        format.setLineHeight(100, QTextBlockFormat::SingleHeight);
    // The old value is kept and put back, since this runs both inside render(), where the flag is
    // already set, and outside it. Simply clearing it would end render()'s guard too early.
    const bool rendering = std::exchange(m_rendering, true); // a format is no edit
    // A separate cursor selects the document, so the user's own cursor and selection stay as they
    // are.
    QTextCursor all(m_text->document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(format); // typing goes on in its paragraph's format
    m_rendering = rendering;
}

void AiSecretaryScreen::attachSettings()
{
    DisplaySettings *settings = DisplaySettings::find(this);
    // Runs at each show and move, so it stops when nothing is new. The second condition lets the
    // first call through even without settings, when both pointers are null; the script still has
    // to be applied once.
    if (settings == m_settings && m_shownZaze)
        return;
    // Drops the connection to the former settings, so that they no longer change the page. Before
    // the first connection this does nothing.
    QObject::disconnect(m_settingsConnection);
    m_settings = settings;
    if (settings) {
        // The same three steps as at the end of this method: fields first, then the state, and
        // render() last to draw the result of both.
        m_settingsConnection = connect(settings, &DisplaySettings::changed, this, [this] {
            applyScript(zazeMode());
            m_state->syncToZaze(zazeMode());
            render();
        });
    }
    // Texts built before the page had a place under the settings find them now: moving an ancestor tells them
    // nothing.
    for (ZazeText *text : findChildren<ZazeText *>()) {
        // sendEvent() delivers at once and does not take ownership, so the event can live on the
        // stack.
        QEvent moved(QEvent::ParentChange);
        QCoreApplication::sendEvent(text, &moved);
    }
    applyScript(zazeMode());
    m_state->syncToZaze(zazeMode());
    render();
}

bool AiSecretaryScreen::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A parent change is reported only to the widget that moves, not to those inside it. The show
    // event catches the case where an ancestor was placed under the settings. The base class runs
    // first, so the page has finished its own handling by then.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        attachSettings();
    return handled;
}

bool AiSecretaryScreen::zazeMode() const
{
    // Searched afresh on each call, so the answer fits the page's present place even before
    // attachSettings() has run. Without settings the answer is false.
    const DisplaySettings *settings = DisplaySettings::find(this);
    return settings && settings->useZaze();
}

void AiSecretaryScreen::notify(const QString &message)
{
    // The message on show is dismissed first, so that the new one takes its place.
    if (SnackBarHost *host = SnackBarHost::of(this))
        host->dismissCurrent();
    showInfoSnackBar(this, message);
}

QCoro::Task<bool> AiSecretaryScreen::askDiscard()
{
    return m_askDiscard(this);
}

QCoro::Task<std::optional<AiSecretaryDraft>> AiSecretaryScreen::pickDraft(QList<AiSecretaryDraft> drafts)
{
    return m_pickDraft(this, std::move(drafts));
}

void AiSecretaryScreen::leave()
{
    // After the frame that shows the confirmed state.
    QPointer<AiSecretaryScreen> self = this;
    // The page is the context of the queued call, so Qt drops the call if the page is destroyed
    // first. m_leave is read when the call runs, not when it is queued; if none is set, the page
    // stays.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->m_leave)
                self->m_leave();
        },
        Qt::QueuedConnection);
}

// The caller needs its answer at once and cannot wait for a dialog. So this refuses, starts the
// question as a task, and a later confirmation leaves through leave().
bool AiSecretaryScreen::allowsBack()
{
    if (m_state->mayLeave())
        return true;
    GlobalErrorHandler::startGuarded(m_state->onLeaveRefused());
    return false;
}

void AiSecretaryScreen::setDialogs(AskDiscard askDiscard, PickDraft pickDraft)
{
    // Both arguments must hold a function. askDiscard() and pickDraft() call them unchecked, and
    // calling an empty std::function throws.
    m_askDiscard = std::move(askDiscard);
    m_pickDraft = std::move(pickDraft);
}
