#pragma once

#include "app/models/segments/segment_model.h"
#include "app/widgets/segments/segment_media_services.h"
#include "app/widgets/segments/shared_segment_options.h"

#include <QList>
#include <QWidget>
#include <optional>

class SharedSegmentRenderer;

// An article's segments as one non-scrolling column (the page around it scrolls), each drawn by the shared
// segment renderer with the article spacing. Only the last book card is shown, at the end.
class ArticleSegmentsView : public QWidget {
    Q_OBJECT
public:
    // settings: the reading settings; none: those of the settings controller provided above `parent`.
    ArticleSegmentsView(QList<Segment> segments, std::optional<SegmentSettings> settings,
        SegmentRenderOptions::TextTransform textTransform, std::optional<Qt::LayoutDirection> textDirection,
        SharedSegmentOptions::BookTap onBookTap, SegmentMediaServices services = {}, QWidget *parent = nullptr);

    // The segments in order, every book card with a book taken out and the last of them put at the end.
    static QList<Segment> displaySegments(const QList<Segment> &segments);
    const QList<SharedSegmentRenderer *> &items() const { return m_items; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    QList<SharedSegmentRenderer *> m_items;
};
