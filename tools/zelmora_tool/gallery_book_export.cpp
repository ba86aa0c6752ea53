/*
 * Draws the export options dialog, the reader's top bar with its export buttons idle or busy, and
 * the first page of a PDF that is really built from a small JSON book. The dialog and the PDF take
 * their script from the display settings found from the page, so those must be in place before
 * either is made.
 */
#include "gallery_book_export.h"

#include "app/models/book_editing/book_editing_texts.h"
#include "app/theme/display_settings.h"
#include "app/theme/material_icons.h"
#include "app/widgets/book_editing/document_export_dialog.h"
#include "app/widgets/reader/reader_top_bar.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "book_pdf_command.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>

using namespace Qt::StringLiterals;

namespace {

// A page without display settings counts as not using Zaze, so the pieces can still be built
// there.
bool zazeOf(QWidget *page)
{
    const DisplaySettings *settings = DisplaySettings::find(page);
    return settings && settings->useZaze();
}

// Segments of differing kinds, indexed 0 to 8 in reading order, with inline marks in the first
// paragraph. In the raw literal quotes need no escape, but a closing bracket directly followed by
// a quote would end it.
const QByteArray kFixtureBook = R"({"segments":[
{"type":"heading","level":1,"index":0,"text":"Бірінші тарау"},
{"type":"paragraph","index":1,"text":"Ертеде бір кедейдің үш ұлы болыпты. [B]Үлкені[/B] **батыр**, *ортаншысы* ақылды, кенжесі [TERM]шебер[/TERM] екен."},
{"type":"paragraph [!TIP]","index":2,"text":"Кітапты дауыстап оқыңыз."},
{"type":"paragraph [!QUOTE]","index":3,"text":"Білім — таусылмас қазына."},
{"type":"paragraph [!LIST_DOT]","index":4,"text":"Бірінші тармақ"},
{"type":"paragraph [!SUBHEADING]","index":5,"text":"Тараушаның атауы"},
{"type":"divider","index":6},
{"type":"table","index":7,"text":"Балалар","data":[["Аты","Жасы"],["Асан","12"],["Үсен","10"]]},
{"type":"image","index":8,"url":"joq.png"}
]})";

} // namespace

QWidget *galleryBookExport::optionsDialog(QWidget *page, bool withError)
{
    auto *dialog = new DocumentExportDialog(DocumentExportDialogModel(DocumentExportOptions {}, zazeOf(page)),
        BookEditingTexts::pdfExport, BookEditingTexts::pdfExport, MaterialIcons::pictureAsPdf, page);
    dialog->setWindowFlags(Qt::Widget);
    if (withError) {
        // Two decimal points make this text no number, so confirm() has something to reject. It
        // must be in the field before the confirm.
        dialog->field(DocumentExportDialogModel::OddLeft)->setText(u"2.5.1"_s);
        dialog->confirm();
    }
    // Comes after the confirm, so texts that it brought up are refreshed too.
    ScriptTexts::refresh(dialog);
    return dialog;
}

QWidget *galleryBookExport::topBar(QWidget *page, bool exporting)
{
    auto *bar = new ReaderTopBar(u"Абай жолы"_s, {}, page);
    ReaderTopBar::Look look;
    look.showPdfExport = true;
    look.exportingPdf = exporting;
    look.exportBusy = exporting;
    bar->setLook(look);
    return bar;
}

QWidget *galleryBookExport::topBarBusy(QWidget *page, bool docx, bool pageImage)
{
    auto *bar = new ReaderTopBar(u"Абай жолы"_s, {}, page);
    ReaderTopBar::Look look;
    look.showPdfExport = true;
    look.exportingDocx = docx;
    look.savingPageImage = pageImage;
    // Derived from the two flags, so the bar cannot show a running export while claiming to be
    // idle; with both false it is the idle bar.
    look.exportBusy = docx || pageImage;
    bar->setLook(look);
    return bar;
}

// The bytes go from the builder through a buffer into QtPdf and come back as a picture. A standard
// exception on the way ends as the label's text, so a failing export shows in the gallery and does
// not stop it.
QWidget *galleryBookExport::pdfPage(QWidget *page, bool monochrome)
{
    auto *label = new QLabel(page);
    try {
        bookPdfTool::Options options;
        options.suffix = u"a5"_s;
        options.zaze = zazeOf(page);
        options.monochrome = monochrome;
        // The label owns the buffer, which therefore outlives the local document reading from it.
        // The data is set before opening, because QBuffer refuses new data while it is open.
        auto *buffer = new QBuffer(label);
        buffer->setData(bookPdfTool::build(kFixtureBook, options));
        buffer->open(QIODevice::ReadOnly);
        QPdfDocument pdf;
        pdf.load(buffer);
        const QSizeF points = pdf.pagePointSize(0);
        // Scales to a width of 420 pixels and keeps the proportions: a page of 840 x 1190 points
        // would become 420 x 595.
        const QSize size = (points * (420.0 / points.width())).toSize();
        QImage paper(size, QImage::Format_RGB32);
        paper.fill(Qt::white); // the page is drawn without a background of its own
        QPainter painter(&paper);
        painter.drawImage(0, 0, pdf.render(0, size));
        // Painting has to be finished before the image is converted.
        painter.end();
        label->setPixmap(QPixmap::fromImage(paper));
    } catch (const std::exception &error) {
        label->setText(QString::fromUtf8(error.what()));
    }
    return label;
}
