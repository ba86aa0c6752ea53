#pragma once

#include <QString>
#include <QTime>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

struct TimePickerTexts {
    QString title;
    QString cancel;
    QString confirm;
};

// A modal dialog with a 24-hour time field: the chosen time, or none when it was cancelled or closed.
QCoro::Task<std::optional<QTime>> showTimePickerDialog(QWidget *context, TimePickerTexts texts, QTime initial);
