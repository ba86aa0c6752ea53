/*
 * Lets the user order voice notes by dragging rows and returns the new order, or nothing when the
 * dialog is cancelled. The dialog's own list of notes is what counts and the rows only picture it:
 * a drop reports two positions, the notes are reordered and every row is built again. The list
 * widget therefore does not move its items itself. A coroutine opens the dialog, waits for it to
 * finish and reads the notes only after acceptance.
 */
#include "app/widgets/secretary/ai_voice_export_actions.h"

#include "app/widgets/kit/dialog_finished.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int kOrderRowHeight = 66;
constexpr int kOrderHandleWidth = 44;

// A list whose rows move only when dragged by the handle at their end.
class HandleDragList : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void(int from, int to)> moved;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The handle ends the row: on the right, or on the left when the rows run right to left.
        const qreal x = event->position().x();
        // Tested in viewport coordinates: with a viewport 440 wide, a handle on the right starts
        // at x = 396.
        m_onHandle = layoutDirection() == Qt::RightToLeft ? x < kOrderHandleWidth
                                                          : x >= viewport()->width() - kOrderHandleWidth;
        QListWidget::mousePressEvent(event);
    }
    void startDrag(Qt::DropActions actions) override
    {
        if (m_onHandle)
            QListWidget::startDrag(actions);
    }
    void dropEvent(QDropEvent *event) override
    {
        // Pressing a row made it current, so this is the row being dragged.
        const int from = currentRow();
        QModelIndex target = indexAt(event->position().toPoint());
        // A gap counted with the dragged row still in its place: above row 2 gives 2, below it
        // gives 3, and empty space gives the end.
        int to = target.isValid() ? target.row() : count();
        if (target.isValid() && dropIndicatorPosition() == QAbstractItemView::BelowItem)
            ++to;
        // A move result would make the view delete the dragged row itself once the drag ends.
        event->setDropAction(Qt::IgnoreAction); // the dialog rebuilds the rows in their new order
        event->accept();
        // Comes last, since the callback rebuilds the list and the positions found above no longer
        // hold.
        if (from >= 0 && moved)
            moved(from, to);
    }

private:
    bool m_onHandle = false;
};

// One line of text, cut with an ellipsis where it does not fit.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(
            contentsRect(), int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextSingleLine, shown);
    }
};

} // namespace

// `to` is the gap the item goes into, counted before it is taken out. With A B C D, moving 0 to 3
// lowers `to` to 2 and gives B C A D; moving 3 to 1 gives A D B C. A `from` outside the list
// returns the items unchanged.
QList<AiVoiceNote> moveVoiceExportItem(QList<AiVoiceNote> items, int from, int to)
{
    if (from < 0 || from >= items.size())
        return items;
    if (from < to)
        --to;
    to = std::clamp(to, 0, int(items.size()) - 1);
    const AiVoiceNote moving = items.takeAt(from);
    items.insert(to, moving);
    return items;
}

VoiceExportOrderDialog::VoiceExportOrderDialog(QList<AiVoiceNote> notes, QWidget *parent)
    : QDialog(parent)
    , m_items(std::move(notes))
{
    setObjectName(u"voice-export-order"_s);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ScriptTexts::label(this, u"Аудиолардың реті"_s, 1.2, true));
    layout->addWidget(ScriptTexts::label(this, u"Жазбаларды жоғары-төмен сүйреп, ретін өзгертіңіз."_s));
    auto *list = new HandleDragList(this);
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->moved = [this](int from, int to) { moveItem(from, to); };
    m_list = list;
    m_list->setFrameShape(QFrame::NoFrame);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->availableGeometry().height() : 800;
    // Three notes take 198; on a screen with 1000 available the limit is 420, so from the seventh
    // row (462) the list scrolls.
    m_list->setFixedSize(440, std::min(int(m_items.size()) * kOrderRowHeight, int(screenHeight * 0.42)));
    layout->addWidget(m_list);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(this);
    ScriptTexts::setText(cancel, u"Бас тарту"_s);
    auto *confirm = new QPushButton(this);
    confirm->setObjectName(u"ai-audio-export-confirm"_s);
    ScriptTexts::setText(confirm, u"Біріктіріп бөлісу"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    rebuildRows();
}

void VoiceExportOrderDialog::moveItem(int from, int to)
{
    m_items = moveVoiceExportItem(std::move(m_items), from, to);
    rebuildRows();
}

void VoiceExportOrderDialog::rebuildRows()
{
    m_list->clear();
    for (int i = 0; i < m_items.size(); ++i) {
        const AiVoiceNote &note = m_items[i];
        auto *item = new QListWidgetItem(m_list);
        // Has to match the height that the constructor multiplies by the number of notes.
        item->setSizeHint(QSize(0, kOrderRowHeight));
        auto *row = new QWidget;
        row->setObjectName(u"voice-export-order-"_s + note.id);
        auto *line = new QHBoxLayout(row);
        auto *position = new QLabel(QString::number(i + 1), row);
        position->setLayoutDirection(Qt::LeftToRight);
        line->addWidget(position);
        auto *texts = new QVBoxLayout;
        auto *name = new ElidedLabel(row);
        name->setTextFormat(Qt::PlainText);
        ScriptTexts::setText(name, note.name);
        name->setMinimumWidth(0);
        // The name's own width is ignored, so a long one is cut to the space left instead of
        // widening the row.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(name);
        auto *length = new QLabel(row);
        // Rounded up: 12.2 seconds read as 13, and 0.3 as 1.
        ScriptTexts::setText(length, QString::number(std::ceil(note.seconds)) + u" сек."_s);
        texts->addWidget(length);
        line->addLayout(texts, 1);
        auto *handle = new QLabel(u"≡"_s, row);
        handle->setFixedWidth(kOrderHandleWidth - 8);
        handle->setAlignment(Qt::AlignCenter);
        line->addWidget(handle);
        m_list->setItemWidget(item, row);
    }
    ScriptTexts::refresh(this);
}

QCoro::Task<std::optional<QList<AiVoiceNote>>> chooseVoiceExportOrder(QWidget *context, QList<AiVoiceNote> notes)
{
    QPointer dialog = new VoiceExportOrderDialog(std::move(notes), context ? context->window() : nullptr);
    dialog->open();
    const int result = co_await dialogFinished(dialog.data());
    std::optional<QList<AiVoiceNote>> chosen;
    // Null when the parent window took the dialog with it; the answer then stays empty.
    if (dialog) {
        if (result == QDialog::Accepted)
            chosen = dialog->items();
        dialog->deleteLater();
    }
    co_return chosen;
}
