#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QDialog;
class QWidget;

// The dialog itself, not yet open, prefilled with `current`: it finishes Accepted with the field's text.
QDialog *buildArticleContentDialog(QWidget *parent, const QString &current);

// "Мақала мәтіні": a many-line field for the article's content; "Қолдану" answers its text, "Бас тарту" and any
// other close answer none.
QCoro::Task<std::optional<QString>> showArticleContentDialog(QWidget *context, QString current);
