#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

// The offline bundle's question after the home page is stored: download every book of the bookshelf as well?
// True only for "Иә, жүктеу"; "Кейін" and closing the dialog answer false.
QCoro::Task<bool> askOfflineBundleDownload(QWidget *context);
