#pragma once

#include "app/models/book_editing/document_export_options.h"

#include <QString>
#include <array>
#include <optional>

// The state of the export options dialog without widgets: the six margin texts, the format, the monochrome flag
// and the error line, with the dialog's starting values and its confirm rule.
class DocumentExportDialogModel {
public:
    enum Field { Top, Bottom, OddLeft, OddRight, EvenLeft, EvenRight };

    // A built-in set follows the script now chosen; a confirmed custom set is offered again as it was.
    DocumentExportDialogModel(const DocumentExportOptions &remembered, bool useZaze);

    Qt::LayoutDirection direction() const { return m_direction; }
    const QString &text(Field field) const { return m_texts.at(field); }
    void setText(Field field, const QString &text) { m_texts[field] = text; } // typing keeps the error
    BookPdfPagePreset preset() const { return m_preset; }
    void setPreset(BookPdfPagePreset preset);
    bool monochrome() const { return m_monochrome; }
    void setMonochrome(bool monochrome);
    const QString &error() const { return m_error; }
    QString defaultsNote() const;

    // The options when they are valid; otherwise none, with the error set.
    std::optional<DocumentExportOptions> confirm();

private:
    Qt::LayoutDirection m_direction;
    std::array<QString, 6> m_texts;
    BookPdfPagePreset m_preset;
    bool m_monochrome;
    QString m_error;
};
