/*
 * Builds the comments tab once, in the constructor, and afterwards only changes what the widgets
 * show. Each model handed to setModel is turned into age texts, then showList matches those
 * against the cards on screen, and last the page, the bottom bar and the send button are set. The
 * typed text takes its own path: an edit runs keepWithinLimit, which cuts it and then refreshes
 * the counter, and no model touches it. Results leave through the two signals; the tab neither
 * sends nor likes by itself, but waits for the next model.
 */
#include "app/widgets/courses/lesson_comments_tab.h"

#include "app/controllers/courses/lesson_access_rules.h"
#include "app/controllers/courses/lesson_player_texts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/courses/course_icons.h"
#include "app/widgets/courses/lesson_page_parts.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/retire_widget.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace LessonCommentsParts {

// The style sheets below write the same grey as #7A8494, so a change of tone has to be made in
// both forms.
constexpr QRgb kCommentsGrey = 0xFF7A8494;

// Returns a bar without a parent; the constructor's layout adopts it. The name doubles as the
// style selector, so the top border stays on the bar and is not passed on to the labels and
// buttons inside it.
QWidget *bottomBar(const QString &name)
{
    auto *bar = new QWidget;
    bar->setObjectName(name);
    // Lets a plain QWidget paint the background and border that its style sheet gives it.
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(u"#%1 { background: palette(base); border-top: 1px solid "
                       u"rgba(122, 132, 148, 0.25); }"_s.arg(name));
    return bar;
}

} // namespace LessonCommentsParts

using namespace LessonCommentsParts;

// Members are initialised in the order the header declares them, and two depend on it:
// m_listLayout is built on m_list, and m_sendRing is a child of m_send. Moving those declarations
// would pass an uninitialised pointer.
LessonCommentsTab::LessonCommentsTab(QWidget *parent)
    : QWidget(parent)
    , m_body(new QStackedWidget)
    , m_empty(new QWidget)
    , m_scroll(new QScrollArea)
    , m_list(new QWidget)
    , m_listLayout(new QVBoxLayout(m_list))
    , m_input(bottomBar(u"lesson-comment-input"_s))
    , m_field(new QPlainTextEdit)
    , m_count(new QLabel)
    , m_send(new QPushButton)
    , m_sendRing(new BusyRing(Qt::white, 2, m_send))
    , m_loginPrompt(bottomBar(u"lesson-comment-login"_s))
{
    setObjectName(u"lesson-comments"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *loading = new QWidget;
    loading->setObjectName(u"lesson-comments-loading"_s);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *ring = new BusyRing(QColor(0xFF1C9B63), 3, loading);
    ring->setFixedSize(32, 32);
    loadingLayout->addWidget(ring, 0, Qt::AlignCenter);
    // Has to be the first page added: setModel finds the loading page as widget(0), not through a
    // member.
    m_body->addWidget(loading);

    m_empty->setObjectName(u"lesson-comments-empty"_s);
    auto *emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->addStretch();
    emptyLayout->addWidget(
        new MaterialIcon(MaterialIcons::chatBubbleOutline, 56, QColor(kCommentsGrey), m_empty), 0, Qt::AlignHCenter);
    QLabel *none = ScriptTexts::label(m_empty, LessonPlayerTexts::noComments, 1.05, true);
    none->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(none);
    QLabel *first = ScriptTexts::label(m_empty, LessonPlayerTexts::firstComment, 0.9);
    first->setAlignment(Qt::AlignCenter);
    first->setStyleSheet(u"color: #7A8494;"_s);
    emptyLayout->addWidget(first);
    emptyLayout->addStretch();
    m_body->addWidget(m_empty);

    m_scroll->setObjectName(u"lesson-comments-list"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    m_list->setObjectName(u"lesson-comments-cards"_s);
    m_listLayout->setContentsMargins(14, 14, 14, 14);
    m_listLayout->setSpacing(10);
    // This stretch stays behind the cards, since showList inserts card i at index i; with three
    // cards it sits at index 3 and keeps a short list at the top.
    m_listLayout->addStretch();
    // Set once: a new widget in the scroll area would take the reader back to the top.
    m_scroll->setWidget(m_list);
    m_body->addWidget(m_scroll);
    layout->addWidget(m_body, 1);

    auto *inputLayout = new QHBoxLayout(m_input);
    inputLayout->setContentsMargins(12, 8, 12, 8);
    inputLayout->setSpacing(8);
    auto *fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(2);
    m_field->setObjectName(u"lesson-comment-field"_s);
    m_field->setFixedHeight(64);
    m_field->setStyleSheet(
        u"QPlainTextEdit { background: rgba(122, 132, 148, 0.12); border: none; border-radius: 20px; padding: 6px 10px; }"_s);
    // Typing, pasting and clearText all arrive here, so the limit and the counter need no other
    // hook.
    connect(m_field, &QPlainTextEdit::textChanged, this, &LessonCommentsTab::keepWithinLimit);
    fieldColumn->addWidget(m_field);
    m_count->setObjectName(u"lesson-comment-count"_s);
    m_count->setTextFormat(Qt::PlainText);
    m_count->setAlignment(Qt::AlignRight);
    m_count->setStyleSheet(u"color: #7A8494; font-size: 11px;"_s);
    fieldColumn->addWidget(m_count);
    inputLayout->addLayout(fieldColumn, 1);
    m_send->setObjectName(u"lesson-comment-send"_s);
    m_send->setFixedSize(44, 44);
    m_send->setIcon(AuthIcons::glyphIcon(MaterialIcons::send, Qt::white, 20));
    m_send->setStyleSheet(u"QPushButton { background: #1C9B63; border: none; border-radius: 22px; } "
                          u"QPushButton:disabled { background: #7FC8A6; }"_s);
    // The button has a layout of its own so that the ring can sit centred where the icon is
    // otherwise drawn.
    auto *sendLayout = new QHBoxLayout(m_send);
    sendLayout->setContentsMargins(0, 0, 0, 0);
    m_sendRing->setObjectName(u"lesson-comment-sending"_s);
    m_sendRing->setFixedSize(18, 18);
    m_sendRing->hide();
    sendLayout->addWidget(m_sendRing, 0, Qt::AlignCenter);
    // The text goes out as typed and stays in the field; it is emptied by clearText, which is left
    // to the owner of the tab.
    connect(m_send, &QPushButton::clicked, this, [this] { emit sendRequested(m_field->toPlainText()); });
    inputLayout->addWidget(m_send, 0, Qt::AlignTop);
    layout->addWidget(m_input);

    auto *promptLayout = new QHBoxLayout(m_loginPrompt);
    promptLayout->setContentsMargins(16, 14, 16, 14);
    promptLayout->setSpacing(8);
    promptLayout->addWidget(new MaterialIcon(CourseIcons::lock, 20, QColor(kCommentsGrey), m_loginPrompt));
    QLabel *signIn = ScriptTexts::label(m_loginPrompt, LessonPlayerTexts::signInFirst);
    signIn->setObjectName(u"lesson-comment-login-text"_s);
    signIn->setStyleSheet(u"color: #7A8494;"_s);
    promptLayout->addWidget(signIn, 1);
    layout->addWidget(m_loginPrompt);

    // An untouched field has sent no textChanged yet, so the counter is filled by hand. The
    // default model then gives the tab a complete first state: the empty page with the sign-in
    // note below.
    showCount();
    setModel(m_model);
    showScript();
}

void LessonCommentsTab::setModel(const LessonCommentsModel &model)
{
    QStringList timeTexts;
    timeTexts.reserve(model.comments.size());
    // The age is counted to model.now, so an unchanged comment can still get a new text, and with
    // it a new card, as time passes.
    for (const ContentComment &comment : model.comments)
        timeTexts << lessonAccess::formatCommentTime(comment.createdAt, model.now);
    // Must be worked out before m_model is overwritten, or the new value would be compared with
    // itself. The first call counts as a change, so the button is set up even when nothing is
    // being sent.
    const bool sendingChanged = !m_modelShown || model.isSubmitting != m_model.isSubmitting;
    m_model = model;
    m_modelShown = true;
    showList(timeTexts);
    // Loading wins over the list: with isLoading set, the ring shows even if comments are already
    // there, while showList has still brought the cards up to date behind it.
    QWidget *page = model.isLoading ? m_body->widget(0) : model.comments.isEmpty() ? m_empty : m_scroll;
    if (m_body->currentWidget() != page)
        m_body->setCurrentWidget(page);
    m_input->setVisible(model.signedIn);
    m_loginPrompt->setVisible(!model.signedIn);
    if (!sendingChanged)
        return;
    m_send->setEnabled(!model.isSubmitting);
    m_sendRing->setVisible(model.isSubmitting);
    // The icon is taken away while the ring turns, as both are drawn in the middle of the button.
    m_send->setIcon(model.isSubmitting ? QIcon() : AuthIcons::glyphIcon(MaterialIcons::send, Qt::white, 20));
}

// Brings the cards in line with m_model in three steps: take over or make a card for each comment,
// retire the cards left over, then put the layout in order. timeTexts must run parallel to the
// comments, one text per index.
void LessonCommentsTab::showList(const QStringList &timeTexts)
{
    const QList<ContentComment> &comments = m_model.comments;
    bool same = comments.size() == m_shown.size();
    for (qsizetype i = 0; same && i < comments.size(); ++i)
        same = m_shown[i].comment == comments[i] && m_shown[i].timeText == timeTexts[i];
    if (same)
        return;
    // Cards whose comment and time text are as shown stay; the others are made again.
    QList<ShownComment> previous = std::exchange(m_shown, {});
    for (qsizetype i = 0; i < comments.size(); ++i) {
        const ContentComment &comment = comments[i];
        // Taking a card sets its pointer in the old list to null, and the search skips null cards.
        // Two equal comments therefore get two different cards: the first takes one, the second
        // finds the next or has one made.
        const auto kept = std::find_if(previous.begin(), previous.end(), [&](const ShownComment &shown) {
            return shown.card && shown.comment == comment && shown.timeText == timeTexts[i];
        });
        ShownComment entry {comment, timeTexts[i], nullptr};
        if (kept != previous.end()) {
            entry.card = std::exchange(kept->card, nullptr);
        } else {
            // The lambda holds its own copy of the comment, since the model may be replaced long
            // before the heart is pressed.
            entry.card
                = LessonPageParts::commentCard(comment, timeTexts[i], [this, comment] { emit likeRequested(comment); });
            ScriptTexts::refresh(entry.card);
        }
        m_shown << entry;
    }
    // Gone later: a like tapped on one of them may be what changed the list.
    for (const ShownComment &gone : previous) {
        if (gone.card)
            retireWidget(gone.card);
    }
    // Moves just the cards that are out of place. With A, B in the layout and B, A wanted, index 0
    // holds A, so B is taken out and inserted there; at index 1 A already fits and is left alone.
    // For a new card removeWidget finds nothing to remove.
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        QWidget *card = m_shown[i].card;
        QLayoutItem *at = m_listLayout->itemAt(int(i));
        if (at && at->widget() == card)
            continue;
        m_listLayout->removeWidget(card);
        m_listLayout->insertWidget(int(i), card);
    }
}

void LessonCommentsTab::showScript()
{
    // The hint is handed to the field as an already transformed string, so it has to be made again
    // on each change of script.
    m_field->setPlaceholderText(ZazeTextTransformer::transform(this, LessonPlayerTexts::commentHint));
    ScriptTexts::refresh(this);
}

// Runs after each edit and counts in UTF-16 units, so an emoji stored as a surrogate pair uses up
// two. The cut is made at the end of the text, even when the extra letter was typed in the middle.
void LessonCommentsTab::keepWithinLimit()
{
    const QString text = m_field->toPlainText();
    if (text.size() > lessonAccess::kCommentLimit) {
        // A paste past the limit keeps its beginning; a letter split in two is not kept by half.
        qsizetype keep = lessonAccess::kCommentLimit;
        // A high surrogate in the last kept place has its other half just past the cut. With a
        // limit of 10, a pair at indexes 9 and 10 is dropped whole and 9 units remain.
        if (text.at(keep - 1).isHighSurrogate())
            --keep;
        // setPlainText would emit textChanged and call this method again from within itself. The
        // signals come back at the end of the block, and showCount below makes up for the one held
        // back.
        const QSignalBlocker quiet(m_field);
        m_field->setPlainText(text.left(keep));
        // setPlainText leaves the cursor at the start, where further typing would land before the
        // kept text.
        m_field->moveCursor(QTextCursor::End);
    }
    showCount();
}

void LessonCommentsTab::showCount()
{
    m_count->setText(lessonAccess::commentCount(m_field->toPlainText().size()));
}

QString LessonCommentsTab::text() const
{
    return m_field->toPlainText();
}

void LessonCommentsTab::clearText()
{
    // Clearing emits textChanged, so the counter goes back through keepWithinLimit without a call
    // here.
    m_field->clear();
    m_field->clearFocus();
}
