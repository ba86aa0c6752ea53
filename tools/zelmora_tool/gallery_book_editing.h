#pragma once

class QWidget;

// The gallery's pictures of editing a book in the reader: the fixture book's reader with an administrator's
// editing tools in one of their looks, and the tools' two dialogs.
namespace galleryBookEditing {

enum class Look { InlineEditor, BulkMode, ImageEdit, Sending };

// Made inside `page`; once placed there, showEditing lays the book out and puts the tools in the look.
QWidget *editingReader(QWidget *page);
void showEditing(QWidget *page, QWidget *reader, Look look);
QWidget *exitDialog(QWidget *page);
QWidget *deleteDialog(QWidget *page);

} // namespace galleryBookEditing
