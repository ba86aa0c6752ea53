/*
 * Shows the hub's chat as a column of turns with the newest at the bottom, and keeps it in step
 * with the controller. Each change runs rebuild(), which reuses the widgets of turns that look the
 * same and builds the others. Older turns are built in pages as the view nears them. The scroll
 * position is kept in m_offset, the distance from the bottom, and m_adjusting tells the code's own
 * moves from other ones. A player given through setVoiceNotes() reaches only the bubbles built
 * after it, so it should be set early.
 */
#include "app/widgets/ai_hub/ai_hub_timeline.h"

#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/platform/desktop/reduce_motion.h"
#include "app/platform/players/qt_audio_player.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/theme/app_fonts.h"
#include "app/theme/display_settings.h"
#include "app/theme/material_icons.h"
#include "app/theme/text_style.h"
#include "app/widgets/ai_hub/ai_chat_widgets.h"
#include "app/widgets/ai_hub/ai_hub_icons.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/ai_chat_bubble.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pull_to_refresh.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/secretary/ai_voice_note_bubble.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

TextStyle textStyleOf(double size, int weight, const QColor &colour)
{
    TextStyle made;
    made.fontSize = size;
    made.fontWeight = weight;
    made.color = colour;
    return made;
}

// Sets one widget at each edge with the free space between them. Either may be null, and the other
// still keeps its side.
QWidget *row(QWidget *left, QWidget *right)
{
    auto *holder = new QWidget;
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    if (left)
        line->addWidget(left);
    line->addStretch(1);
    if (right)
        line->addWidget(right);
    return holder;
}

} // namespace

// The picture loader may be null; image turns then show the load failure text in place of the
// picture.
AiHubTimeline::AiHubTimeline(AiHubController &controller, PictureSourceLoader *pictures, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_pictures(pictures)
{
    setObjectName(u"ai-chat-timeline"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"ai-chat-timeline-scroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent down to the turns, so the backdrop's pattern shows through.
    m_scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    auto *content = new QWidget;
    content->setObjectName(u"ai-chat-timeline-content"_s);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(10);
    // A short chat sits at the bottom, where the list starts.
    m_column->addStretch(1);
    // Holds what is put above the welcome block. It is shown and hidden as a whole in rebuild().
    m_top = new QWidget;
    m_leading = new QVBoxLayout(m_top);
    m_leading->setContentsMargins(0, 0, 0, 0);
    m_leading->setSpacing(12);
    m_column->addWidget(m_top);
    m_welcome = buildWelcome();
    m_column->addWidget(m_welcome);
    m_scroll->setWidget(content);

    QPointer<AiHubController> hub = &m_controller;
    // The pull is at the bottom edge because the newest turns are there.
    m_pull = new PullToRefresh(
        m_scroll,
        [hub]() -> QCoro::Task<> {
            if (hub)
                co_await hub->refreshHubData();
        },
        PullToRefresh::Edge::Bottom);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pull);

    // The position is kept as the distance from the newest turn: older turns built above do not move the view.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // When turns above raise the maximum from 1000 to 1600 with an offset of 200, the value goes
    // from 800 to 1400 and the same turn stays in view. An offset larger than the maximum leads to
    // the top.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        // setValue() fires valueChanged, whose handler would otherwise store the cut-off distance:
        // an offset of 200 under a passing maximum of 150 would be lost for good.
        m_adjusting = true;
        bar->setValue(maximum - std::min(m_offset, maximum));
        m_adjusting = false;
        buildOlderWhenNeeded();
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (m_adjusting)
            return;
        // Reached by the user's scrolling and by the animation of scrollToLatest(), so both leave
        // the right distance behind.
        m_offset = bar->maximum() - value;
        buildOlderWhenNeeded();
    });
    connect(&m_controller, &AiHubController::changed, this, &AiHubTimeline::rebuild);
    // Comes last, since it needs the column, the top block and the welcome block.
    rebuild();
}

// The share function is looked up at each click, so it also serves bubbles that already exist. The
// player factory is copied when a bubble is built.
void AiHubTimeline::setVoiceNotes(VoiceNotes voiceNotes)
{
    m_voice = std::move(voiceNotes);
}

// While the timeline is hidden no older pages are added, so this is also where the first filling
// of the view starts.
void AiHubTimeline::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Turns built before the timeline had its place are built again in the script shown there.
    rebuild();
    buildOlderWhenNeeded();
}

int AiHubTimeline::scrollOffset() const
{
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    return bar->maximum() - bar->value();
}

// Waits one turn of the event loop, so that a turn added just before can be laid out and counted
// in the scroll range.
void AiHubTimeline::scrollToLatest()
{
    QPointer<AiHubTimeline> self = this;
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        QScrollBar *bar = self->m_scroll->verticalScrollBar();
        if (ReduceMotion::isEnabled() || !self->isVisible()) {
            // Set by hand, as a bar already at its maximum sends no valueChanged. With 0 stored,
            // the view also stays at the bottom when the range grows later.
            self->m_offset = 0;
            bar->setValue(bar->maximum());
            return;
        }
        auto *moving = new QPropertyAnimation(bar, "value", self);
        moving->setDuration(240);
        moving->setEasingCurve(QEasingCurve::OutCubic);
        moving->setEndValue(bar->maximum());
        // The end value is fixed when the animation starts. If the chat grows within those 240 ms,
        // this last step makes up the difference.
        QPointer<QScrollBar> target = bar;
        connect(moving, &QPropertyAnimation::finished, self, [target] {
            if (target)
                target->setValue(target->maximum());
        });
        moving->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// The pixels of built content over the top edge of the view: content 2000 high, a viewport of 600
// and an offset of 300 leave 1100. A short chat gives a negative number, which counts as too
// little above.
int AiHubTimeline::heightAboveView() const
{
    // From the layout rather than the scroll bar, whose range follows a turn later.
    QLayout *layout = m_scroll->widget()->layout();
    const int width = m_scroll->viewport()->width();
    // Wrapped text changes its height with the width, so the plain size hint would be wrong for
    // most chats.
    const int content
        = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    return content - m_scroll->viewport()->height() - m_offset;
}

// Adds a page when no more than one viewport height is left above the view and there are turns not
// yet built. The work is queued because the calls come from the scroll bar's signals, and a
// rebuild changes the very layout that sent them.
void AiHubTimeline::buildOlderWhenNeeded()
{
    if (m_growQueued || !isVisible() || builtTurnCount() >= m_lastTurnCount
        || heightAboveView() > m_scroll->viewport()->height())
        return;
    m_growQueued = true;
    QPointer<AiHubTimeline> self = this;
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            // Cleared before the rebuild, so that the range change it causes can queue the next
            // page. Pages follow one another until there is enough above the view or the oldest
            // turn is built.
            self->m_growQueued = false;
            // Tested again, since a change of the hub or a scroll may have come in between.
            if (self->builtTurnCount() >= self->m_lastTurnCount
                || self->heightAboveView() > self->m_scroll->viewport()->height())
                return;
            // rebuild() reads this count and works out the first turn from it.
            self->m_wanted = self->builtTurnCount() + kPageSize;
            self->rebuild();
        },
        Qt::QueuedConnection);
}

// One character from the Unicode Arabic blocks, presentation forms included, is enough, so a mixed
// text counts as Arabic script as well. An empty text does not.
bool AiHubTimeline::isArabicScript(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) || (u >= 0x08A0 && u <= 0x08FF)
            || (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF))
            return true;
    }
    return false;
}

// The context widget decides the script, so that the copy matches what is shown under it. With
// transform off the text stays as it is, which links and script conversions rely on.
QString AiHubTimeline::formatTextForCopy(const QWidget *context, const QString &text, bool transform)
{
    if (!transform || text.isEmpty())
        return text;
    return ZazeTextTransformer::transform(context, text);
}

void AiHubTimeline::copyText(const QString &text, bool transform, const QString &message)
{
    QGuiApplication::clipboard()->setText(formatTextForCopy(this, text, transform));
    showInfoSnackBar(this, message);
}

// Compares all that buildHolder() and the functions under it draw from. A new input to a turn's
// look has to be added here too, or kept widgets will go on showing the old state. The widget
// itself is the result and is left out.
bool AiHubTimeline::Shown::sameLook(const Shown &other) const
{
    return turn == other.turn && day == other.day && dayShown == other.dayShown && pending == other.pending
        && saving == other.saving && voiceIdle == other.voiceIdle && zaze == other.zaze;
}

// Works out which turns to show, matches them by id with the widgets at hand, and puts the column
// together again in order. Turns keep their widgets where possible, so a text selection or a
// playing note lasts through a change elsewhere.
void AiHubTimeline::rebuild()
{
    const AiHubState &state = m_controller.state();
    const QList<AiChatTurn> turns = m_controller.chatTurns();
    const int n = int(turns.size());
    m_lastTurnCount = n;
    // With 100 turns and 40 wanted, where a page is no larger than 40, the first one built is
    // number 60 counted from 0.
    int first = std::max(0, n - std::max(m_wanted, kPageSize));
    // A turn built once stays built while it lasts: turns that arrive add to those already built.
    if (!m_shown.isEmpty()) {
        // Looks only at turns before first, so it can add to the range but not shorten it. If 3
        // turns arrive in the example, first would be 63, but the oldest built turn is still at 60
        // and first goes back to 60. If that turn was deleted, the count alone decides.
        const QString &oldest = m_shown.first().turn.id;
        for (int k = 0; k < first; ++k) {
            if (turns[k].id == oldest) {
                first = k;
                break;
            }
        }
    }
    // Follows the real number, 43 in that example, so the next page is added to what is there.
    m_wanted = n - first;
    const bool voiceIdle = m_controller.voiceIsIdle();
    // Answers are put in the script of the settings the timeline sits under.
    const DisplaySettings *settings = DisplaySettings::find(this);
    const bool zaze = settings ? settings->useZaze() : state.useZazeScript;

    // Taking a widget out of the layout neither hides nor deletes it: it stays a child of the
    // content until it is put back or removed below.
    QHash<QString, Shown> before;
    for (const Shown &shown : std::as_const(m_shown)) {
        m_column->removeWidget(shown.widget);
        before.insert(shown.turn.id, shown);
    }
    QList<Shown> next;
    QList<QWidget *> built;
    // The day of the last turn left out. With it, a turn gets the same answer about its day label
    // whether or not older turns are built above it, and need not be rebuilt when they are.
    QString previousDay = first > 0 ? m_controller.chatDate(turns[first - 1].createdAt) : QString();
    for (int k = first; k < n; ++k) {
        Shown wanted;
        wanted.turn = turns[k];
        wanted.day = m_controller.chatDate(turns[k].createdAt);
        wanted.dayShown = k == 0 || wanted.day != previousDay;
        previousDay = wanted.day;
        wanted.pending = state.pendingTurn && state.pendingTurn->id == wanted.turn.id;
        // Set for each image turn while an image is being saved, so that all their save buttons
        // are drawn anew.
        wanted.saving = wanted.turn.job && wanted.turn.job->isImage() && state.savingImage;
        // Other turns keep false here, so the voice input starting or stopping rebuilds only the
        // voice turns, whose button depends on it.
        wanted.voiceIdle = wanted.turn.kind == u"voice"_s && voiceIdle;
        wanted.zaze = zaze;
        const auto kept = before.find(wanted.turn.id);
        // Voice notes do not go through sameLook(): a new bubble would get a new player and cut
        // off playback. Only a changed day label calls for a new holder.
        if (kept != before.end() && wanted.turn.voiceNote && kept->turn.voiceNote && kept->day == wanted.day
            && kept->dayShown == wanted.dayShown) {
            // The same note's bubble goes on, whatever changed in it.
            wanted.widget = kept->widget;
            // What is taken over leaves the hash. The rest are turns that are gone or whose old
            // widget is being replaced.
            before.erase(kept);
        } else if (kept != before.end() && kept->sameLook(wanted)) {
            wanted.widget = kept->widget;
            before.erase(kept);
        } else {
            wanted.widget = buildHolder(wanted);
            built << wanted.widget;
        }
        // Run for kept and new bubbles alike, as building one does not set its selection or
        // whether its actions are enabled.
        if (wanted.turn.voiceNote)
            updateVoiceNote(wanted.widget, wanted.turn);
        next << wanted;
    }
    for (const Shown &gone : std::as_const(before)) {
        // Hidden at once so it does not show beside its replacement, and deleted later because one
        // of its buttons may have caused this change.
        gone.widget->hide();
        gone.widget->deleteLater();
    }
    // Adding all of them in order after the top and welcome blocks also places older turns above
    // the ones kept.
    for (const Shown &shown : std::as_const(next))
        m_column->addWidget(shown.widget);
    m_shown = next;
    // Button texts in the script of the settings they now sit under.
    for (QWidget *holder : std::as_const(built))
        ScriptTexts::refresh(holder);
    // The welcome block, and what stands above it, top the list once its oldest turn is built.
    m_top->setVisible(first == 0);
    m_welcome->setVisible(first == 0);
}

// One holder per turn, with the day label inside it, so that label and turn are kept or replaced
// together.
QWidget *AiHubTimeline::buildHolder(const Shown &shown)
{
    auto *holder = new QWidget;
    holder->setObjectName(u"ai-chat-turn-"_s + shown.turn.id);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (shown.dayShown) {
        auto *label = new AiChatDateLabel(shown.day);
        label->setObjectName(u"ai-chat-day"_s);
        label->setProperty("day", shown.day);
        column->addWidget(label);
    }
    if (shown.turn.voiceNote)
        column->addWidget(buildVoiceNote(shown.turn), 0, Qt::AlignRight);
    else
        column->addWidget(buildTurn(shown.turn));
    return holder;
}

// Needs a turn with a voice note, since the note is read without a test. The callbacks keep the id
// and not the turn, so they act on the note as it is at the time of the click.
QWidget *AiHubTimeline::buildVoiceNote(const AiChatTurn &turn)
{
    AudioPlayerFactory player = m_voice.makePlayer;
    // Without a factory from setVoiceNotes() the Qt player is used.
    if (!player)
        player = QtAudioPlayer::factory(m_controller.clock());
    auto *bubble = new AiVoiceNoteBubble(*turn.voiceNote, m_controller.clock(), std::move(player));
    // updateVoiceNote() finds the bubble by this name.
    bubble->setObjectName(turn.id);
    const QString id = turn.id;
    QPointer<AiHubController> hub = &m_controller;
    bubble->onDelete = [hub, id] {
        if (!hub)
            return;
        if (AiVoiceInputController *voice = hub->voice())
            GlobalErrorHandler::startGuarded(voice->removeNote(id));
    };
    QPointer<AiHubTimeline> self = this;
    bubble->onShare = [self, id](QRect anchor) {
        if (self && self->m_voice.share)
            self->m_voice.share({id}, anchor);
    };
    bubble->onToggleSelection = [hub, id] {
        if (hub)
            hub->toggleVoiceSelection(id);
    };
    return bubble;
}

// Brings an existing bubble up to date in place. The note is set only if it differs; the selection
// and the enabled state are set each time.
void AiHubTimeline::updateVoiceNote(QWidget *holder, const AiChatTurn &turn)
{
    auto *bubble = holder->findChild<AiVoiceNoteBubble *>(turn.id);
    if (!bubble)
        return;
    const AiHubState &state = m_controller.state();
    if (bubble->note() != *turn.voiceNote)
        bubble->setNote(*turn.voiceNote);
    bubble->setSelectionMode(state.voiceSelectionMode);
    bubble->setSelected(state.selectedVoiceNoteIds.contains(turn.id));
    // A playing note stops while the voice input works.
    bubble->setActionsEnabled(m_controller.voiceIsIdle());
}

// Called once, by the constructor. Later on only its visibility changes, so its chips last as long
// as the timeline.
QWidget *AiHubTimeline::buildWelcome()
{
    auto *welcome = new QWidget;
    welcome->setObjectName(u"ai-chat-welcome"_s);
    auto *column = new QVBoxLayout(welcome);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new AiChatDateLabel(AiHubTexts::welcomeLabel));
    auto *byline = new QHBoxLayout;
    byline->addWidget(new AiChatAvatar(24));
    byline->addWidget(new ZazeText(AiHubTexts::welcomeByline, textStyleOf(12, 400, AiChatColors::mutedText)), 1);
    column->addLayout(byline);
    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(new ZazeText(AiHubTexts::welcomeTitle, textStyleOf(20, 800, AiChatColors::darkText)));
    inner->addWidget(new ZazeText(AiHubTexts::welcomeText, textStyleOf(14, 400, AiChatColors::darkText)));
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(8, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    QPointer<AiHubController> hub = &m_controller;
    const QList<std::tuple<QString, char16_t, QString>> choices {
        {AiHubTexts::welcomeArticle, MaterialIcons::editNote, u"article"_s},
        {AiHubTexts::welcomeTranslate, AiHubIcons::translate, u"translate"_s},
        {AiHubTexts::welcomeImage, AiHubIcons::palette, u"image"_s}};
    for (const auto &[label, icon, key] : choices) {
        const QString mode = key;
        auto *chip = new AiChatActionChip(
            label, icon,
            [hub, mode] {
                if (hub)
                    hub->chooseChatMode(mode);
            },
            false);
        chip->setObjectName(u"ai-chat-welcome-"_s + key);
        flow->addWidget(chip);
    }
    inner->addWidget(chips);
    column->addWidget(new AiChatBubble(content, false));
    return welcome;
}

// Makes the label for prompts and answers. The transform is applied here once, so a label takes on
// another script only by being built again, which the zaze field of Shown brings about.
QWidget *AiHubTimeline::selectableText(const QString &text, bool transform)
{
    const QString shown = transform ? ZazeTextTransformer::transform(this, text) : text;
    auto *label = new QLabel(shown);
    label->setObjectName(u"ai-chat-output"_s);
    label->setWordWrap(true);
    // Markup in a message is shown as typed and not read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The bubbles stay light in the dark look.
    label->setStyleSheet(u"color: #23382E;"_s);
    // Tests the text after the transform: an answer turned into Arabic script needs the direction
    // and font although its source did not.
    if (isArabicScript(shown)) {
        label->setLayoutDirection(Qt::RightToLeft);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont font = label->font();
        font.setFamilies({AppFonts::zaze});
        label->setFont(font);
    }
    return label;
}

// Draws up to two bubbles: the user's prompt, if there is one, and the answer with its title,
// actions and time. Whatever it reads from the controller's state must also be covered by Shown,
// or the turn is not redrawn when that changes.
QWidget *AiHubTimeline::buildTurn(const AiChatTurn &turn)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const bool pending = m_controller.state().pendingTurn && m_controller.state().pendingTurn->id == turn.id;
    const std::optional<AiAssistantTextJob> &job = turn.job;
    // The job's result goes before the stored reply. With neither, the answer stays empty and the
    // body shows a status instead.
    const std::optional<QString> answer = job && job->resultText ? job->resultText : turn.reply;

    if (turn.prompt) {
        auto *content = new QWidget;
        auto *inner = new QVBoxLayout(content);
        inner->setContentsMargins(0, 0, 0, 0);
        if (!turn.images.isEmpty()) {
            auto *thumbs = new QWidget;
            auto *flow = new FlowLayout(4, thumbs);
            flow->setContentsMargins(0, 0, 0, 0);
            for (const QByteArray &bytes : turn.images) {
                auto *thumb = new QLabel;
                thumb->setFixedSize(56, 56);
                QPixmap picture;
                picture.loadFromData(bytes);
                // Scales the picture to fill the square and cuts off the rest: 400 by 200 becomes
                // 112 by 56, of which the left 56 pixels are kept. Bytes that cannot be read as a
                // picture leave an empty square.
                if (!picture.isNull())
                    thumb->setPixmap(picture.scaled(56, 56, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                         .copy(0, 0, 56, 56));
                flow->addWidget(thumb);
            }
            inner->addWidget(thumbs);
        }
        // The prompt is left in the script in which it was written.
        inner->addWidget(selectableText(*turn.prompt, false));
        auto *footer = new QWidget;
        auto *footerRow = new QHBoxLayout(footer);
        footerRow->setContentsMargins(0, 0, 0, 0);
        footerRow->addStretch(1);
        auto *time
            = new ZazeText(AiHubController::chatTime(turn.createdAt), textStyleOf(11, 400, AiChatColors::mutedText));
        time->setPreferredDirection(Qt::LeftToRight);
        footerRow->addWidget(time);
        footerRow->addWidget(
            new MaterialIcon(pending ? MaterialIcons::schedule : MaterialIcons::check, 13, AiChatColors::mutedText));
        column->addWidget(new AiChatBubble(content, true, footer));
    }

    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(6);
    const QString title = job      ? AiHubController::assistantJobShortLabel(*job)
        : turn.kind == u"voice"_s  ? AiHubTexts::turnTitleVoice
        : turn.kind == u"script"_s ? AiHubTexts::turnTitleScript
                                   : AiHubTexts::headerTitle;
    auto *head = new QHBoxLayout;
    head->addWidget(new MaterialIcon(MaterialIcons::autoAwesome, 16, AiChatColors::accent));
    head->addWidget(new ZazeText(title, textStyleOf(13, 700, AiChatColors::accent)), 1);
    QPointer<AiHubController> hub = &m_controller;
    if (job) {
        auto *menuButton = new QToolButton;
        menuButton->setObjectName(u"ai-chat-turn-menu"_s);
        menuButton->setToolTip(AiHubTexts::turnActions);
        menuButton->setIcon(materialIconImage(MaterialIcons::moreVert, 18, AiChatColors::mutedText));
        menuButton->setAutoRaise(true);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(menuButton);
        // The menu outlives the turn passed in, so its actions work on a copy of the job.
        const AiAssistantTextJob chosen = *job;
        QAction *refresh = menu->addAction(ZazeTextTransformer::transform(this, AiHubTexts::turnRefresh));
        refresh->setObjectName(u"refresh"_s);
        connect(refresh, &QAction::triggered, this, [hub, chosen] {
            if (!hub)
                return;
            hub->selectAssistantJob(chosen);
            GlobalErrorHandler::startGuarded(hub->refreshTranslationJobs(false));
        });
        // The delete action is left out altogether while the server works on the job. The
        // comparison ignores case.
        if (job->status.toLower() != u"processing"_s) {
            QAction *remove = menu->addAction(ZazeTextTransformer::transform(this, AiHubTexts::turnDelete));
            remove->setObjectName(u"delete"_s);
            connect(remove, &QAction::triggered, this, [hub, chosen] {
                if (hub)
                    GlobalErrorHandler::startGuarded(hub->deleteAssistantJob(chosen));
            });
        }
        menuButton->setMenu(menu);
        head->addWidget(menuButton);
    }
    inner->addLayout(head);
    if (turn.kind == u"voice"_s && answer) {
        auto *use = new QPushButton;
        ScriptTexts::setText(use, AiHubTexts::useInInput);
        use->setObjectName(u"voice-use-"_s + turn.id);
        use->setIcon(materialIconImage(MaterialIcons::editNote, 16, AiChatColors::accent));
        use->setFlat(true);
        // Fixed when built; the voiceIdle field of Shown gets the turn rebuilt when this changes.
        use->setEnabled(m_controller.voiceIsIdle());
        const QString text = *answer;
        connect(use, &QPushButton::clicked, this, [hub, text] {
            if (hub)
                hub->appendVoiceToDraft(text);
        });
        inner->addWidget(use, 0, Qt::AlignRight);
    }
    inner->addWidget(buildAssistantBody(turn, answer));

    auto *footer = new QWidget;
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    auto *time
        = new ZazeText(AiHubController::chatTime(job && job->completedAtUtc ? job->completedAtUtc : turn.createdAt),
            textStyleOf(11, 400, AiChatColors::mutedText));
    time->setPreferredDirection(Qt::LeftToRight);
    footerRow->addWidget(time);
    footerRow->addStretch(1);
    // Copying is offered for completed jobs and stored replies. Images are left out here, as their
    // body has its own button for the link.
    if ((job ? job->isCompleted() : false) || turn.reply) {
        if (!job || !job->isImage()) {
            auto *copy = new QToolButton;
            copy->setObjectName(u"ai-chat-copy-"_s + turn.id);
            copy->setToolTip(AiHubTexts::copy);
            copy->setIcon(materialIconImage(MaterialIcons::contentCopy, 16, AiChatColors::mutedText));
            copy->setAutoRaise(true);
            // A completed job may have come without a text; the button is then shown but cannot be
            // used.
            copy->setEnabled(answer.has_value());
            const QString text = answer.value_or(QString());
            // The result of a script conversion is copied as it stands, just as it is shown. A
            // second conversion could undo the one the user asked for.
            const bool transform = turn.kind != u"script"_s;
            QPointer<AiHubTimeline> self = this;
            connect(copy, &QToolButton::clicked, this, [self, text, transform] {
                if (self)
                    self->copyText(text, transform, AiHubTexts::textCopied);
            });
            footerRow->addWidget(copy);
        }
    }
    column->addWidget(new AiChatBubble(content, false, footer));
    return holder;
}

// Picks the first state that fits, and the order matters: progress, failure, image, text, and last
// a plain status line. A pending turn may have no job yet, so the job is read in that branch only
// when the turn is not pending.
QWidget *AiHubTimeline::buildAssistantBody(const AiChatTurn &turn, const std::optional<QString> &answer)
{
    const bool pending = m_controller.state().pendingTurn && m_controller.state().pendingTurn->id == turn.id;
    const std::optional<AiAssistantTextJob> &job = turn.job;
    if (pending || (job && job->isRunning())) {
        auto *body = new QWidget;
        body->setObjectName(u"ai-chat-progress-body"_s);
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(
            new ZazeText(pending ? AiHubTexts::headerSending : AiHubController::describeAssistantJobStatus(*job),
                textStyleOf(14, 600, AiChatColors::darkText)));
        auto *bar = new QProgressBar;
        bar->setObjectName(u"ai-chat-turn-progress"_s);
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        if (pending) {
            // A range from 0 to 0 makes Qt show a busy bar, as there is no progress to tell before
            // the job exists.
            bar->setRange(0, 0);
        } else {
            bar->setRange(0, 1000);
            bar->setValue(int(AiHubController::assistantJobProgress(*job) * 1000 + 0.5));
        }
        column->addWidget(bar);
        column->addWidget(
            new ZazeText(pending ? AiHubTexts::pendingLine : job->currentStep + u"\n"_s + AiHubTexts::answerHere,
                textStyleOf(12, 400, AiChatColors::mutedText)));
        return body;
    }
    if (job && job->isFailed()) {
        auto *error
            = new ZazeText(job->error.value_or(AiHubTexts::jobFailedText), textStyleOf(13, 500, QColor(0xFF8B1E1E)));
        error->setObjectName(u"ai-chat-error-banner"_s);
        return error;
    }
    // Comes before the text, because an image job may carry its address in resultText, which would
    // otherwise be shown as the answer.
    if (job && job->isImage() && job->isCompleted())
        return buildImage(*job);
    // An empty answer falls through to the status line, so the bubble is not left blank.
    if (answer && !answer->isEmpty())
        return selectableText(*answer, turn.kind != u"script"_s);
    auto *plain = new ZazeText(job ? AiHubController::describeAssistantJobStatus(*job) : AiHubTexts::answerPreparing,
        textStyleOf(14, 400, AiChatColors::darkText));
    plain->setObjectName(u"ai-chat-plain-body"_s);
    return plain;
}

// Needs a completed image job. The save and link buttons are there even if the picture is not
// loaded, as they need only the address.
QWidget *AiHubTimeline::buildImage(const AiAssistantTextJob &job)
{
    // The image address goes first and the result text stands in for it if it is absent or empty.
    // With neither there is nothing to load, save or copy, and a note is returned.
    const QString url = job.imageUrl && !job.imageUrl->isEmpty() ? *job.imageUrl : job.resultText.value_or(QString());
    if (url.isEmpty())
        return new ZazeText(AiHubTexts::imageNoLink, textStyleOf(13, 400, AiChatColors::darkText));
    auto *body = new QWidget;
    body->setObjectName(u"ai-chat-image"_s);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new ZazeText(AiHubTexts::imageTitle, textStyleOf(14, 700, AiChatColors::darkText)));
    // Only https pictures are fetched, without the user's credentials.
    const QUrl address(url);
    if (m_pictures && address.scheme() == u"https"_s) {
        auto *picture = new ResilientNetworkImage(*m_pictures);
        picture->setMinimumHeight(180);
        auto *failed = new ZazeText(AiHubTexts::imageLoadFailed, textStyleOf(13, 400, AiChatColors::mutedText));
        failed->setObjectName(u"ai-chat-image-failed"_s);
        // Set before the sources, so it is in place when loading starts.
        picture->setPlaceholder(failed);
        picture->setSources({url});
        column->addWidget(picture);
    } else {
        column->addWidget(new ZazeText(AiHubTexts::imageLoadFailed, textStyleOf(13, 400, AiChatColors::mutedText)));
    }
    // The state holds one flag for all images, so while one is being saved no other save can be
    // started from here.
    const bool saving = m_controller.state().savingImage;
    auto *save = new QPushButton;
    ScriptTexts::setText(save, saving ? AiHubTexts::saving : AiHubTexts::saveToDownloads);
    save->setObjectName(u"ai-chat-image-save"_s);
    save->setIcon(materialIconImage(AiHubIcons::download, 16, AiChatColors::accent));
    save->setFlat(true);
    save->setEnabled(!saving);
    QPointer<AiHubController> hub = &m_controller;
    connect(save, &QPushButton::clicked, this, [hub, url] {
        if (hub)
            GlobalErrorHandler::startGuarded(hub->saveGeneratedImage(url));
    });
    auto *link = new QPushButton;
    ScriptTexts::setText(link, AiHubTexts::copyLink);
    link->setObjectName(u"ai-chat-image-link"_s);
    link->setIcon(materialIconImage(MaterialIcons::link, 16, AiChatColors::accent));
    link->setFlat(true);
    QPointer<AiHubTimeline> self = this;
    // The link is copied without the script transform, which could change its letters and break
    // it.
    connect(link, &QPushButton::clicked, this, [self, url] {
        if (self)
            self->copyText(url, false, AiHubTexts::linkCopied);
    });
    column->addWidget(row(save, link));
    return body;
}
