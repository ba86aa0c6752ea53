#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <memory>

class QPainter;
class QPdfWriter;

// A paragraph of styled text for a PDF page: the text, its formats, direction and alignment.
struct RichText {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    QFont font;
    double extraSpacing = 0; // added below every line
    Qt::LayoutDirection direction = Qt::LeftToRight;
    Qt::Alignment alignment = Qt::AlignLeft; // absolute
};

// Rich text broken into lines of one width; Qt's bidirectional algorithm and shaping order right-to-left text.
class TextBox {
public:
    TextBox(const RichText &rich, double width);

    double height() const { return m_height; }
    double firstLineHeight() const;
    // The widest line's natural width, and where the first line's ink starts.
    double naturalWidth() const;
    double lineLeft() const;
    int lineCount() const;
    // The line's top and height, from the box's top.
    std::pair<double, double> lineBand(int index) const;
    void draw(QPainter &painter, QPointF topLeft) const;
    void drawLine(QPainter &painter, int index, QPointF boxTopLeft) const;

private:
    std::shared_ptr<QTextLayout> m_layout;
    double m_extra = 0;
    double m_height = 0;
};

// The text area of the pages being written: where the next block goes, page breaks and page numbers. The page
// number sits 6 points below the text area; when the bottom margin leaves it no room on the page, the text area
// ends higher, so that the number stays on the page, clear of the text.
class Flow {
public:
    static constexpr double kFooterGap = 6;
    // The least room left below the page number.
    static constexpr double kFooterInset = 4;

    Flow(QPdfWriter &writer, QPainter &painter, QRectF area, double pageHeight, QFont footerFont, QColor footerColour);

    QPainter &painter() { return m_painter; }
    const QRectF &area() const { return m_area; }
    double y() const { return m_y; }
    void space(double height) { m_y += height; }
    // Starts a new page unless `height` fits below or the page is still empty.
    void ensure(double height);
    bool fitsOnAPage(double height) const { return height <= m_area.height(); }
    // Draws the box's lines, moving to a new page between lines where the page is full.
    void flowLines(const TextBox &box, double x);
    void newPage();
    // Numbers the last page.
    void finish();

private:
    void drawFooter();

    QPdfWriter &m_writer;
    QPainter &m_painter;
    QRectF m_area;
    QFont m_footerFont;
    QColor m_footerColour;
    double m_y;
    int m_page = 1;
};
