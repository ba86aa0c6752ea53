#pragma once

#include <qcoro/qcorotask.h>

class QDialog;
class QWidget;

// The question asked before unsaved secretary text is dropped: "Бетте қалу" rejects, "Сақтамай жалғастыру"
// accepts. Built apart from showing, so that it can be drawn on its own.
QDialog *buildAiSecretaryDiscardDialog(QWidget *parent);
// Shows the question over `context`'s window; true only for "Сақтамай жалғастыру".
QCoro::Task<bool> askAiSecretaryDiscard(QWidget *context);
