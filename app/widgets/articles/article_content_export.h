#pragma once

#include "app/models/articles/article_model.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class ArticleReaderBarActions;
class ArticleReadingProgress;
class FileOpener;
class GalleryExportService;
class QPainter;

// The reader's two exports of the laid-out content column. The column is rendered region by region
// (QWidget::render), never scrolled through: a PDF of A4 pages whose text stays text, or PNG parts of at most 8000
// rows, each rendered and saved before the next, so a long article at ratio 3 never becomes one huge bitmap.
// Saved into Downloads; the PDF is then handed to the desktop.
class ArticleContentExport : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPartRows = 8000;
    static constexpr double kPageSliceRatio = 1.414;

    // What the snack bar says.
    struct Outcome {
        QString message;
        bool isError = false;
    };

    ArticleContentExport(ArticleReadingProgress &progress, ArticleReaderBarActions &actions,
        GalleryExportService &gallery, FileOpener &opener, std::function<qint64()> nowMs, QObject *parent = nullptr);

    // The laid-out content column (none while the article is not shown) and the screen's pixel ratio.
    void setColumn(QWidget *column) { m_column = column; }
    void setPixelRatio(qreal ratio) { m_pixelRatio = ratio; }

    // None: no article, or an export already runs.
    QCoro::Task<std::optional<Outcome>> exportPdf();
    // None: an export already runs.
    QCoro::Task<std::optional<Outcome>> saveArticleScreenshot();

    // The title in its own letters with path characters, separators and controls made "_"; "Maqala" when no letter
    // or digit is left.
    static QString pdfBaseName(const std::optional<ArticleModel> &article);
    // "article_<id>_<ms>" with "_part<n>" when the picture is cut into parts.
    static QString pictureBaseName(const std::optional<ArticleModel> &article, qint64 nowMs, std::optional<int> part);
    // The ratio clamped into 1..3.
    static qreal clampRatio(qreal ratio);
    // Pixel rows of the whole column at the ratio.
    static int totalRows(const QWidget &column, qreal ratio);
    // Pixel rows of one PDF page: round(width x ratio x 1.414).
    static int pageSliceRows(const QWidget &column, qreal ratio);
    // The A4 document of the column: page n shows rows [nH, (n+1)H), scaled to the page width, the last one
    // centred; empty when the column has no size.
    static QByteArray renderPdf(QWidget &column, qreal ratio);
    // Rows [firstRow, firstRow + rows) of the column at the ratio, as an RGB picture.
    static QImage renderRows(QWidget &column, qreal ratio, int firstRow, int rows);

private:
    QCoro::Task<std::optional<Outcome>> runPdf();
    QCoro::Task<Outcome> runPictures();

    ArticleReadingProgress &m_progress;
    ArticleReaderBarActions &m_actions;
    GalleryExportService &m_gallery;
    FileOpener &m_opener;
    std::function<qint64()> m_nowMs;
    QPointer<QWidget> m_column;
    qreal m_pixelRatio = 1;
};
