#pragma once

#include <QString>
#include <optional>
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
    // The session was revoked: the tools lose their rights.
    virtual void dropUser() { }

    // Counts an editor's tap toward the media insert dialog; true when the tap opened it.
    virtual bool registerTapForMediaDialog() { return false; }
    virtual void resetMediaTapCounter() { }
    virtual void openMediaInsertDialog() { }

    virtual QCoro::Task<WordExitAction> showExitSaveDialog() { co_return WordExitAction::Discard; }
    virtual QCoro::Task<> saveEditingSegment() { co_return; }
    virtual QCoro::Task<> submitChanges() { co_return; }

    // What the segment views show of the tools, and what they send them. Positions are the reader's list's.
    virtual std::optional<int> editingPosition() const { return std::nullopt; }
    virtual std::optional<int> imageEditPosition() const { return std::nullopt; }
    virtual bool isBulkSelected(int position) const
    {
        static_cast<void>(position);
        return false;
    }
    // Grows with every change of what the segment views show of the tools (not with the inline editor's text).
    virtual quint64 viewGeneration() const { return 0; }
    virtual QString editingDraft() const { return {}; }
    virtual void setEditingDraft(QString text) { static_cast<void>(text); }
    virtual void startEditingSegment(int position) { static_cast<void>(position); }
    virtual void cancelEditingSegment() { }
    virtual void toggleImageEditMode(int position) { static_cast<void>(position); }
    virtual void toggleBulkSelection(int position, bool selected)
    {
        static_cast<void>(position);
        static_cast<void>(selected);
    }
    virtual void enterBulkDeleteMode() { }
    virtual QCoro::Task<> replaceImageForSegment(int position)
    {
        static_cast<void>(position);
        co_return;
    }
    virtual QCoro::Task<> deleteSegment(int position)
    {
        static_cast<void>(position);
        co_return;
    }
};
