#pragma once

#include "app/controllers/book_editing/document_export_dialog_model.h"

#include <QDialog>
#include <array>
#include <optional>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The page options asked before a PDF or Word export: format, monochrome, top and bottom margins and the left
// and right margins of odd and even pages, with the first failing rule shown in red under the fields.
class DocumentExportDialog : public QDialog {
public:
    DocumentExportDialog(
        DocumentExportDialogModel model, QString title, QString confirmLabel, char16_t icon, QWidget *parent = nullptr);

    const std::optional<DocumentExportOptions> &result() const { return m_result; }
    const DocumentExportDialogModel &model() const { return m_model; }
    QLineEdit *field(DocumentExportDialogModel::Field field) const { return m_fields.at(field); }
    // Runs the confirm rule, as the confirm button does.
    void confirm();

private:
    void showError();

    DocumentExportDialogModel m_model;
    std::array<QLineEdit *, 6> m_fields {};
    QComboBox *m_format;
    QCheckBox *m_monochrome;
    QLabel *m_error;
    std::optional<DocumentExportOptions> m_result;
};

// Shows the dialog over `context` and completes with the confirmed options, or none when it was cancelled.
QCoro::Task<std::optional<DocumentExportOptions>> showDocumentExportDialog(QWidget *context,
    DocumentExportOptions remembered, bool useZaze, QString title, QString confirmLabel, char16_t icon);
