#pragma once

#include <QList>
#include <QScrollArea>
#include <functional>

// The scroll mode's list of a book's segments: a spacer, the segments, a spacer. Only the items near the
// viewport are built; the others take their estimated (or last measured) height, so a long book opens at once.
// The item at the top of the viewport stays in place when the items above it are built or measured.
class ReaderScrollList : public QScrollArea {
    Q_OBJECT

public:
    using Builder = std::function<QWidget *(int position)>;
    using Estimate = std::function<int(int position)>;

    // Built beyond the viewport, above and below.
    static constexpr int kDefaultCacheExtent = 250;
    // While a PDF export captures the list.
    static constexpr int kExportCacheExtent = 2400;
    static constexpr int kTopSpace = 16;

    explicit ReaderScrollList(QWidget *parent = nullptr);

    // Drops every built item and shows `count` segments.
    void setContent(int count, Builder builder, Estimate estimate);
    // The free space under the last segment: more while the read-aloud dock floats over the text.
    void setBottomSpace(int pixels);
    int bottomSpace() const { return m_bottomSpace; }
    void setCacheExtent(int pixels);
    int cacheExtent() const { return m_cacheExtent; }

    int count() const { return int(m_items.size()); }
    // The built view of a segment, null when it is not built.
    QWidget *builtItem(int position) const;
    int builtCount() const;
    // The offset of a segment's top in the list.
    int offsetOf(int position) const;
    // Drops the built view of one segment (its marks changed); it is built again when in view.
    void rebuildItem(int position);
    // Drops every built view (the editing tools changed how segments show), keeping the place.
    void rebuildBuiltItems();
    // The segments at least partly inside the viewport, in list order.
    QList<int> visiblePositions() const;
    // Lays out and builds what the viewport needs now.
    void relayout();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Item {
        QWidget *view = nullptr;
        int height = 0;
        bool measured = false;
    };

    int heightOf(QWidget *view, int width) const;

    QWidget *m_canvas;
    QList<Item> m_items;
    Builder m_builder;
    int m_bottomSpace = 30;
    int m_cacheExtent = kDefaultCacheExtent;
    bool m_laying = false;
    bool m_settling = false;
};
