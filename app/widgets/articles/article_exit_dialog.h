#pragma once

#include "app/controllers/articles/article_reader_exit.h"

#include <qcoro/qcorotask.h>

class QWidget;

// "Өзгерістер сақталмады": stay ("Бас тарту"), leave without saving, or save. Closing it any other way stays.
QCoro::Task<PendingExitAction> showArticleExitDialog(QWidget *context);
