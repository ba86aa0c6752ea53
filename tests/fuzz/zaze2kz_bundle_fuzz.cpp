// libFuzzer target for the model bundle loader.
// Every input must either load or fail with FormatError / std::out_of_range; bundles that load are (in part) run
// through the encoder and the CTC decoder, so that odd but accepted dimensions cannot index out of bounds.
#include "app/services/zaze_to_cyrillic/zaze2kz_bundle_reader.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_engine.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_gunzip_io.h"
#include "app/utils/errors/format_error.h"

#include <QString>
#include <cstdint>
#include <stdexcept>

namespace {
void exercise(Zaze2KzCtcEngine &engine)
{
    const Zaze2KzModel &m = engine.model();
    QString chunk;
    for (int i = 0; i < 14; ++i)
        chunk += QChar(char16_t(i % 3 == 0 ? 0x0628 + i : (i % 3 == 1 ? u'x' : 0xFB50 + i)));
    const int starts[] = {0, 5, 11};
    const int ends[] = {3, 9, 13};
    engine.encoder().encodeWindowStates(chunk, 1, 13, starts, ends);
    for (int r = 0; r < 3; ++r) {
        const int length = ends[r] - starts[r];
        engine.encoder().computeWordSpanLogProbs(starts[r], length);
        const std::span<const float> rows = engine.encoder().logProbRows();
        engine.ctc().computeCaseInsensitiveCtcLogProb(rows, 2 * length, u"сәлем");
        engine.ctc().computeCaseInsensitiveCtcLogProb(rows, 2 * length, u"ьq\u0587");
        engine.ctc().decodeCtcPrefixBeam(rows, 2 * length);
    }
    (void)m;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    try {
        gunzipZaze2KzBundle(bytes);
    } catch (const FormatError &) {
    }
    Zaze2KzModel model;
    try {
        model = Zaze2KzBundleReader::readModel(bytes);
    } catch (const FormatError &) {
        return 0;
    } catch (const std::out_of_range &) {
        return 0;
    }
    // An engine allocates its work buffers (under a megabyte, zeroed); run one for a share of the accepted
    // bundles so that loading stays the bulk of the executions.
    if (size % 4 == 0) {
        Zaze2KzCtcEngine engine(std::move(model));
        exercise(engine);
    }
    return 0;
}
