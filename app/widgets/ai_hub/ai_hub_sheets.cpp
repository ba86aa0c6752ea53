/*
 * Builds what the hub's sheets show and the frame that holds it. The builder functions read the
 * controller's state and return a fresh widget tree, whose controls call back into the controller.
 * Its changed signal makes the frame ask for a body again, so a sheet is brought up to date by
 * replacement. The frame carries the scroll position and the focus from the old body to the new
 * one. It finds the focused control by object names, so the names given in the builders are needed
 * for that as well.
 */
#include "app/widgets/ai_hub/ai_hub_sheets.h"

#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/theme/material_icons.h"
#include "app/theme/text_style.h"
#include "app/widgets/ai_hub/ai_chat_widgets.h"
#include "app/widgets/ai_hub/ai_hub_icons.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

TextStyle textStyle(double size, int weight, const QColor &color)
{
    TextStyle style;
    style.fontSize = size;
    style.fontWeight = weight;
    style.color = color;
    return style;
}

// One row of the language list: a radio mark and the label; a tap on an unselected row chooses it.
class LanguageRow : public QWidget {
public:
    LanguageRow(const QString &label, bool selected, std::function<void()> choose)
        : m_choose(std::move(choose))
    {
        setCursor(Qt::PointingHandCursor);
        // A plain QWidget subclass does not paint a style sheet background without this attribute,
        // and the tint of the selected row would be missing.
        setAttribute(Qt::WA_StyledBackground);
        if (selected)
            setStyleSheet(u"background: rgba(47, 101, 75, 15);"_s);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(10);
        row->addWidget(new MaterialIcon(selected ? AiHubIcons::radioChecked : AiHubIcons::radioUnchecked, 20,
            selected ? AiChatColors::accent : AiChatColors::mutedText));
        auto *text = new ZazeText(label, textStyle(14, selected ? 700 : 500, AiChatColors::darkText));
        // The label lets the mouse through, so that the row under it gets the release.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(text, 1);
        setAccessibleName(label);
    }

protected:
    // The choice is made on release and only inside the row, so a press dragged off the row
    // chooses nothing.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_choose)
            m_choose();
    }

private:
    std::function<void()> m_choose;
};

// The mark of the selected language is fixed when the rows are built. A choice goes to the
// controller alone, and the mark moves when the sheet is built again.
QWidget *buildLanguagePicker(AiHubController &controller)
{
    auto *box = new QFrame;
    box->setObjectName(u"ai-translation-languages"_s);
    box->setStyleSheet(u"#ai-translation-languages { background: white; border: 1px solid #DCE5DF; "
                       u"border-radius: 14px; }"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    const QList<AiAssistantTranslationLanguage> languages = controller.translationLanguages();
    // The rows hold a guarded pointer, so a tap after the controller is gone does nothing.
    QPointer<AiHubController> hub = &controller;
    for (int index = 0; index < languages.size(); ++index) {
        // A divider goes before each row but the first, so none is left at the top or the bottom
        // edge.
        if (index > 0) {
            auto *divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(u"color: #E6ECE8;"_s);
            column->addWidget(divider);
        }
        const QString code = languages[index].code;
        const bool selected = code == controller.state().targetLanguage;
        auto *row = new LanguageRow(languages[index].label, selected, [hub, code, selected] {
            if (hub && !selected)
                hub->chooseTargetLanguage(code);
        });
        row->setObjectName(u"ai-language-"_s + code);
        row->setProperty("selected", selected);
        column->addWidget(row);
    }
    return box;
}

// The radio buttons need no button group: they end up under the same parent, and Qt makes radio
// buttons with one parent exclusive. If no option equals the effective size, none is checked.
QWidget *buildImageSettings(AiHubController &controller)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new ZazeText(AiHubTexts::smallImagesNote, textStyle(13, 400, AiChatColors::mutedText)));
    const int chosen = controller.effectiveImageDimensionPx();
    QPointer<AiHubController> hub = &controller;
    for (int size : controller.imageDimensionOptions()) {
        // The first line of the label depends on the size: 512 is above 256 and gets sizeSmall,
        // while 256 itself gets sizeSmallest. The second line gives the number of pixels.
        auto *option = new QRadioButton(ZazeTextTransformer::transform(body,
            (size > 256 ? AiHubTexts::sizeSmall : AiHubTexts::sizeSmallest) + u"\n"_s + AiHubTexts::longestSide
                + QString::number(size) + u" px"_s));
        option->setObjectName(u"ai-image-size-"_s + QString::number(size));
        // Checked before the signal is connected. The other way round, building the sheet would
        // itself choose a size and could start another rebuild.
        option->setChecked(size == chosen);
        // A change of choice fires toggled twice, once for the button that goes off and once for
        // the one that goes on. Only the latter reaches the controller.
        QObject::connect(option, &QRadioButton::toggled, option, [hub, size](bool on) {
            if (on && hub)
                hub->chooseImageDimension(size);
        });
        column->addWidget(option);
    }
    return body;
}

QWidget *buildScriptSettings(AiHubController &controller)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    QPointer<AiHubController> hub = &controller;
    const ScriptDirection direction = controller.state().scriptDirection;
    // Captures by reference, which holds because it is called only while this function runs. The
    // inner lambda outlives the function and therefore takes its own copies of the pointer and the
    // value.
    const auto addDirection = [&](ScriptDirection value, const QString &label, const QString &name) {
        auto *option = new QRadioButton(ZazeTextTransformer::transform(body, label));
        option->setObjectName(name);
        option->setChecked(direction == value);
        QObject::connect(option, &QRadioButton::toggled, option, [hub, value](bool on) {
            if (on && hub)
                hub->chooseScriptDirection(value);
        });
        column->addWidget(option);
    };
    addDirection(ScriptDirection::KyrToZaze, AiHubTexts::kyrToZaze, u"ai-script-kyr-to-zaze"_s);
    addDirection(ScriptDirection::ZazeToKyr, AiHubTexts::zazeToKyr, u"ai-script-zaze-to-kyr"_s);
    // The check box belongs to this direction alone. The direction was read above, so the box
    // comes or goes with the next rebuild.
    if (direction == ScriptDirection::KyrToZaze) {
        auto *keep = new QCheckBox(ZazeTextTransformer::transform(body, AiHubTexts::keepRussian));
        keep->setObjectName(u"ai-script-kazakh-only"_s);
        // The box shows scriptKazakhOnly as it is, without inverting it, although its label is
        // keepRussian. Both on and off are passed on, unlike with the radio buttons.
        keep->setChecked(controller.state().scriptKazakhOnly);
        QObject::connect(keep, &QCheckBox::toggled, keep, [hub](bool on) {
            if (hub)
                hub->setScriptKazakhOnly(on);
        });
        column->addWidget(keep);
    }
    auto *paste = new QPushButton(ZazeTextTransformer::transform(body, AiHubTexts::pasteClipboard));
    paste->setObjectName(u"ai-script-paste"_s);
    paste->setIcon(materialIconImage(MaterialIcons::contentPaste, 18, AiChatColors::accent));
    paste->setFlat(true);
    QObject::connect(paste, &QPushButton::clicked, paste, [hub] {
        if (hub)
            hub->pasteScriptInput();
    });
    column->addWidget(paste, 0, Qt::AlignLeft);
    return body;
}

} // namespace

// Takes a function instead of a widget, because the body is made again on each change. The title
// is set here once and does not follow the mode. Closing is left to the owner: the button only
// emits closeRequested.
AiHubSheetFrame::AiHubSheetFrame(
    AiHubController &controller, const QString &title, std::function<QWidget *()> body, QWidget *parent)
    : QWidget(parent)
    , m_makeBody(std::move(body))
{
    setObjectName(u"ai-hub-sheet"_s);
    setMaximumWidth(kMaxWidth);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 4, 16, 16);
    m_column->setSpacing(10);
    auto *header = new QHBoxLayout;
    auto *heading = new ZazeText(title, textStyle(18, 800, AiChatColors::darkText));
    heading->setObjectName(u"ai-hub-sheet-title"_s);
    header->addWidget(heading, 1);
    auto *close = new QToolButton;
    close->setObjectName(u"ai-hub-sheet-close"_s);
    close->setIcon(materialIconImage(MaterialIcons::close, 22, AiChatColors::darkText));
    close->setToolTip(AiHubTexts::close);
    close->setAccessibleName(AiHubTexts::close);
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &AiHubSheetFrame::closeRequested);
    header->addWidget(close);
    m_column->addLayout(header);
    auto *scroll = new QScrollArea;
    // rebuild() looks the scroll area up by this name, so the two must stay the same.
    scroll->setObjectName(u"ai-hub-sheet-scroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Transparent down to the body, so the sheet's own background shows through.
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    m_column->addWidget(scroll, 1);
    // Runs once the scroll area is in place. On this first pass there is no old holder, so there
    // is no focus to keep and nothing to delete.
    rebuild();
    connect(&controller, &AiHubController::changed, this, &AiHubSheetFrame::rebuild);
}

// Swaps the body in a fixed order: wait out a press, make the new body, note the scroll value and
// focus, replace the holder, then restore both.
void AiHubSheetFrame::rebuild()
{
    // A press on the body is let finish first: its button must still be there when it is released.
    if (QApplication::mouseButtons() != Qt::NoButton && m_body && m_body->underMouse()) {
        // Several changes during one press set the flag once and end in one rebuild. The filter
        // sits on the application, since the release may go to a widget other than the body.
        if (!m_rebuildAfterPress) {
            m_rebuildAfterPress = true;
            qApp->installEventFilter(this);
        }
        return;
    }
    auto *scroll = findChild<QScrollArea *>(u"ai-hub-sheet-scroll"_s);
    QWidget *next = m_makeBody ? m_makeBody() : new QWidget;
    // A body that follows the hub itself (its inputs keep focus while the user types) is made once and kept.
    if (next == m_body)
        return;
    // The new body takes the old one's scroll place and focus: the job poll rebuilds it every few seconds.
    const int scrolled = scroll->verticalScrollBar()->value();
    // Read while the old holder is still in place: hiding it takes the focus away from its
    // widgets, and the scroll value would be lost with the swap.
    const QString focused = focusPath(scroll->widget());
    m_body = next;
    // The holder keeps a short body at the top: the stretch under it takes up the rest of the
    // viewport.
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body);
    column->addStretch(1);
    // The old body may be the sender of this change: it goes later.
    if (QWidget *old = scroll->takeWidget()) {
        // takeWidget() gives the ownership back, so without the deletion each rebuild would leave
        // an old holder behind.
        old->hide();
        old->deleteLater();
    }
    scroll->setWidget(holder);
    if (scrolled > 0) {
        // The scroll area sets its range only when it next lays itself out, and setValue() cuts to
        // the present range. So the range is worked out here: a holder 900 high in a viewport of
        // 400 gives 0 to 500, where an old value of 300 stays and 650 becomes 500.
        holder->adjustSize();
        scroll->verticalScrollBar()->setRange(0, std::max(0, holder->height() - scroll->viewport()->height()));
        scroll->verticalScrollBar()->setValue(scrolled);
    }
    // If the path is empty or its control is not in the new body, the focus is left alone.
    if (QWidget *again = widgetAt(holder, focused))
        again->setFocus(Qt::OtherFocusReason);
}

// Sees the application's events while a rebuild waits, and swallows none of them.
bool AiHubSheetFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && m_rebuildAfterPress) {
        // One release can pass here more than once, for the window and then for the widget.
        // Clearing the flag at the first pass queues a single rebuild, and lets that rebuild wait
        // again if another button is still down.
        m_rebuildAfterPress = false;
        qApp->removeEventFilter(this);
        // After the release has reached its button.
        QMetaObject::invokeMethod(this, &AiHubSheetFrame::rebuild, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// Walks up from the focused widget and skips those without a name. The delete button of job 7
// gives "ai-chat-history-body/ai-job-card-7/ai-job-delete". The card's name is needed, as the
// buttons have the same names on each card. A slash is the separator, so names must not contain
// one.
QString AiHubSheetFrame::focusPath(QWidget *holder)
{
    QWidget *focus = QApplication::focusWidget();
    if (!holder || !focus || !holder->isAncestorOf(focus))
        return {};
    QStringList names;
    for (QWidget *at = focus; at && at != holder; at = at->parentWidget()) {
        if (!at->objectName().isEmpty())
            names.prepend(at->objectName());
    }
    return names.join(u'/');
}

// Follows the path down one name at a time. findChild searches the whole subtree, which bridges
// the unnamed widgets that focusPath() left out. One missing name ends the search with null.
QWidget *AiHubSheetFrame::widgetAt(QWidget *holder, const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    QWidget *at = holder;
    for (const QString &name : path.split(u'/')) {
        at = at->findChild<QWidget *>(name);
        if (!at)
            return nullptr;
    }
    return at;
}

// The mode is read on each call, so a rebuild after a change of mode gives the settings of the new
// one. A mode without settings gets an empty widget instead of null, as the frame puts the result
// into a layout.
QWidget *buildAiHubSettings(AiHubController &controller)
{
    const QString mode = controller.state().modeKey();
    if (mode == u"translate"_s)
        return buildLanguagePicker(controller);
    if (mode == u"image"_s)
        return buildImageSettings(controller);
    if (mode == u"script"_s)
        return buildScriptSettings(controller);
    return new QWidget;
}

namespace {

// Green stands for completed, red for failed and the accent for all other states. The icon, status
// line, view button and bar share that colour.
QWidget *statusCard(AiHubController &controller, const AiAssistantTextJob &job)
{
    const QColor colour = job.isCompleted() ? QColor(0xFF388E3C)
        : job.isFailed()                    ? QColor(0xFFD32F2F)
                                            : AiChatColors::accent;
    auto *card = new QFrame;
    card->setObjectName(u"ai-job-card-"_s + job.id);
    // The selector names the card itself, so the border and tint do not spread to the labels and
    // buttons inside. A completed job gives rgba(56, 142, 60, 18) for the background.
    card->setStyleSheet(u"#%1 { background: rgba(%2, %3, %4, 18); border: 1px solid rgba(%2, %3, %4, 90); "
                        u"border-radius: 14px; }"_s.arg(card->objectName())
                            .arg(colour.red())
                            .arg(colour.green())
                            .arg(colour.blue()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 8, 10);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->addWidget(new MaterialIcon(job.isCompleted() ? MaterialIcons::checkCircleOutline
            : job.isFailed()                          ? MaterialIcons::errorOutline
                                                      : AiHubIcons::hourglassEmpty,
        20, colour));
    row->addWidget(new ZazeText(AiHubController::describeAssistantJobStatus(job), textStyle(14, 700, colour)), 1);
    QPointer<AiHubController> hub = &controller;
    auto *view = new QToolButton;
    view->setObjectName(u"ai-job-view"_s);
    view->setIcon(materialIconImage(MaterialIcons::search, 18, colour));
    view->setToolTip(AiHubTexts::viewStatus);
    view->setAutoRaise(true);
    // The lambda copies the job: the list it comes from is gone by the time of a click. The status
    // in that copy is the one from when the card was built.
    QObject::connect(view, &QToolButton::clicked, view, [hub, job] {
        if (!hub)
            return;
        hub->selectAssistantJob(job);
        GlobalErrorHandler::startGuarded(hub->refreshTranslationJobs(false));
    });
    row->addWidget(view);
    // The server's casing varies ("Processing"); the controller compares without it too.
    const bool processing = job.status.compare(u"processing"_s, Qt::CaseInsensitive) == 0;
    auto *remove = new QToolButton;
    remove->setObjectName(u"ai-job-delete"_s);
    remove->setIcon(
        materialIconImage(MaterialIcons::deleteOutline, 18, processing ? QColor(Qt::gray) : QColor(0xFFD95D48)));
    remove->setToolTip(processing ? AiHubTexts::deleteRunning : AiHubTexts::deleteJob);
    // Only "processing" blocks deletion; a job in any other status can be removed. The tooltip
    // gives the reason while the button is off.
    remove->setEnabled(!processing);
    remove->setAutoRaise(true);
    QObject::connect(remove, &QToolButton::clicked, remove, [hub, job] {
        if (hub)
            GlobalErrorHandler::startGuarded(hub->deleteAssistantJob(job));
    });
    row->addWidget(remove);
    column->addLayout(row);
    auto *bar = new QProgressBar;
    bar->setObjectName(u"ai-job-progress"_s);
    bar->setRange(0, 1000);
    // The progress counts as a fraction of 1, and the added 0.5 rounds it: 0.4567 gives 457.2 and
    // is shown as 457 of 1000.
    bar->setValue(int(AiHubController::assistantJobProgress(job) * 1000 + 0.5));
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->setStyleSheet(
        u"QProgressBar { background: rgba(0,0,0,20); border: none; } QProgressBar::chunk { background: %1; }"_s.arg(
            colour.name()));
    column->addWidget(bar);
    column->addWidget(new ZazeText(job.currentStep, textStyle(12, 400, AiChatColors::mutedText)));
    if (job.isRunning())
        column->addWidget(new ZazeText(
            AiHubTexts::waitNotNeeded + AiHubController::assistantJobShortLabel(job) + AiHubTexts::showsHere,
            textStyle(12, 400, AiChatColors::mutedText)));
    return card;
}

} // namespace

// Cards stand in the order the controller returns the jobs. The refresh button is there for an
// empty history too, so the user can still ask for one.
QWidget *buildAiHubHistory(AiHubController &controller)
{
    auto *body = new QWidget;
    body->setObjectName(u"ai-chat-history-body"_s);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new ZazeText(AiHubTexts::historyIntro, textStyle(13, 400, AiChatColors::mutedText)));
    const QList<AiAssistantTextJob> jobs = controller.historyJobs();
    if (jobs.isEmpty()) {
        column->addWidget(new ZazeText(AiHubTexts::historyEmpty, textStyle(14, 500, AiChatColors::darkText)));
    } else {
        column->addWidget(new ZazeText(AiHubTexts::historyHeading, textStyle(16, 800, AiChatColors::darkText)));
        for (const AiAssistantTextJob &job : jobs)
            column->addWidget(statusCard(controller, job));
    }
    auto *refresh = new QPushButton(ZazeTextTransformer::transform(body, AiHubTexts::refresh));
    refresh->setObjectName(u"ai-chat-history-refresh"_s);
    refresh->setIcon(materialIconImage(MaterialIcons::refresh, 18, AiChatColors::accent));
    refresh->setFlat(true);
    QPointer<AiHubController> hub = &controller;
    QObject::connect(refresh, &QPushButton::clicked, refresh, [hub] {
        if (hub)
            GlobalErrorHandler::startGuarded(hub->refreshHubData());
    });
    column->addWidget(refresh, 0, Qt::AlignLeft);
    return body;
}
