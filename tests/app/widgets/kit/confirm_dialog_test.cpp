/*
 * Clicks each button of the confirm dialog while a coroutine waits for the answer, then checks the
 * answer and that the dialog is gone. The coroutine runs at once up to its wait, so the dialog can
 * be found under the window before the task is run to its end.
 */
#include "app/widgets/kit/confirm_dialog.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace confirm_dialog_test {
namespace {

QCoro::Task<> askInto(QWidget *context, std::optional<bool> *answer)
{
    *answer = co_await showConfirmDialog(context, {u"Т"_s, u"Мәтін"_s, u"Жоқ"_s, u"Иә"_s, false});
}

// Fixed fault: the dialog deleted itself on closing, which dropped the queued answer and left the caller waiting.
TEST(ConfirmDialog, EachButtonAnswersTheCallerAndTheDialogGoes)
{
    const struct {
        const char *name;
        const char *button;
        bool answer;
    } rows[] = {{"cancel", "confirm-cancel", false}, {"confirm", "confirm-accept", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeClock clock;
        QWidget window;
        // Starts empty, so a missing answer is not mistaken for the false of the cancel row.
        std::optional<bool> answer;
        QCoro::Task<> asking = askInto(&window, &answer);
        auto *dialog = window.findChild<QDialog *>(u"confirm-dialog"_s);
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QPushButton *>(QString::fromUtf8(row.button))->click();
        runTask(clock, std::move(asking));
        EXPECT_EQ(answer, row.answer);
        clock.advance(std::chrono::milliseconds(0));
        // No event loop runs here, so a deletion the dialog has put off happens only when such
        // events are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.findChild<QDialog *>(u"confirm-dialog"_s), nullptr);
    }
}

} // namespace
} // namespace confirm_dialog_test
