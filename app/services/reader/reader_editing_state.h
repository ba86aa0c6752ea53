#pragma once

#include <qcoro/qcorotask.h>

// The editor's answer when leaving the reader with unsaved or unsent edits.
enum class WordExitAction { Cancel, Discard, Save };

// What the reader needs to know of the book-editing tools: rights, unsaved or unsent work, running exports, and
// the steps of leaving with edits. This base answers for a reader without the editing tools: no rights, nothing
// pending, nothing running, and every tap left to the reader.
class ReaderEditingState {
public:
    virtual ~ReaderEditingState() = default;

    virtual bool canEdit() const { return false; }
    virtual bool isAdmin() const { return false; }
    virtual bool isSubmitting() const { return false; }
    virtual bool hasPendingChanges() const { return false; }
    virtual bool hasUnsavedDraft() const { return false; }
    // A PDF or Word export, or a page-image capture: the layout is not the reader's meanwhile.
    virtual bool isExportingOrCapturing() const { return false; }
    virtual bool isBulkDeleteMode() const { return false; }
    virtual bool isEditingInline() const { return false; }
    // The reader changed the book's document (an underline): the editing tools may offer to send it.
    virtual void markChangesPending() { }

    // Counts an editor's tap toward the media insert dialog; true when the tap opened it.
    virtual bool registerTapForMediaDialog() { return false; }
    virtual void resetMediaTapCounter() { }
    virtual void openMediaInsertDialog() { }

    virtual QCoro::Task<WordExitAction> showExitSaveDialog() { co_return WordExitAction::Discard; }
    virtual QCoro::Task<> saveEditingSegment() { co_return; }
    virtual QCoro::Task<> submitChanges() { co_return; }
};
