#pragma once

// What the reader needs to know of the book-editing tools: rights, unsaved or unsent work and running exports.
// This base answers for a reader without the editing tools: no rights, nothing pending, nothing running.
class ReaderEditingState {
public:
    virtual ~ReaderEditingState() = default;

    virtual bool canEdit() const { return false; }
    virtual bool isSubmitting() const { return false; }
    virtual bool hasPendingChanges() const { return false; }
    virtual bool hasUnsavedDraft() const { return false; }
    // A PDF or Word export, or a page-image capture: the layout is not the reader's meanwhile.
    virtual bool isExportingOrCapturing() const { return false; }
};
