#include "app/widgets/kit/draggable_bottom_sheet.h"

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace draggable_bottom_sheet_test {
namespace {

QCoro::Task<> waitInto(QPointer<DraggableBottomSheet> sheet, int *resumed)
{
    co_await DraggableBottomSheet::untilClosed(sheet);
    ++*resumed;
}

// A dismissed sheet ends its waits on a later turn, once, however often it is dismissed.
TEST(DraggableBottomSheet, ADismissEndsTheWaitOnceOnALaterTurn)
{
    QWidget window;
    window.resize(400, 600);
    QPointer<DraggableBottomSheet> sheet = new DraggableBottomSheet(&window, new QLabel);
    int resumed = 0;
    QCoro::Task<> waiting = waitInto(sheet, &resumed);
    sheet->dismiss();
    sheet->dismiss();
    EXPECT_EQ(resumed, 0) << "not inside the dismiss";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(resumed, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
    EXPECT_EQ(resumed, 1);
}

// Fixed fault: a sheet its window took down with it at exit never closed, and the wait for it was lost with its
// coroutine frame (a leak at every exit with a sheet open).
TEST(DraggableBottomSheet, ASheetGoneWithItsWindowEndsTheWaitAtOnce)
{
    auto window = std::make_unique<QWidget>();
    QPointer<DraggableBottomSheet> sheet = new DraggableBottomSheet(window.get(), new QLabel);
    int resumed = 0;
    QCoro::Task<> waiting = waitInto(sheet, &resumed);
    window.reset();
    EXPECT_EQ(resumed, 1);
    EXPECT_TRUE(waiting.isReady());
}

} // namespace
} // namespace draggable_bottom_sheet_test
