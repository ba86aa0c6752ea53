/*
 * Turns the texts and choices of the export dialog into checked export options. The constructor
 * formats a starting set into six margin texts, and confirm() parses them back and validates the
 * whole set. They share one error text, which confirm() writes and a new preset or monochrome
 * choice clears.
 */
#include "app/controllers/book_editing/document_export_dialog_model.h"

#include "app/models/book_editing/book_editing_texts.h"

DocumentExportDialogModel::DocumentExportDialogModel(const DocumentExportOptions &remembered, bool useZaze)
    : m_direction(useZaze ? Qt::RightToLeft : Qt::LeftToRight)
{
    const DocumentExportOptions start
        = remembered.isBuiltIn() ? DocumentExportOptions::defaultFor(m_direction) : remembered;
    // The order must be that of the Field enum, since text(), setText() and confirm() index this
    // array by it.
    m_texts = {DocumentExportOptions::formatMarginCm(start.top), DocumentExportOptions::formatMarginCm(start.bottom),
        DocumentExportOptions::formatMarginCm(start.oddLeft), DocumentExportOptions::formatMarginCm(start.oddRight),
        DocumentExportOptions::formatMarginCm(start.evenLeft), DocumentExportOptions::formatMarginCm(start.evenRight)};
    m_preset = start.preset;
    m_monochrome = start.monochrome;
}

void DocumentExportDialogModel::setPreset(BookPdfPagePreset preset)
{
    m_preset = preset;
    m_error.clear();
}

void DocumentExportDialogModel::setMonochrome(bool monochrome)
{
    m_monochrome = monochrome;
    m_error.clear();
}

QString DocumentExportDialogModel::defaultsNote() const
{
    return m_direction == Qt::RightToLeft ? BookEditingTexts::defaultsRightToLeft
                                          : BookEditingTexts::defaultsLeftToRight;
}

std::optional<DocumentExportOptions> DocumentExportDialogModel::confirm()
{
    std::array<double, 6> values {};
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        const std::optional<double> value = DocumentExportOptions::parseMarginCm(m_texts.at(i));
        // The first text that does not parse ends the attempt, so the later ones are not looked at
        // and one message serves whichever margin it was.
        if (!value) {
            m_error = BookEditingTexts::fillAllMargins;
            return std::nullopt;
        }
        values.at(i) = *value;
    }
    const DocumentExportOptions options {m_preset, values[Top], values[Bottom], values[OddLeft], values[OddRight],
        values[EvenLeft], values[EvenRight], m_monochrome};
    // validate() returns the failure text, or nothing when the set is acceptable.
    if (const std::optional<QString> failure = options.validate()) {
        m_error = *failure;
        return std::nullopt;
    }
    m_error.clear();
    return options;
}
