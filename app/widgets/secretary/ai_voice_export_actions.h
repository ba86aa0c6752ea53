#pragma once

#include "app/models/secretary/ai_voice_note.h"

#include <QDialog>
#include <QList>
#include <optional>
#include <qcoro/qcorotask.h>

class QListWidget;

// The notes with the one at `from` moved to `to`, where `to` counts positions as the list reported them before
// the move (a row dropped below itself lands one place higher).
QList<AiVoiceNote> moveVoiceExportItem(QList<AiVoiceNote> items, int from, int to);

// Where the user puts the selected notes in order before they are merged: rows dragged by their handle.
class VoiceExportOrderDialog : public QDialog {
    Q_OBJECT

public:
    explicit VoiceExportOrderDialog(QList<AiVoiceNote> notes, QWidget *parent = nullptr);

    const QList<AiVoiceNote> &items() const { return m_items; }
    // As a drag of the row at `from` to `to` does.
    void moveItem(int from, int to);

private:
    void rebuildRows();

    QList<AiVoiceNote> m_items;
    QListWidget *m_list = nullptr;
};

// The notes in the order the user chose, or none when the dialog was cancelled or closed.
QCoro::Task<std::optional<QList<AiVoiceNote>>> chooseVoiceExportOrder(QWidget *context, QList<AiVoiceNote> notes);
