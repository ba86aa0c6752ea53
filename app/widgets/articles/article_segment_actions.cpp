/*
 * Offers the actions that fit a segment in a bottom sheet and maps the picked one to a handler of
 * the caller. The confirmation is a separate coroutine: the sheet's delete entry runs
 * handlers.remove directly, so a question is asked only if that handler starts one. Both functions
 * watch the page through a QPointer, because it can be destroyed while the user decides.
 */
#include "app/widgets/articles/article_segment_actions.h"

#include "app/controllers/articles/article_reader_texts.h"
#include "app/controllers/articles/segment_inline_editing.h"
#include "app/widgets/kit/confirm_dialog.h"
#include "app/widgets/kit/draggable_bottom_sheet.h"
#include "app/widgets/reader/reader_segment_action_sheet.h"

#include <QPointer>
#include <memory>

DraggableBottomSheet *openArticleSegmentActions(QWidget *page, const Segment &segment, bool zaze,
    std::function<QString(const QString &)> transform, ArticleSegmentActionHandlers handlers, const QString &objectName)
{
    using A = ReaderSegmentActions::Action;
    QList<ReaderSegmentActions::Item> items;
    if (SegmentInlineEditing::canInlineEdit(segment))
        items.append({A::Edit, ArticleReaderTexts::editSegment});
    items.append({segment.isUnderlined() ? A::RemoveUnderline : A::Underline,
        segment.isUnderlined() ? ArticleReaderTexts::removeUnderline : ArticleReaderTexts::underline});
    items.append({A::Delete, ArticleReaderTexts::deleteSegment});
    // The list's callback has to close the sheet, but the sheet is built around the list and so
    // comes later. This shared slot is captured empty and filled once the sheet exists; the
    // QPointer inside turns null if the sheet is deleted.
    auto opened = std::make_shared<QPointer<DraggableBottomSheet>>();
    auto *list = new ReaderSegmentActionSheet(
        items, zaze, std::move(transform), [opened, alive = QPointer(page), handlers = std::move(handlers)](A action) {
            std::function<void()> chosen; // a copy: closing the sheet may end this list
            switch (action) {
            case A::Edit:
                chosen = handlers.edit;
                break;
            case A::Underline:
            // One handler serves both, since the list holds just one of the two entries, picked by
            // isUnderlined().
            case A::RemoveUnderline:
                chosen = handlers.toggleUnderline;
                break;
            case A::Delete:
                chosen = handlers.remove;
                break;
            // These are not put in the list above. They leave `chosen` empty, so one of them would
            // close the sheet and do nothing more.
            case A::ReplaceImage:
            case A::BulkDelete:
            case A::Copy:
                break;
            }
            if (*opened)
                (*opened)->dismiss(); // the sheet closes before acting
            if (chosen && alive)
                chosen();
        });
    auto *sheet = new DraggableBottomSheet(page->window(), list, {0.2, 0.32, 0.6});
    sheet->setObjectName(objectName);
    *opened = sheet;
    sheet->show();
    return sheet;
}

QCoro::Task<> removeArticleSegmentIfConfirmed(QWidget *page, std::function<void()> remove)
{
    // Taken before the first suspension, while the raw pointer is still good. `remove` is a
    // by-value parameter, so it lives in the coroutine frame until the answer comes.
    QPointer alive = page;
    QCoro::Task<bool> asking = showConfirmDialog(page,
        {.title = ArticleReaderTexts::deleteSegmentTitle,
            .text = ArticleReaderTexts::deleteSegmentQuestion,
            .cancel = ArticleReaderTexts::no,
            .confirm = ArticleReaderTexts::deleteSegment,
            .destructive = true});
    const bool yes = co_await std::move(asking);
    if (alive && yes)
        remove();
}
