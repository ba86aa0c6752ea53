#pragma once

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class DraggableBottomSheet;
class QWidget;
class Segment;

// What the article pages do with a segment chosen in its action sheet.
struct ArticleSegmentActionHandlers {
    std::function<void()> edit;
    std::function<void()> toggleUnderline;
    std::function<void()> remove;
};

// Opens the article pages' segment sheet (edit when the segment can be edited in place, underline or its removal,
// delete) over the page's window; the sheet closes before it acts, and a page gone by then is not acted for. Under
// Zaze the texts pass the transform.
DraggableBottomSheet *openArticleSegmentActions(QWidget *page, const Segment &segment, bool zaze,
    std::function<QString(const QString &)> transform, ArticleSegmentActionHandlers handlers,
    const QString &objectName);

// Asks before a segment is deleted; `remove` runs when the delete button was pressed and the page is still there.
QCoro::Task<> removeArticleSegmentIfConfirmed(QWidget *page, std::function<void()> remove);
