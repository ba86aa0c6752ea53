/*
 * Shows the book translation page as a lasting form with three empty layouts in it, whose contents
 * are thrown away and rebuilt. Typing and taps go to the hub; the hub's `changed` signal comes
 * back to `refresh`, which writes differing texts into the inputs, switches the busy states and
 * compares a snapshot of the rest with the last one shown. Only a differing snapshot reaches
 * `rebuildParts`. The `m_syncing` flag, shared by `refresh` and `pushInputs`, keeps texts written
 * by code from being sent back as typing. The form must exist before the first `refresh`, which
 * uses its widgets unchecked.
 */
#include "app/widgets/ai_hub/ai_book_translation_mode.h"

#include "app/controllers/ai_hub/ai_book_texts.h"
#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/theme/material_icons.h"
#include "app/theme/text_style.h"
#include "app/widgets/ai_hub/ai_chat_widgets.h"
#include "app/widgets/ai_hub/ai_hub_icons.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/rich_text/rich_text_layout.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QColor kErrorText {0xFFB84834};
const QColor kFinished {0xFF388E3C};
const QColor kRunning {0xFF2F654B};

TextStyle bookTextStyle(double size, int weight, const QColor &color)
{
    TextStyle style;
    style.fontSize = size;
    style.fontWeight = weight;
    style.color = color;
    return style;
}

// Gives a style sheet colour with the alpha on a scale of 0 to 255. For kFinished and 31 the
// result is "rgba(56, 142, 60, 31)", about 12% opaque.
QString tintOf(const QColor &color, int alpha)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

// Empties a layout that stays in use. It deals with widgets added directly; the widgets of a
// nested layout would stay on the form, so the rebuilt layouts should take widgets only.
void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The tapped widget may be what sent this change: it leaves the tree now and goes later.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt hands the item over to the caller, and deleting it does not delete the widget it
        // held, so the two are disposed of separately.
        delete item;
    }
}

// A text cut after `lines` lines with an ellipsis.
ZazeText *clippedText(const QString &text, const TextStyle &style, int lines)
{
    auto *shown = new ZazeText(text, style);
    shown->setMaxLines(lines);
    shown->setOverflow(RichTextLayout::Overflow::Ellipsis);
    return shown;
}

ZazeText *inputLabel(const QString &text)
{
    return new ZazeText(text, bookTextStyle(14, 700, AiChatColors::darkText));
}

// A full-width rounded panel with the text in small type.
QWidget *metaHint(const QString &text, const QString &name)
{
    auto *box = new QFrame;
    box->setObjectName(name);
    // The name serves as the selector too, so the background and rounding stay on the panel and do
    // not spread to the text inside.
    box->setStyleSheet(u"#%1 { background: rgba(47, 101, 75, 12); border-radius: 12px; }"_s.arg(name));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->addWidget(new ZazeText(text, bookTextStyle(12.5, 400, AiChatColors::mutedText)));
    return box;
}

// Keeps the untransformed hint in the "hint" property, because a multi-line input receives an
// already transformed placeholder here and showEvent needs the source text to make it anew.
void styleInput(QWidget *input, const QString &hint)
{
    input->setStyleSheet(u"background: white; border: 1px solid #CFDAD3; border-radius: 12px; padding: 6px 10px;"_s);
    input->setProperty("hint", hint);
    if (auto *line = qobject_cast<QLineEdit *>(input))
        ScriptTexts::setPlaceholder(line, hint);
    else if (auto *text = qobject_cast<QPlainTextEdit *>(input))
        text->setPlaceholderText(ZazeTextTransformer::transform(input, hint));
}

// A plain text input between two line counts high.
QPlainTextEdit *textInput(const QString &name, const QString &hint, int minLines, int maxLines)
{
    auto *input = new QPlainTextEdit;
    input->setObjectName(name);
    input->setTabChangesFocus(true);
    styleInput(input, hint);
    // The heights follow the font's line spacing at creation plus 20 pixels. With a spacing of 16,
    // an input of 2 to 4 lines may be 52 to 84 pixels high.
    const int line = input->fontMetrics().lineSpacing();
    input->setMinimumHeight(line * minLines + 20);
    input->setMaximumHeight(line * maxLines + 20);
    return input;
}

QPushButton *actionButton(const QString &name, const QString &label, char16_t icon, bool filled)
{
    auto *button = new QPushButton;
    // The label is set through ScriptTexts, as refresh does when it swaps the send button's text,
    // so both take the same path.
    ScriptTexts::setText(button, label);
    button->setObjectName(name);
    button->setIcon(materialIconImage(icon, 18, filled ? Qt::white : AiChatColors::accent));
    button->setCursor(Qt::PointingHandCursor);
    // Bold through the font, so that the button's size counts it.
    QFont font = button->font();
    font.setWeight(QFont::DemiBold);
    button->setFont(font);
    button->setStyleSheet(filled
            ? u"QPushButton { background: #2F654B; color: white; border-radius: 14px; padding: 8px 14px; "
              u"} QPushButton:disabled { background: #8FA99B; }"_s
            : u"QPushButton { background: white; color: #2F654B; border: 1px solid #2F654B; border-radius: 14px; "
              u"padding: 8px 14px; } QPushButton:disabled { color: #8FA99B; "
              u"border-color: #8FA99B; }"_s);
    return button;
}

// Compares without regard to case, so "In_Progress" gives the running text. The named states are
// tried before isCompleted, and a status that matches nothing is shown in its original spelling.
QString describeStatus(const AiBookTranslationJob &job)
{
    const QString status = job.status.toLower();
    if (status == u"queued"_s)
        return AiBookTexts::statusQueued;
    if (status == u"pending"_s)
        return AiBookTexts::statusPending;
    if (status == u"running"_s || status == u"processing"_s || status == u"in_progress"_s)
        return AiBookTexts::statusRunning;
    if (job.isCompleted())
        return AiBookTexts::statusDone;
    return job.status;
}

// Joins whichever of the two parts exist, so the separator appears only between both. With neither
// an id nor a time the result is empty, and jobTile then leaves the line out.
QString jobMeta(const AiBookTranslationJob &job)
{
    QStringList parts;
    if (const QString id = job.id.value_or(QString()).trimmed(); !id.isEmpty())
        parts.append(AiBookTexts::jobPrefix + id);
    // The update time wins over the creation time. It is turned into local time and cut to hours
    // and minutes, such as 14:05, without the date.
    if (const std::optional<QDateTime> time = job.updatedAt ? job.updatedAt : job.createdAt)
        parts.append(AiBookTexts::updatedPrefix + time->toLocalTime().toString(u"HH:mm"_s));
    return parts.join(u" • "_s);
}

// A tile that reports a left click.
class TappableFrame : public QFrame {
public:
    explicit TappableFrame(std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget where the press began, so the position check drops a
        // press that was dragged off the tile. The callback comes last because it may make the hub
        // change and this tile be taken out of the page; deleteLater keeps the object alive until
        // the event is done.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// The box is returned without a parent, so the caller has to put it in a layout. The object name
// is also the style selector and, with "-text" added, the name of the message inside.
QWidget *buildAiHubErrorBanner(const QString &message, const QString &objectName)
{
    auto *box = new QFrame;
    box->setObjectName(objectName);
    box->setStyleSheet(u"#%1 { background: #FDEDEA; border: 1px solid #F2C4BA; border-radius: 12px; }"_s.arg(objectName));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(new MaterialIcon(MaterialIcons::errorOutline, 18, kErrorText), 0, Qt::AlignTop);
    auto *text = new ZazeText(message, bookTextStyle(13, 500, kErrorText));
    text->setObjectName(objectName + u"-text"_s);
    row->addWidget(text, 1);
    return box;
}

// The hub is held through a QPointer and may go first, but the picture loader is a plain pointer
// and must outlive this widget, since covers are made on later rebuilds as well.
AiBookTranslationMode::AiBookTranslationMode(
    AiHubController &controller, PictureSourceLoader *pictures, QWidget *parent)
    : QWidget(parent)
    , m_hub(&controller)
    , m_pictures(pictures)
{
    setObjectName(u"ai-book-translation-mode"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    // The signed-out banner and the form share the column for the widget's whole life; refresh
    // shows one and hides the other, so what was typed is not lost with the form's visibility.
    m_closed = buildAiHubErrorBanner(AiBookTexts::signedOut, u"ai-book-closed"_s);
    m_column->addWidget(m_closed);
    buildForm();
    connect(&controller, &AiHubController::changed, this, &AiBookTranslationMode::refresh);
    // Nothing has been shown yet, so m_shown is empty and differs from any snapshot: this first
    // call fills the changing parts without waiting for a signal.
    refresh();
}

// Runs once, from the constructor. It makes the inputs and buttons that last and leaves m_top,
// m_topics and m_bottom empty at their places between them for rebuildParts to fill.
void AiBookTranslationMode::buildForm()
{
    m_form = new QWidget;
    m_form->setObjectName(u"ai-book-form"_s);
    auto *column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The click handlers copy this guarded pointer, so a tap after the hub is gone finds null and
    // does nothing.
    QPointer<AiHubController> hub = m_hub;

    column->addWidget(inputLabel(AiBookTexts::searchLabel));
    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setObjectName(u"ai-book-search"_s);
    styleInput(m_search, AiBookTexts::searchHint);
    searchRow->addWidget(m_search, 1);
    m_searchBusy = new BusyRing(AiChatColors::accent);
    m_searchBusy->setFixedSize(18, 18);
    searchRow->addWidget(m_searchBusy);
    m_searchButton = actionButton(u"ai-book-search-button"_s, AiBookTexts::searchButton,
        MaterialIcons::search, true);
    searchRow->addWidget(m_searchButton);
    column->addLayout(searchRow);
    // Enter in the field and the button share this handler. It passes no text, because pushInputs
    // has already handed the typed words to the hub on each change.
    const auto search = [hub] {
        if (hub)
            GlobalErrorHandler::startGuarded(hub->searchBooks());
    };
    connect(m_search, &QLineEdit::returnPressed, this, search);
    connect(m_searchButton, &QPushButton::clicked, this, search);

    m_top = new QVBoxLayout;
    m_top->setSpacing(10);
    column->addLayout(m_top);

    column->addWidget(inputLabel(AiBookTexts::topicLabel));
    m_topics = new QVBoxLayout;
    column->addLayout(m_topics);

    column->addWidget(inputLabel(AiBookTexts::manualLabel));
    m_request = textInput(u"ai-book-request"_s, AiBookTexts::manualHint, 2, 4);
    column->addWidget(m_request);

    column->addWidget(inputLabel(AiBookTexts::instructionsLabel));
    m_instructions = textInput(u"ai-book-prompt"_s, AiBookTexts::instructionsHint, 3, 6);
    column->addWidget(m_instructions);
    m_counter = new ZazeText(QString(), bookTextStyle(11.5, 400, AiChatColors::mutedText));
    m_counter->setObjectName(u"ai-book-prompt-counter"_s);
    column->addWidget(m_counter, 0, Qt::AlignRight);

    // The actions wrap on a narrow sheet; a button's busy ring stands beside it.
    auto *actionsHolder = new QWidget;
    auto *actions = new FlowLayout(8, actionsHolder);
    actions->setContentsMargins(0, 0, 0, 0);
    // Ring and button become one widget, so the flow layout moves them to the next row together.
    // The clear button has no ring and passes null, yet goes through the same wrapper and so gets
    // the same margins.
    const auto withRing = [](BusyRing *ring, QPushButton *button) {
        auto *pair = new QWidget;
        auto *row = new QHBoxLayout(pair);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        if (ring) {
            ring->setFixedSize(18, 18);
            row->addWidget(ring);
        }
        row->addWidget(button);
        return pair;
    };
    m_sendBusy = new BusyRing(AiChatColors::accent);
    m_send = actionButton(u"ai-book-send"_s, AiBookTexts::send, MaterialIcons::playArrow, true);
    actions->addWidget(withRing(m_sendBusy, m_send));
    m_refreshBusy = new BusyRing(AiChatColors::accent);
    m_refresh = actionButton(u"ai-book-refresh"_s, AiBookTexts::refreshList, MaterialIcons::refresh, false);
    actions->addWidget(withRing(m_refreshBusy, m_refresh));
    auto *clear = actionButton(u"ai-book-clear"_s, AiBookTexts::clear, MaterialIcons::close, false);
    actions->addWidget(withRing(nullptr, clear));
    column->addWidget(actionsHolder);
    connect(m_send, &QPushButton::clicked, this, [hub] {
        if (hub)
            GlobalErrorHandler::startGuarded(hub->startBookTranslation());
    });
    connect(m_refresh, &QPushButton::clicked, this, [hub] {
        if (hub)
            GlobalErrorHandler::startGuarded(hub->refreshBookJobs(false));
    });
    connect(clear, &QPushButton::clicked, this, [hub] {
        if (hub)
            hub->clearBookForm();
    });

    m_bottom = new QVBoxLayout;
    m_bottom->setSpacing(12);
    column->addLayout(m_bottom);
    m_column->addWidget(m_form);

    // Connected at the end, when the three inputs exist: a change in any one of them makes
    // pushInputs read them all.
    connect(m_search, &QLineEdit::textChanged, this, &AiBookTranslationMode::pushInputs);
    connect(m_request, &QPlainTextEdit::textChanged, this, &AiBookTranslationMode::pushInputs);
    connect(m_instructions, &QPlainTextEdit::textChanged, this, &AiBookTranslationMode::pushInputs);
}

void AiBookTranslationMode::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Made before the sheet had a place under the settings: the texts take the script shown there.
    ScriptTexts::refresh(this);
    // The placeholder now in place was already transformed, so each one is made again from the raw
    // hint and not from what is shown.
    for (QPlainTextEdit *input : {m_request, m_instructions})
        input->setPlaceholderText(ZazeTextTransformer::transform(this, input->property("hint").toString()));
}

// Sends the three texts together after each edit. If the hub answers with `changed` at once,
// refresh finds the inputs equal to the state and leaves them alone, which ends the round trip.
void AiBookTranslationMode::pushInputs()
{
    // While refresh is writing, the inputs are a mix of new and old: once the search text is
    // replaced, the request may still hold the old one. Sending at that moment would put the old
    // request back into the state.
    if (m_syncing || !m_hub)
        return;
    const AiHubState &state = m_hub->state();
    QString instructions = m_instructions->toPlainText();
    // The input takes at most the limit's characters, as a length-limited field does.
    if (state.capability && state.capability->limits.textMaxCharacters
        && instructions.size() > *state.capability->limits.textMaxCharacters) {
        // With a limit of 500, pasting up to 520 characters keeps the first 500. The count is
        // QString's, in UTF-16 units, so an emoji outside the basic plane takes two. Without a
        // capability or a limit the text passes uncut.
        instructions = instructions.left(int(*state.capability->limits.textMaxCharacters));
        // setPlainText emits textChanged, which calls this method again; the flag makes that inner
        // call return, and the shortened text is sent once, below.
        m_syncing = true;
        m_instructions->setPlainText(instructions);
        // setPlainText puts the cursor at the start, so it is moved to the end, where typing would
        // go on.
        m_instructions->moveCursor(QTextCursor::End);
        m_syncing = false;
    }
    m_hub->setBookInputs(m_search->text(), m_request->toPlainText(), instructions);
}

void AiBookTranslationMode::refresh()
{
    if (!m_hub)
        return;
    const AiHubState &state = m_hub->state();
    const bool open = m_hub->canManageBookTranslations();
    m_closed->setVisible(!open);
    m_form->setVisible(open);

    // Each text is written only when it differs, because setting an equal one would still reset
    // the cursor and the undo history under the user's hands. The flag covers all three writes and
    // must be cleared before returning, or later typing would not reach the hub.
    m_syncing = true;
    if (m_search->text() != state.bookSearchInput)
        m_search->setText(state.bookSearchInput);
    if (m_request->toPlainText() != state.bookRequestInput)
        m_request->setPlainText(state.bookRequestInput);
    if (m_instructions->toPlainText() != state.bookInstructionsInput)
        m_instructions->setPlainText(state.bookInstructionsInput);
    m_syncing = false;

    const std::optional<qint64> limit
        = state.capability ? state.capability->limits.textMaxCharacters : std::optional<qint64>();
    m_counter->setVisible(limit.has_value());
    // Counts the instructions held in the state, for example "120/500". Without a limit the
    // counter is hidden and keeps its former text.
    if (limit)
        m_counter->setText(u"%1/%2"_s.arg(state.bookInstructionsInput.size()).arg(*limit));

    // The busy flags are applied directly and stay out of the snapshot, so starting or ending a
    // request does not by itself rebuild the lists.
    m_searchButton->setEnabled(!state.searchingBooks);
    m_searchBusy->setVisible(state.searchingBooks);
    m_send->setEnabled(!state.startingBookTranslation);
    ScriptTexts::setText(m_send, state.startingBookTranslation ? AiBookTexts::sending : AiBookTexts::send);
    m_sendBusy->setVisible(state.startingBookTranslation);
    m_refresh->setEnabled(!state.loadingBookJobs);
    m_refreshBusy->setVisible(state.loadingBookJobs);

    // The values are matched to the members of Shown by position, so this order has to follow the
    // struct. Something new that rebuildParts shows must be added to both, or a change in it alone
    // would not cause a rebuild.
    const Shown shown {open, state.selectedBookResult, state.bookSearchError, state.bookSearchResults,
        state.bookTopics, state.selectedBookTopic, state.bookJobsError, state.bookJobs, limit};
    if (m_shown == shown)
        return;
    m_shown = shown;
    rebuildParts(shown);
}

// Replaces the contents of all three layouts whenever any part of the snapshot changed. Nothing
// kept only in these widgets survives, so whatever must last belongs in the hub's state.
void AiBookTranslationMode::rebuildParts(const Shown &shown)
{
    clearLayout(m_top);
    clearLayout(m_topics);
    clearLayout(m_bottom);
    QPointer<AiHubController> hub = m_hub;

    if (shown.chosen)
        m_top->addWidget(chosenCard(*shown.chosen));
    if (shown.searchError)
        m_top->addWidget(buildAiHubErrorBanner(*shown.searchError, u"ai-book-search-error"_s));
    if (!shown.results.isEmpty()) {
        m_top->addWidget(inputLabel(AiBookTexts::resultsLabel));
        // At most six results are shown: of nine, the first six, and of four, all four.
        for (const AiBookSearchResult &result : shown.results.mid(0, 6)) {
            // A result counts as the chosen one only if both id and title agree, the same pair
            // that resultTile makes its name from.
            const bool chosen = shown.chosen && shown.chosen->id == result.id && shown.chosen->title == result.title;
            m_top->addWidget(resultTile(result, chosen));
        }
    }

    if (shown.topics.isEmpty()) {
        m_topics->addWidget(metaHint(AiBookTexts::noTopics, u"ai-book-no-topics"_s));
    } else {
        auto *chips = new QWidget;
        chips->setObjectName(u"ai-book-topics"_s);
        auto *flow = new FlowLayout(8, chips);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const AiBookTranslationTopic &topic : shown.topics) {
            const bool selected = shown.topic && shown.topic->id == topic.id;
            // The handler holds its own copy of the topic, because the snapshot passed in is a
            // local of refresh and is gone by the time of a tap.
            auto *chip = new AiChatActionChip(
                topic.label, MaterialIcons::labelOutline,
                [hub, topic] {
                    if (hub)
                        hub->chooseBookTopic(topic);
                },
                selected);
            chip->setObjectName(u"ai-book-topic-"_s + topic.id);
            flow->addWidget(chip);
        }
        m_topics->addWidget(chips);
    }

    if (shown.jobsError)
        m_bottom->addWidget(buildAiHubErrorBanner(*shown.jobsError, u"ai-book-jobs-error"_s));
    // Splits the jobs in their given order. Running is tested first, so a job goes into one list
    // at most, and one that is neither running nor completed appears in neither.
    QList<AiBookTranslationJob> running, finished;
    for (const AiBookTranslationJob &job : shown.jobs) {
        if (job.isRunning())
            running.append(job);
        else if (job.isCompleted())
            finished.append(job);
    }
    m_bottom->addWidget(jobsSection(AiBookTexts::runningTitle,
        running.isEmpty() ? AiBookTexts::runningSubtitleIdle : AiBookTexts::runningSubtitleActive,
        AiBookTexts::runningEmpty, running, u"ai-book-running"_s));
    m_bottom->addWidget(jobsSection(AiBookTexts::finishedTitle, AiBookTexts::finishedSubtitle,
        AiBookTexts::finishedEmpty, finished, u"ai-book-finished"_s));
}

// The section is made for an empty list too: title and subtitle stay and a hint takes the place of
// the tiles, named after the section with "-empty" added.
QWidget *AiBookTranslationMode::jobsSection(const QString &title, const QString &subtitle, const QString &empty,
    const QList<AiBookTranslationJob> &jobs, const QString &name)
{
    auto *section = new QWidget;
    section->setObjectName(name);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new ZazeText(title, bookTextStyle(15, 800, AiChatColors::darkText)));
    column->addWidget(new ZazeText(subtitle, bookTextStyle(12, 400, AiChatColors::mutedText)));
    if (jobs.isEmpty())
        column->addWidget(metaHint(empty, name + u"-empty"_s));
    for (const AiBookTranslationJob &job : jobs)
        column->addWidget(jobTile(job));
    return section;
}

QWidget *AiBookTranslationMode::jobTile(const AiBookTranslationJob &job)
{
    auto *tile = new QFrame;
    // Hashing the job's key gives a name ending in digits, which suits the "#" selector below
    // whatever characters the key holds. Jobs without a key share one name.
    const QString name = u"ai-book-job-"_s + QString::number(qHash(AiHubController::bookJobKey(job).value_or(QString())));
    tile->setObjectName(name);
    tile->setStyleSheet(u"#%1 { background: white; border: 1px solid #DCE5DF; border-radius: 14px; }"_s.arg(name));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    // The translated title comes first, then the source title, then the fixed text for an unknown
    // one. Trimming makes a blank title count as missing: "  " with the source title "Emma" shows
    // "Emma".
    QString title = job.translatedTitle.value_or(QString()).trimmed();
    if (title.isEmpty())
        title = job.sourceTitle.value_or(QString()).trimmed();
    titles->addWidget(new ZazeText(title.isEmpty() ? AiBookTexts::unknownTitle : title,
        bookTextStyle(14, 700, AiChatColors::darkText)));
    if (const QString author = job.sourceAuthor.value_or(QString()).trimmed(); !author.isEmpty())
        titles->addWidget(new ZazeText(author, bookTextStyle(12.5, 400, AiChatColors::mutedText)));
    head->addLayout(titles, 1);
    const QColor colour = job.isCompleted() ? kFinished : kRunning;
    auto *pill = new QFrame;
    pill->setObjectName(u"ai-book-job-status"_s);
    pill->setStyleSheet(u"#ai-book-job-status { background: %1; border-radius: 10px; }"_s.arg(tintOf(colour, 31)));
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(10, 3, 10, 3);
    pillRow->addWidget(new ZazeText(describeStatus(job), bookTextStyle(12, 700, colour)));
    head->addWidget(pill, 0, Qt::AlignTop);
    column->addLayout(head);
    if (const QString topic = job.topic.value_or(QString()).trimmed(); !topic.isEmpty())
        column->addWidget(new ZazeText(AiBookTexts::topicPrefix + topic, bookTextStyle(12.5, 500, AiChatColors::darkText)));
    if (const QString message = job.message.value_or(QString()).trimmed(); !message.isEmpty())
        column->addWidget(new ZazeText(message, bookTextStyle(12.5, 400, AiChatColors::mutedText)));
    if (job.progress) {
        auto *bar = new QProgressBar;
        // The progress is taken as a fraction from 0 to 1 and shown in thousandths, cut down to a
        // whole number: 0.4567 becomes 456. QProgressBar ignores a value outside its range. A job
        // without progress gets no bar.
        bar->setRange(0, 1000);
        bar->setValue(int(*job.progress * 1000));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        column->addWidget(bar);
    }
    if (const QString meta = jobMeta(job); !meta.isEmpty())
        column->addWidget(new ZazeText(meta, bookTextStyle(11.5, 400, AiChatColors::mutedText)));
    return tile;
}

// Returns either the drawn stub or a network image that has the same stub as its placeholder. Both
// have the fixed size asked for, so the text beside the cover does not shift when the picture
// arrives.
QWidget *AiBookTranslationMode::cover(const std::optional<QString> &url, QSize size)
{
    const auto stub = [size] {
        auto *box = new QFrame;
        box->setFixedSize(size);
        box->setStyleSheet(u"background: rgba(47, 101, 75, 25); border-radius: 8px;"_s);
        auto *centre = new QVBoxLayout(box);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(new MaterialIcon(MaterialIcons::menuBook, 22, AiChatColors::accent), 0, Qt::AlignCenter);
        return box;
    };
    // No loader, no address and a blank address all end in the stub, so the loader is dereferenced
    // only when there is something to load.
    if (!m_pictures || !url || url->trimmed().isEmpty())
        return stub();
    auto *image = new ResilientNetworkImage(*m_pictures);
    image->setFixedSize(size);
    image->setCornerRadius(8);
    image->setPlaceholder(stub());
    image->setSources({*url});
    return image;
}

QWidget *AiBookTranslationMode::chosenCard(const AiBookSearchResult &book)
{
    auto *card = new QFrame;
    card->setObjectName(u"ai-book-chosen"_s);
    card->setStyleSheet(u"#ai-book-chosen { background: rgba(47, 101, 75, 18); border: 1px solid rgba(47, 101, 75, 90); "
                        u"border-radius: 14px; }"_s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(10, 10, 6, 10);
    row->setSpacing(10);
    row->addWidget(cover(book.coverUrl, {48, 64}));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new ZazeText(AiBookTexts::chosenCaption, bookTextStyle(11.5, 600, AiChatColors::mutedText)));
    auto *title = clippedText(book.title, bookTextStyle(14, 700, AiChatColors::darkText), 2);
    title->setObjectName(u"ai-book-chosen-title"_s);
    texts->addWidget(title);
    if (const QString author = book.author.value_or(QString()).trimmed(); !author.isEmpty())
        texts->addWidget(new ZazeText(author, bookTextStyle(12.5, 400, AiChatColors::mutedText)));
    row->addLayout(texts, 1);
    auto *close = new QToolButton;
    close->setObjectName(u"ai-book-chosen-clear"_s);
    close->setAutoRaise(true);
    close->setIcon(materialIconImage(MaterialIcons::close, 18, AiChatColors::darkText));
    QPointer<AiHubController> hub = m_hub;
    // An empty optional withdraws the choice. The hub's answer may remove this card, with the
    // button still inside its own click; clearLayout defers the deletion for that reason.
    connect(close, &QToolButton::clicked, this, [hub] {
        if (hub)
            hub->chooseBookResult(std::nullopt);
    });
    row->addWidget(close, 0, Qt::AlignTop);
    return card;
}

QWidget *AiBookTranslationMode::resultTile(const AiBookSearchResult &result, bool chosen)
{
    QPointer<AiHubController> hub = m_hub;
    auto *tile = new TappableFrame([hub, result] {
        if (hub)
            hub->chooseBookResult(result);
    });
    // The line break keeps id and title apart before hashing; without it "ab" with "c" and "a"
    // with "bc" would give the same name.
    const QString name = u"ai-book-result-"_s + QString::number(qHash(result.id + u'\n' + result.title));
    tile->setObjectName(name);
    tile->setProperty("chosen", chosen);
    tile->setStyleSheet(chosen ? u"#%1 { background: rgba(47, 101, 75, 18); border: 1.5px solid #2F654B; "
                                 u"border-radius: 14px; }"_s.arg(name)
                               : u"#%1 { background: white; border: 1px solid #DCE5DF; border-radius: 14px; }"_s.arg(name));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    row->addWidget(cover(result.coverUrl, {44, 60}));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(clippedText(result.title, bookTextStyle(13.5, 700, AiChatColors::darkText), 2));
    if (const QString author = result.author.value_or(QString()).trimmed(); !author.isEmpty())
        texts->addWidget(clippedText(author, bookTextStyle(12, 400, AiChatColors::mutedText), 1));
    if (const QString about = result.description.value_or(QString()).trimmed(); !about.isEmpty())
        texts->addWidget(clippedText(about, bookTextStyle(12, 400, AiChatColors::mutedText), 2));
    row->addLayout(texts, 1);
    row->addWidget(new MaterialIcon(chosen ? AiHubIcons::radioChecked : AiHubIcons::radioUnchecked, 20,
        chosen ? AiChatColors::accent : AiChatColors::mutedText));
    // The tile reports the tap itself, so the mouse must pass through what lies on it. This has to
    // follow the filling of the rows, since findChildren sees only the widgets already placed in
    // the tile.
    for (QWidget *inner : tile->findChildren<QWidget *>())
        inner->setAttribute(Qt::WA_TransparentForMouseEvents);
    return tile;
}
