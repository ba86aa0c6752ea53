#pragma once

#include "app/controllers/media/media_insert_opener.h"

#include <QPointer>
#include <QRect>
#include <memory>

class BookBulkDeleteBar;
class BookEditingController;
class BookExportController;
class BookSubmitButton;
class QWidget;
class ReaderEditingState;
class ReaderReadingArea;
class ReaderSearchPanel;
class WordViewerState;

// The reader's editing tools on screen: hands the book-editing controller the reader's segments, saves, search,
// dialogs and messages, and keeps the submit button and the bulk-delete bar at the bottom of the screen.
class WordViewerEditing {
public:
    WordViewerEditing(QWidget *screen, WordViewerState &state, ReaderReadingArea *area, ReaderSearchPanel *search);
    ~WordViewerEditing();
    WordViewerEditing(const WordViewerEditing &) = delete;
    WordViewerEditing &operator=(const WordViewerEditing &) = delete;

    // The editing controller behind the reader's interface, or null; likewise the administrators' exports.
    static BookEditingController *controllerOf(ReaderEditingState &editing);
    static BookExportController *exportsOf(ReaderEditingState &editing);

    // Shows the submit button and the bulk bar as the state says, and places them over the bottom of `area`.
    void refresh();
    void place(const QRect &area);
    BookSubmitButton *submitButton() const { return m_submit; }
    BookBulkDeleteBar *bulkBar() const { return m_bulkBar; }
    // The media insert dialog the page's maker gives; none: the editor's media button opens nothing.
    void setMediaInsertOpener(MediaInsertOpener open) { *m_openMediaInsert = std::move(open); }

private:
    void attach();

    QPointer<QWidget> m_screen;
    WordViewerState &m_state;
    ReaderReadingArea *m_area;
    ReaderSearchPanel *m_search;
    // Shared with the editing controller's dialog hook, which may outlive this object.
    std::shared_ptr<MediaInsertOpener> m_openMediaInsert = std::make_shared<MediaInsertOpener>();
    BookEditingController *m_controller;
    BookSubmitButton *m_submit = nullptr;
    BookBulkDeleteBar *m_bulkBar = nullptr;
    QRect m_placedIn;
};
