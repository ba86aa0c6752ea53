#pragma once

#include "app/utils/async/subscription.h"

#include <QDialog>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class ReaderReadAloud;

// The sentence-rhythm demonstration: three samples of one sentence as a statement, a question and an exclamation,
// read by a separate engine. It shows the engine's error when it has one; its second button listens or stops.
class ReaderTtsIntonationDialog : public QDialog {
public:
    ReaderTtsIntonationDialog(ReaderReadAloud &demo, bool useZaze, QWidget *parent = nullptr);

    // Shows the dialog over `context`'s window; completes when it closes.
    static QCoro::Task<> show(QWidget *context, ReaderReadAloud &demo);

private:
    void refresh();

    ReaderReadAloud &m_demo;
    bool m_useZaze;
    QLabel *m_content;
    QPushButton *m_toggle;
    Subscription m_changes;
};
