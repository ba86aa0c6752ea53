// libFuzzer target for the speech model release and installed-model records (as the catalogues and the pointer
// files give them) and the version order. Every input must either give a record or fail with FormatError; a record
// written back must read as itself; comparing two versions must give opposite answers both ways round.
#include "app/models/speech_models/ai_secretary_installed_model.h"
#include "app/models/speech_models/zelmora_tts_installed_model.h"
#include "app/utils/errors/format_error.h"
#include "app/utils/speech_models/model_version.h"
#include "tests/fuzz/fuzz_support.h"

#include <QString>
#include <QUrl>
#include <cstdint>

namespace {

template<typename Record>
void roundTrip(const ordered_json &root)
{
    try {
        const Record record = Record::fromJson(root);
        // A record written to a pointer file must read back as itself.
        fuzz::check(Record::fromJson(record.toJson()) == record, "record reads back as itself");
    } catch (const FormatError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    if (const std::optional<ordered_json> root = json::parse(text)) {
        roundTrip<AiSecretaryModelRelease>(*root);
        roundTrip<AiSecretaryInstalledModel>(*root);
        roundTrip<ZelmoraTtsModelRelease>(*root);
        roundTrip<ZelmoraTtsInstalledModel>(*root);
    }
    const QString all = fuzz::text(data, size);
    const qsizetype cut = all.indexOf(u'\n');
    const QString left = cut < 0 ? all : all.left(cut);
    const QString right = cut < 0 ? QStringLiteral("1.0") : all.mid(cut + 1);
    const std::optional<int> forward = compareModelVersions(left, right);
    const std::optional<int> backward = compareModelVersions(right, left);
    fuzz::check(forward.has_value() == backward.has_value() && (!forward || *forward == -*backward),
        "versions compare oppositely both ways round", left + u'\n' + right);
    fuzz::check(compareModelVersions(left, left).value_or(0) == 0, "a version equals itself", left);
    canReplaceModelVersion(left, 1, right, 2);
    AiSecretaryModelRelease::isSafeDownloadUrl(QUrl(all));
    return 0;
}
