/*
 * Renders a laid-out widget column into a PDF or PNG parts, saves them through the gallery service
 * and answers with a message to show. Each public export sets the shared exporting flag, awaits a
 * private worker and clears the flag again, also when the worker throws. The workers turn an
 * ExportFailure into an error Outcome and let other exceptions through to the caller. Since the
 * object can be deleted during an await, a QPointer to it is checked before members are used
 * again. The static helpers do the sizing, naming and drawing.
 */
#include "app/widgets/articles/article_content_export.h"

#include "app/controllers/articles/article_reader_bar_actions.h"
#include "app/controllers/articles/article_reading_progress.h"
#include "app/controllers/articles/article_share_texts.h"
#include "app/platform/files/file_opener.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/utils/errors/user_error.h"

#include <QBuffer>
#include <QDebug>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

namespace {

// A failure of an export step, shown after the export's own prefix as "Exception: " and the text.
class ExportFailure : public std::runtime_error {
public:
    // The base class is initialised before m_text, so the text is converted before it is moved
    // from. The QString is kept so that a message can be built without converting what() back.
    explicit ExportFailure(QString text)
        : std::runtime_error(text.toStdString())
        , m_text(std::move(text))
    {
    }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// The article's id in a picture's name: A-Z, a-z, 0-9, "_" and "-" kept, anything else "_".
QString keepOnly(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Works on UTF-16 units, so the result is as long as the input: "ab.7/ё" becomes "ab_7__".
    for (const QChar c : text) {
        const bool kept = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_'
            || c == u'-';
        out.append(kept ? c : u'_');
    }
    return out;
}

// Reads the service's last error, so it belongs straight after the failed save. A missing or blank
// error adds nothing after the general text.
QString downloadsFailure(const GalleryExportService &gallery)
{
    QString text = ArticleShareTexts::downloadsFolder + ArticleShareTexts::saveFailed;
    const QString error = gallery.lastError().value_or(QString());
    if (!error.trimmed().isEmpty())
        text += u": "_s + error;
    return text;
}

// Draws the column's logical rows [top, top + height) with their top at the painter's origin.
void renderLogicalRows(QPainter &painter, QWidget &column, qreal top, qreal height)
{
    // The rows are widened to whole logical pixels because a widget region takes integers. For top
    // 2666.67 and height 2666.67 the region runs from 2666 to 5334.
    const int first = static_cast<int>(std::floor(top));
    const int last = static_cast<int>(std::ceil(top + height));
    painter.save();
    // Set before the shift, so the clip is measured from the painter's origin and trims the extra
    // rows that the widening brought in.
    painter.setClipRect(QRectF(0, 0, column.width(), height));
    // render() puts the region's first row at the origin; this moves it up by the fraction that
    // floor() added, 0.67 in the example.
    painter.translate(0, first - top);
    column.render(&painter, QPoint(0, 0), QRegion(0, first, column.width(), last - first),
        QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.restore();
}

} // namespace

// The services are held by reference and must outlive this object; the gallery must also outlive a
// save still in progress.
ArticleContentExport::ArticleContentExport(ArticleReadingProgress &progress, ArticleReaderBarActions &actions,
    GalleryExportService &gallery, FileOpener &opener, std::function<qint64()> nowMs, QObject *parent)
    : QObject(parent)
    , m_progress(progress)
    , m_actions(actions)
    , m_gallery(gallery)
    , m_opener(opener)
    , m_nowMs(std::move(nowMs))
{
}

QString ArticleContentExport::pdfBaseName(const std::optional<ArticleModel> &article)
{
    if (!article)
        return ArticleShareTexts::pdfFallbackName;
    // The title in its own letters, Cyrillic or Zaze, as the book exports name their files; path characters,
    // separators and controls become "_". A title with no letter or digit left names nothing.
    const QString &title = article->title;
    const bool named = std::any_of(title.cbegin(), title.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    return named ? GalleryExportService::safeBaseName(title, GalleryExportService::Spaces::Kept)
                 : ArticleShareTexts::pdfFallbackName;
}

QString ArticleContentExport::pictureBaseName(
    const std::optional<ArticleModel> &article, qint64 nowMs, std::optional<int> part)
{
    const QString id = article ? keepOnly(article->id) : u"article"_s;
    // Id "a/1" at 5000 ms as part 2 gives "article_a_1_5000_part2"; without an article the id is
    // "article".
    QString name = u"article_"_s + id + u'_' + QString::number(nowMs);
    if (part)
        name += u"_part"_s + QString::number(*part);
    return name;
}

qreal ArticleContentExport::clampRatio(qreal ratio)
{
    // Clamping twice changes nothing, so callers may pass a ratio that is already clamped.
    return std::clamp<qreal>(ratio, 1, 3);
}

int ArticleContentExport::totalRows(const QWidget &column, qreal ratio)
{
    // Rounded up so that a partial bottom row is kept: height 1001 at ratio 1.5 gives 1502 rows.
    return static_cast<int>(std::ceil(column.height() * clampRatio(ratio)));
}

int ArticleContentExport::pageSliceRows(const QWidget &column, qreal ratio)
{
    // Width 800 at ratio 2 gives 2262 rows, from 2262.4.
    return static_cast<int>(std::round(column.width() * clampRatio(ratio) * kPageSliceRatio));
}

QByteArray ArticleContentExport::renderPdf(QWidget &column, qreal ratio)
{
    const qreal r = clampRatio(ratio);
    const int total = totalRows(column, r);
    const int slice = pageSliceRows(column, r);
    // The width is a divisor below, and a slice of zero rows would never advance the page loop.
    if (column.width() <= 0 || total < 1 || slice < 1)
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setResolution(144);
    QPainter painter(&writer);
    if (!painter.isActive())
        return {};
    const qreal pageWidth = writer.width();
    const qreal pageHeight = writer.height();
    // Drawing happens in logical units scaled to the page width, so the ratio only decides where
    // the pages are cut, not how large the content appears.
    const qreal scale = pageWidth / column.width();
    // With 5000 rows and a slice of 2262 the pages start at rows 0, 2262 and 4524, and the last
    // one holds 476. The writer already has its first page, so newPage() is called only from the
    // second on.
    for (int y = 0; y < total; y += slice) {
        if (y > 0)
            writer.newPage();
        const int rows = std::min(slice, total - y);
        const qreal top = y / r;
        const qreal height = rows / r;
        painter.save();
        // A full slice fills the page; the last, shorter one sits in the middle.
        painter.translate(0, std::max<qreal>(0, (pageHeight - height * scale) / 2));
        painter.scale(scale, scale);
        renderLogicalRows(painter, column, top, height);
        painter.restore();
    }
    // Ending the painter writes the rest of the document into the bytes, so it must come before
    // they are returned.
    painter.end();
    return bytes;
}

QImage ArticleContentExport::renderRows(QWidget &column, qreal ratio, int firstRow, int rows)
{
    const qreal r = clampRatio(ratio);
    const int width = static_cast<int>(std::ceil(column.width() * r));
    if (width < 1 || rows < 1)
        return {};
    // The image is null when its memory cannot be allocated; the caller reports that as a failed
    // screenshot.
    QImage image(width, rows, QImage::Format_RGB888);
    if (image.isNull())
        return {};
    // A new QImage holds undefined pixels and this format has no transparency, so whatever the
    // column leaves unpainted becomes white.
    image.fill(Qt::white);
    QPainter painter(&image);
    // The painter then takes logical units, which is why the row numbers are divided by the ratio
    // below.
    painter.scale(r, r);
    renderLogicalRows(painter, column, firstRow / r, rows / r);
    painter.end();
    return image;
}

QCoro::Task<std::optional<ArticleContentExport::Outcome>> ArticleContentExport::exportPdf()
{
    // A second export while one runs is refused: both would render the same column and save under one name.
    if (m_progress.isExporting() || !m_progress.article())
        co_return std::nullopt;
    m_progress.setExporting(true);
    // Whoever owns this object may delete it while the export is suspended; m_progress is a
    // member, so it is reached only while self is set.
    QPointer self = this;
    std::optional<Outcome> outcome;
    try {
        QCoro::Task<std::optional<Outcome>> running = runPdf();
        outcome = co_await std::move(running);
    } catch (...) {
        if (self)
            m_progress.setExporting(false); // a failed export must not stop the next one or the progress saves
        throw;
    }
    if (!self)
        co_return std::nullopt;
    m_progress.setExporting(false);
    co_return std::optional<Outcome>(outcome);
}

// Does the work of exportPdf(), which holds the exporting flag around it.
QCoro::Task<std::optional<ArticleContentExport::Outcome>> ArticleContentExport::runPdf()
{
    QPointer self = this;
    try {
        // All pages are drawn before the first suspension, so the column cannot change between
        // them. A column that is gone gives empty bytes and ends in the same failure as one
        // without a size.
        const QByteArray bytes = m_column ? renderPdf(*m_column, m_pixelRatio) : QByteArray();
        if (bytes.isEmpty())
            throw ExportFailure(ArticleShareTexts::pageUnreadable);
        // A local reference, because a failed save is described before self is checked and the
        // member may be gone by then.
        GalleryExportService &gallery = m_gallery;
        QCoro::Task<bool> saving = gallery.saveBytes(bytes, pdfBaseName(m_progress.article()), u"pdf"_s);
        const bool saved = co_await std::move(saving);
        if (!saved)
            throw ExportFailure(downloadsFailure(gallery));
        // The file is already saved here; only opening, tracking and the message are dropped.
        if (!self)
            co_return std::nullopt;
        const QString path = gallery.lastSavedPath().value_or(QString());
        // A file that does not open is only logged, since it was saved and the export still counts
        // as a success.
        if (!m_opener.open(path))
            qWarning().noquote() << "[ArticleContentExport] the desktop did not open" << path;
        ordered_json extra = ordered_json::object();
        extra["shareTarget"] = "pdf";
        m_actions.trackBottomAction(u"share"_s, u"share"_s, extra, u"share_export_pdf"_s);
        co_return Outcome {.message = gallery.saveSuccessMessage(ArticleShareTexts::exportPdf), .isError = false};
    } catch (const ExportFailure &failure) {
        co_return Outcome {
            .message = ArticleShareTexts::pdfErrorPrefix + ArticleShareTexts::exceptionPrefix + failure.text(),
            .isError = true};
    }
}

QCoro::Task<std::optional<ArticleContentExport::Outcome>> ArticleContentExport::saveArticleScreenshot()
{
    if (m_progress.isExporting())
        co_return std::nullopt;
    // Unlike exportPdf(), a missing article is told to the user instead of answering none.
    if (!m_progress.article())
        co_return Outcome {.message = ArticleShareTexts::noArticleToSave, .isError = true};
    m_progress.setExporting(true);
    QPointer self = this;
    Outcome outcome;
    try {
        QCoro::Task<Outcome> running = runPictures();
        outcome = co_await std::move(running);
    } catch (...) {
        if (self)
            m_progress.setExporting(false); // a failed export must not stop the next one or the progress saves
        throw;
    }
    if (!self)
        co_return std::nullopt; // the reader closed: nobody to tell
    m_progress.setExporting(false);
    co_return std::optional<Outcome>(outcome);
}

// Asks for permission, then saves the column part by part for saveArticleScreenshot(), which holds
// the exporting flag around it.
QCoro::Task<ArticleContentExport::Outcome> ArticleContentExport::runPictures()
{
    QPointer self = this;
    GalleryExportService &gallery = m_gallery;
    try {
        QCoro::Task<bool> asking = gallery.ensurePermission();
        const bool allowed = co_await std::move(asking);
        // The empty Outcome is never shown: saveArticleScreenshot() finds its own self gone as
        // well and answers none.
        if (!self)
            co_return Outcome {};
        if (!allowed)
            co_return Outcome {.message = ArticleShareTexts::galleryDenied, .isError = true};
        // Checked after the permission wait, since the column may have been destroyed during it.
        if (!m_column)
            throw ExportFailure(ArticleShareTexts::contentNotReady);
        if (m_column->width() <= 0 || m_column->height() <= 0)
            throw ExportFailure(ArticleShareTexts::screenSizeUnreadable);
        // The ratio and total are fixed once for all parts, so a later setPixelRatio() cannot
        // shift the cuts.
        const qreal ratio = clampRatio(m_pixelRatio);
        const int total = totalRows(*m_column, ratio);
        if (total < 1)
            throw ExportFailure(ArticleShareTexts::screenshotFailed);
        // Height 6000 at ratio 3 gives 18000 rows, saved as parts of 8000, 8000 and 2000. Exactly
        // 8000 rows stay one picture, without a part number in the name.
        const bool cut = total > kMaxPartRows;
        int parts = 0;
        for (int y = 0; y < total;) {
            if (!self)
                co_return Outcome {}; // the reader closed between parts
            if (!m_column)
                throw ExportFailure(ArticleShareTexts::contentNotReady); // rebuilt between parts: cut short
            const int rows = std::min(total - y, kMaxPartRows);
            QByteArray png;
            {
                // Each part is rendered, encoded and released before the next one exists.
                const QImage part = renderRows(*m_column, ratio, y, rows);
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                if (part.isNull() || !part.save(&buffer, "PNG"))
                    throw ExportFailure(ArticleShareTexts::screenshotFailed);
            }
            // Counted before naming, so numbering starts at 1. The time is read anew for each
            // part, so the names of one set can differ in it as well.
            ++parts;
            const QString name
                = pictureBaseName(m_progress.article(), m_nowMs(), cut ? std::optional<int>(parts) : std::nullopt);
            QCoro::Task<bool> saving = gallery.savePngBytes(std::move(png), name);
            // A failure here ends the export, but parts saved earlier are not removed. Success
            // returns to the checks at the top of the loop before any member is used.
            if (!co_await std::move(saving))
                throw ExportFailure(downloadsFailure(gallery));
            y += rows;
        }
        // The loop's own check does not run after the last part, so it is repeated before
        // m_actions is used.
        if (!self)
            co_return Outcome {};
        const QString message = parts == 1
            ? ArticleShareTexts::screenshotSaved
            : ArticleShareTexts::screenshotPartsLead + QString::number(parts) + ArticleShareTexts::screenshotPartsMiddle
                + ArticleShareTexts::downloadsFolder + ArticleShareTexts::savedTail;
        ordered_json extra = ordered_json::object();
        extra["shareTarget"] = "screenshot";
        extra["parts"] = parts;
        m_actions.trackBottomAction(u"share"_s, u"share"_s, extra, u"share_export_screenshot"_s);
        co_return Outcome {.message = gallery.saveSuccessMessage(message), .isError = false};
    } catch (const ExportFailure &failure) {
        co_return Outcome {
            .message = ArticleShareTexts::saveErrorPrefix + ArticleShareTexts::exceptionPrefix + failure.text(),
            .isError = true};
    }
}
