/*
 * Checks how AiSecretaryModelPanelState::from turns plain facts about the speech model into the
 * texts, buttons and progress of a settings panel. The cases start from one base, an installed
 * model with an update that can be downloaded, and flip the few flags that matter to them. The
 * first test fixes which status wins when several could apply, and the second covers the remaining
 * fields.
 */
#include "app/services/speech_models/ai_secretary_model_panel_state.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Facts = AiSecretaryModelPanelState::Facts;

// The base for nearly all cases. Flags not set here keep the defaults of Facts, so a case that
// needs busy, an error or a pending update has to set it.
Facts installedWithUpdate()
{
    Facts facts;
    facts.installed = facts.localRuntimeAvailable = true;
    facts.available = facts.availableRuntimeSupported = facts.needsUpdate = facts.canDownloadAvailable = true;
    facts.availableSizeBytes = 157286400; // exactly 150 MiB
    return facts;
}

} // namespace

TEST(AiSecretaryModelPanelState, ShowsTheFirstStatusLineThatApplies)
{
    Facts downloading = installedWithUpdate();
    downloading.installed = downloading.localRuntimeAvailable = false;
    downloading.busy = downloading.downloading = true;
    downloading.downloadProgress = 0.37;
    Facts pending = installedWithUpdate();
    pending.updatePending = true;
    Facts installedUnusable = installedWithUpdate();
    installedUnusable.localRuntimeAvailable = installedUnusable.availableRuntimeSupported = false;
    installedUnusable.incompatibleUpdate = true;
    installedUnusable.canDownloadAvailable = false;
    // Dropping the two installed flags turns the same offer from an update into a first download,
    // which changes the main button's label.
    Facts readyToDownload = installedWithUpdate();
    readyToDownload.installed = readyToDownload.localRuntimeAvailable = false;
    // Copied from readyToDownload, so nothing is installed; it shows the same texts as
    // installedUnusable, where a model is on the device but cannot run.
    Facts unsupported = readyToDownload;
    unsupported.availableRuntimeSupported = unsupported.canDownloadAvailable = false;
    // Overlapping facts settle the order: pending is also installed, yet shows the waiting line,
    // and downloading also has a model on offer, yet shows the download. Checking is open in each
    // row except the busy one.
    const struct {
        const char *name;
        Facts facts;
        QString status;
        QString mainLabel;
        bool mainEnabled;
        bool checkEnabled;
    } rows[] = {
        {"downloading", downloading, u"Жүктелуде"_s, u"Тану мүмкіндігін жүктеу"_s, false, false},
        {"updatePending", pending, u"Жаңа нұсқа дайын · Жұмыс аяқталғанда ауысады"_s, u"Тану мүмкіндігін жаңарту"_s,
            true, true},
        {"installedUnusable", installedUnusable, u"Тану әзірге қолжетімсіз"_s, u"Тану әзірге қолжетімсіз"_s, false,
            true},
        {"installed", installedWithUpdate(), u"Тануға дайын"_s, u"Тану мүмкіндігін жаңарту"_s, true, true},
        {"nothingAvailable", Facts {}, u"Тану мүмкіндігі әзірленуде"_s, u"Тану мүмкіндігін жүктеу"_s, false, true},
        {"readyToDownload", readyToDownload, u"Жүктеуге дайын"_s, u"Тану мүмкіндігін жүктеу"_s, true, true},
        {"unsupported", unsupported, u"Тану әзірге қолжетімсіз"_s, u"Тану әзірге қолжетімсіз"_s, false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const AiSecretaryModelPanelState state = AiSecretaryModelPanelState::from(row.facts);
        EXPECT_EQ(state.status, row.status);
        EXPECT_EQ(state.mainLabel, row.mainLabel);
        EXPECT_EQ(state.mainEnabled, row.mainEnabled);
        EXPECT_EQ(state.checkEnabled, row.checkEnabled);
    }
}

TEST(AiSecretaryModelPanelState, ShowsTheUpdateItsSizeProgressNotesAndTheErrorAsTheUserReadsIt)
{
    AiSecretaryModelPanelState state = AiSecretaryModelPanelState::from(installedWithUpdate());
    EXPECT_TRUE(state.updateAvailable);
    // 157286400 / (1024 * 1024) = 150, shown with one decimal.
    EXPECT_EQ(state.fileSize, u"Файл көлемі: 150.0 МБ"_s);
    EXPECT_FALSE(state.showProgress);
    EXPECT_EQ(state.note, u"Дыбыс құрылғыда танылады."_s);
    EXPECT_EQ(state.incompatibleNote, std::nullopt);
    // Compares just the first 20 characters, enough to tell this explanation from the one for an
    // unusable model below.
    EXPECT_EQ(state.explanation.left(20), u"Алғаш қолданғанда қа"_s);

    Facts downloading = installedWithUpdate();
    downloading.busy = downloading.downloading = true;
    downloading.downloadProgress = 0.37;
    // A raw technical text goes in, and the panel must show a Kazakh sentence about the connection
    // instead.
    downloading.error = u"socket closed"_s;
    state = AiSecretaryModelPanelState::from(downloading);
    EXPECT_TRUE(state.showProgress);
    EXPECT_EQ(state.progress, 0.37);
    EXPECT_EQ(state.error, u"Интернет байланысын тексеріп, қайта көріңіз."_s);

    Facts checking = installedWithUpdate();
    // Busy without downloading is a check, which has no fraction to show even though an update is
    // on offer.
    checking.busy = true;
    EXPECT_EQ(AiSecretaryModelPanelState::from(checking).progress, std::nullopt); // indeterminate

    Facts incompatible = installedWithUpdate();
    // The installed files are kept but cannot run, so the note says that no new download is needed
    // while a second note asks for an app update.
    incompatible.localRuntimeAvailable = incompatible.availableRuntimeSupported = false;
    incompatible.incompatibleUpdate = true;
    state = AiSecretaryModelPanelState::from(incompatible);
    EXPECT_EQ(state.note, u"Қажетті файлдар сақталған. Қайта жүктеу қажет емес."_s);
    EXPECT_EQ(state.incompatibleNote, u"Осы жаңарту үшін қолданбаны жаңартыңыз. Қазіргі нұсқа сақталды."_s);
    EXPECT_EQ(state.explanation, u"Бұл құрылғыда дыбысты тану әзірге қолжетімсіз. Қолданбаны жаңартып көріңіз."_s);
}
