/*
 * Checks how voice notes are put in order before an export, first through the pure move function
 * and then through the dialog. The dialog test starts the choosing coroutine, finds the opened
 * dialog among the application's top-level widgets, drives it by hand and only then awaits the
 * task for its answer. Notes are compared by id alone, so `ids()` reduces each result to a short
 * list of letters.
 */
#include "app/widgets/secretary/ai_voice_export_actions.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QList<AiVoiceNote> threeNotes()
{
    QList<AiVoiceNote> notes;
    for (const QString &id : {u"a"_s, u"b"_s, u"c"_s}) {
        AiVoiceNote note;
        note.id = id;
        note.name = u"Дыбыс жазбасы "_s + id;
        note.seconds = 2.2;
        notes << note;
    }
    return notes;
}

QStringList ids(const QList<AiVoiceNote> &notes)
{
    QStringList found;
    for (const AiVoiceNote &note : notes)
        found << note.id;
    return found;
}

VoiceExportOrderDialog *openDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // The visibility test matters because a dialog that was already answered may still exist
        // as a hidden top-level widget when the next one is looked up.
        if (auto *dialog = qobject_cast<VoiceExportOrderDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

TEST(VoiceExportOrder, MovesARowAsTheListReportsIt)
{
    const struct {
        int from;
        int to;
        // The target is a gap counted before the row is taken out, so a move down lands one place
        // earlier: 0 to 2 removes a and inserts it at index 1, giving b, a, c. A move up needs no
        // such shift.
        QStringList order;
    } rows[] = {{0, 3, {u"b"_s, u"c"_s, u"a"_s}}, {2, 0, {u"c"_s, u"a"_s, u"b"_s}}, {1, 1, {u"a"_s, u"b"_s, u"c"_s}},
        {0, 2, {u"b"_s, u"a"_s, u"c"_s}}};
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.from << "->" << row.to);
        EXPECT_EQ(ids(moveVoiceExportItem(threeNotes(), row.from, row.to)), row.order);
    }
}

TEST(VoiceExportOrder, ConfirmGivesTheChosenOrderAndCancelNone)
{
    FakeClock clock;
    QCoro::Task<std::optional<QList<AiVoiceNote>>> choosing = chooseVoiceExportOrder(nullptr, threeNotes());
    VoiceExportOrderDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QWidget *firstRow = dialog->findChild<QWidget *>(u"voice-export-order-a"_s);
    ASSERT_NE(firstRow, nullptr);
    EXPECT_EQ(firstRow->findChildren<QLabel *>().first()->text(), u"1"_s);
    dialog->moveItem(0, 3);
    // No event loop runs here, so deferred deletions are flushed by hand; otherwise the lookup by
    // name below could find the old row of a, still numbered 1.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the rows built before the move
    EXPECT_EQ(
        dialog->findChild<QWidget *>(u"voice-export-order-a"_s)->findChildren<QLabel *>().first()->text(), u"3"_s);
    dialog->findChild<QPushButton *>(u"ai-audio-export-confirm"_s)->click();
    const std::optional<QList<AiVoiceNote>> chosen = runTask(clock, std::move(choosing));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(ids(*chosen), (QStringList {u"b"_s, u"c"_s, u"a"_s}));

    QCoro::Task<std::optional<QList<AiVoiceNote>>> cancelling = chooseVoiceExportOrder(nullptr, threeNotes());
    ASSERT_NE(openDialog(), nullptr);
    openDialog()->reject();
    EXPECT_EQ(runTask(clock, std::move(cancelling)), std::nullopt);
}

} // namespace
