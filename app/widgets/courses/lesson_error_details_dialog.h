#pragma once

#include <QDialog>
#include <functional>

// The technical report of a failed lesson run: a note, the report in a monospace face on a dark box (selectable, kept
// in the characters it was written in), and "Есеп жіберу" (closes, then sends), "Көшіру" (stays open) and "Жабу".
class LessonErrorDetailsDialog : public QDialog {
    Q_OBJECT

public:
    LessonErrorDetailsDialog(QString details, QWidget *parent = nullptr);

signals:
    void sendRequested();
    void copyRequested();
};
