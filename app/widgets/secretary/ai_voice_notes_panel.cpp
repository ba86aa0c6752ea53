/*
 * Shows the controller's voice notes as bubbles and sends chosen ones out through the exporter.
 * State changes go one way: the controller's changed signal, or a selection change in the panel,
 * leads to rebuild(), which compares the notes with the bubbles and pushes the selection and idle
 * state into the children. Bubble and bar callbacks go back to toggleSelection(), the controller
 * or exportNotes(), which hands shareOrMerge() to the controller as the action to run. The
 * coroutines can outlast the panel, so they hold QPointers and look at them again after waiting.
 */
#include "app/widgets/secretary/ai_voice_notes_panel.h"

#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/platform/desktop/haptic_feedback.h"
#include "app/platform/files/desktop_file_opener.h"
#include "app/platform/players/qt_audio_player.h"
#include "app/services/secretary/ai_voice_audio_exporter.h"
#include "app/services/startup/app_lifecycle_listener.h"
#include "app/widgets/secretary/ai_voice_export_actions.h"
#include "app/widgets/secretary/ai_voice_input.h"
#include "app/widgets/secretary/ai_voice_note_bubble.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The clock is dereferenced at once and kept by reference, so it must not be null and must outlive
// the panel. The controller, haptics and lifecycle may be null.
AiVoiceNotesPanel::AiVoiceNotesPanel(Parts parts, QWidget *parent)
    : QWidget(parent)
    , m_clock(*parts.clock)
    , m_controller(parts.controller)
    , m_exporter(std::move(parts.exporter))
    , m_makePlayer(std::move(parts.makePlayer))
{
    setObjectName(u"ai-voice-notes"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(8);
    m_bar = new AiVoiceSelectionBar(this);
    m_bar->onClose = [this] {
        m_selectionMode = false;
        m_selected.clear();
        rebuild();
    };
    m_bar->onToggleAll = [this] {
        // Equal sizes mean everything is selected: with 5 notes, 5 selected clears the selection,
        // while 3 selected takes all 5, in the order of the notes.
        if (m_selected.size() == m_bubbles.size()) {
            m_selected.clear();
        } else {
            m_selected.clear();
            for (const AiVoiceNote &note : m_controller->notes())
                m_selected << note.id;
        }
        rebuild();
    };
    m_bar->onMerge = [this](QRect anchor) {
        // The ids are passed by value, so a later selection change does not alter this export.
        // Dropping the task does not stop the coroutine.
        QCoro::Task<bool> merging = exportNotes(m_selected, anchor);
        Q_UNUSED(merging);
    };
    column->addWidget(m_bar);
    m_list = new QVBoxLayout;
    m_list->setSpacing(6);
    column->addLayout(m_list);
    m_error = new ZazeText(this);
    column->addWidget(m_error);
    auto *holdRow = new QHBoxLayout;
    m_hold = new AiVoiceHoldButton(m_controller, parts.haptics ? *parts.haptics : HapticFeedback::platform(), this);
    holdRow->addStretch();
    holdRow->addWidget(m_hold);
    holdRow->addStretch();
    column->addLayout(holdRow);
    m_overlay = new AiVoiceRecordingOverlay(m_controller, this);
    m_overlay->raise();

    if (m_controller) {
        // Without a parent no other object deletes the controller, and its end is left to
        // disposeLater() in the destructor. The signal is connected before loading starts, so
        // changes made during the load reach rebuild().
        m_controller->setParent(nullptr);
        connect(m_controller, &AiVoiceInputController::changed, this, &AiVoiceNotesPanel::rebuild);
        QCoro::Task<> loading = m_controller->initializeNotes();
        Q_UNUSED(loading);
        if (parts.lifecycle) {
            m_lifecycleFound = true;
            m_controller->observeLifecycle(parts.lifecycle);
        }
    }
    rebuild();
}

AiVoiceNotesPanel::~AiVoiceNotesPanel()
{
    QCoro::Task<> stopping = AiVoiceNoteBubble::stopPlayback();
    Q_UNUSED(stopping);
    if (m_runningExports > 0 && m_exporter) {
        // A merge under way ends with a failure once the native side has answered.
        const auto cancelling
            = [](std::shared_ptr<AiVoiceAudioExporter> exporter) -> QCoro::Task<> { co_await exporter->cancel(); };
        // The exporter goes in as a by-value parameter, which the coroutine frame owns. It
        // therefore stays alive until cancel() finishes, even after the panel's own pointer is
        // gone.
        QCoro::Task<> cancelled = cancelling(m_exporter);
        Q_UNUSED(cancelled);
    }
    if (m_controller) {
        // Disconnected first, so that a change signalled during disposal cannot call rebuild() on
        // a panel being destroyed.
        disconnect(m_controller, nullptr, this, nullptr);
        m_controller->disposeLater();
    }
}

AiVoiceInputController *AiVoiceNotesPanel::controller() const
{
    return m_controller.data();
}

void AiVoiceNotesPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The overlay is in no layout, so its size has to follow the panel's by hand.
    m_overlay->setGeometry(rect());
    m_overlay->raise();
}

void AiVoiceNotesPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The search waits for a show because the panel may be put under its final parents after
    // construction. Once a watcher is found the flag stops further searches; if none is found, the
    // next show tries again.
    if (m_lifecycleFound || !m_controller)
        return;
    // The window's lifecycle, from the application's wrapper above the page.
    for (QWidget *above = parentWidget(); above; above = above->parentWidget()) {
        if (auto *listener = qobject_cast<AppLifecycleListener *>(above)) {
            m_lifecycleFound = true;
            m_controller->observeLifecycle(listener->watcher());
            return;
        }
    }
}

void AiVoiceNotesPanel::handOverView()
{
    // This flag makes rebuild() return early. Without it the controller's next change would create
    // the bubbles again.
    m_viewHandedOver = true;
    qDeleteAll(m_bubbles);
    m_bubbles.clear();
    m_selected.clear();
    m_selectionMode = false;
    hide();
}

void AiVoiceNotesPanel::toggleSelection(const QString &noteId)
{
    if (!m_controller || m_controller->phase() != AiVoicePhase::Idle)
        return;
    m_selectionMode = true;
    // removeOne() returns false when the id was absent, and only then is it added, so the list
    // holds no duplicates and follows the order of selection: toggling a twice in [a, b] gives
    // [b], then [b, a]. Selection mode stays on even when the list becomes empty.
    if (!m_selected.removeOne(noteId))
        m_selected << noteId;
    rebuild();
}

// Bubbles are matched to notes by id and reused, so a change elsewhere does not interrupt a bubble
// that is playing.
void AiVoiceNotesPanel::rebuild()
{
    if (!m_controller || m_viewHandedOver)
        return;
    const bool idle = m_controller->phase() == AiVoicePhase::Idle;
    if (!idle) {
        QCoro::Task<> stopping = AiVoiceNoteBubble::stopPlayback();
        Q_UNUSED(stopping);
    }
    const QList<AiVoiceNote> notes = m_controller->notes();
    QStringList ids;
    for (const AiVoiceNote &note : notes)
        ids << note.id;
    // Bubbles of removed notes go first, along with their selection entries. Deleting a widget
    // also takes it out of the layout, which the insert positions below depend on. erase() returns
    // the next iterator, so only the other branch advances.
    for (auto it = m_bubbles.begin(); it != m_bubbles.end();) {
        if (!ids.contains(it.key())) {
            delete it.value();
            m_selected.removeOne(it.key());
            it = m_bubbles.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 0; i < notes.size(); ++i) {
        const AiVoiceNote &note = notes[i];
        AiVoiceNoteBubble *bubble = m_bubbles.value(note.id);
        if (!bubble) {
            bubble = new AiVoiceNoteBubble(note, m_clock, m_makePlayer, this);
            // A copy for the callbacks, which outlive the local list that note refers to.
            const QString id = note.id;
            bubble->onToggleSelection = [this, id] { toggleSelection(id); };
            bubble->onDelete = [this, id] {
                if (m_controller) {
                    QCoro::Task<> removing = m_controller->removeNote(id);
                    Q_UNUSED(removing);
                }
            };
            bubble->onShare = [this, id](QRect anchor) {
                QCoro::Task<bool> sharing = exportNotes({id}, anchor);
                Q_UNUSED(sharing);
            };
            m_bubbles.insert(note.id, bubble);
            // Notes before i already have their bubbles, so i is the right place: with bubbles a,
            // c and notes a, b, c, b goes in at 1. Existing bubbles are not moved, so the
            // remaining notes must keep their relative order.
            m_list->insertWidget(i, bubble, 0, Qt::AlignRight);
        } else if (bubble->note() != note) {
            bubble->setNote(note);
        }
        bubble->setSelectionMode(m_selectionMode);
        bubble->setSelected(m_selected.contains(note.id));
        bubble->setActionsEnabled(idle);
    }
    m_bar->setVisible(m_selectionMode);
    m_bar->setState(int(m_selected.size()), int(notes.size()), !idle);
    m_hold->setInputEnabled(!m_selectionMode);
    const std::optional<QString> error = m_controller->errorMessage();
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    m_overlay->update();
}

QCoro::Task<bool> AiVoiceNotesPanel::exportNotes(QStringList noteIds, QRect anchor)
{
    if (!m_controller)
        co_return false;
    // Panel and controller are guarded separately, since either may be gone when a wait ends.
    QPointer<AiVoiceInputController> controller = m_controller;
    QPointer<AiVoiceNotesPanel> self = this;
    co_await AiVoiceNoteBubble::stopPlayback();
    if (!controller || !self)
        co_return false;
    // Counted before the action starts, so that the destructor knows there is an export to cancel.
    ++m_runningExports;
    // The controller may run the action after a wait of its own: the panel is looked up again then.
    QCoro::Task<bool> exporting = controller->exportNotes(noteIds, [self, anchor](QList<AiVoiceNote> notes) {
        if (!self)
            throw std::runtime_error("the voice notes closed");
        return self->shareOrMerge(std::move(notes), anchor);
    });
    const bool done = co_await std::move(exporting);
    if (self)
        --m_runningExports;
    co_return done;
}

QCoro::Task<> AiVoiceNotesPanel::shareOrMerge(QList<AiVoiceNote> notes, QRect anchor)
{
    QPointer<AiVoiceNotesPanel> self = this;
    // A local share of the exporter keeps it alive through prepare() if the panel is deleted
    // meanwhile.
    const std::shared_ptr<AiVoiceAudioExporter> exporter = m_exporter;
    if (!exporter)
        throw std::runtime_error("no exporter");
    QList<AiVoiceNote> ordered = notes;
    // A single note has no order to choose and goes straight to prepare(). With several, no chosen
    // order or a closed panel ends here before any file is prepared.
    if (notes.size() > 1) {
        const std::optional<QList<AiVoiceNote>> chosen = co_await chooseVoiceExportOrder(this, notes);
        if (!chosen || !self)
            co_return;
        ordered = *chosen;
    }
    const AiVoiceExportFile file = co_await exporter->prepare(ordered);
    if (self) // a closed panel shares nothing
        co_await exporter->share(file, anchor);
}
