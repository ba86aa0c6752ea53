#include "app/widgets/kit/dialog_finished.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <optional>

namespace dialog_finished_test {
namespace {

QCoro::Task<> waitInto(QDialog *dialog, std::optional<int> *result)
{
    *result = co_await dialogFinished(dialog);
}

// The result reaches the caller on a later turn, also when the dialog deletes itself in between.
TEST(DialogFinished, TheResultComesOnALaterTurnEvenIfTheDialogWentMeanwhile)
{
    QWidget window;
    auto *dialog = new QDialog(&window);
    std::optional<int> result;
    QCoro::Task<> waiting = waitInto(dialog, &result);
    dialog->open();
    dialog->accept();
    EXPECT_FALSE(result) << "not inside the dialog's own signal";
    delete dialog;
    EXPECT_FALSE(result);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(result, QDialog::Accepted);
}

// Fixed fault: a dialog its window took down at exit never finished, and the wait for it was lost with its coroutine
// frame (a leak at every exit with a dialog open).
TEST(DialogFinished, ADialogGoneUnfinishedEndsTheWaitAtOnceAsRejected)
{
    auto window = std::make_unique<QWidget>();
    auto *dialog = new QDialog(window.get());
    std::optional<int> result;
    QCoro::Task<> waiting = waitInto(dialog, &result);
    dialog->open();
    window.reset();
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(waiting.isReady());
}

} // namespace
} // namespace dialog_finished_test
