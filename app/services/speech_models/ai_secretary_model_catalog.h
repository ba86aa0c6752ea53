#pragma once

#include "app/models/speech_models/ai_secretary_model_release.h"
#include "app/utils/async/cancellation.h"
#include "app/utils/network/http_headers.h"

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class HttpClient;

// Which catalogue a release came from; the download path depends on it.
enum class ModelCatalogOrigin { None, Unified, Legacy };

// A catalogue's answer: its best usable release (none when it offers nothing usable) and its revision.
struct AiSecretaryCatalogResult {
    std::optional<AiSecretaryModelRelease> model;
    qint64 revision = 0;
    ModelCatalogOrigin origin = ModelCatalogOrigin::None;
};

// The two catalogues that publish the speech recognition model: the unified model catalogue (best effort) and
// the voice secretary's older one. Both are asked on every check, side by side, and the better answer wins.
class AiSecretaryModelCatalog {
public:
    // The request headers; throws AiSecretaryRuntimeException with code kSignInRequired when nobody is signed in.
    using HeaderSource = std::function<QCoro::Task<HttpHeaders>()>;
    static constexpr std::chrono::seconds kHeadersLimit {15};
    static constexpr std::chrono::seconds kBodyLimit {15};
    // The most entries of a catalogue's list that are read, and the largest catalogue read at all (a few
    // kilobytes is usual; 20 MB held the UI thread for seconds).
    static constexpr size_t kMaxEntries = 64;
    static constexpr qsizetype kMaxBytes = 1024 * 1024;

    AiSecretaryModelCatalog(HttpClient &client, Clock &clock, HeaderSource headers);

    // None when no catalogue answered usefully; throws what the legacy catalogue threw when the unified one has
    // no model either, and the sign-in failure when signed out with nothing in the unified catalogue. A cancelled
    // stop aborts the calls and throws OperationCancelled.
    QCoro::Task<std::optional<AiSecretaryCatalogResult>> resolve(CancellationToken stop = {});
    // Never throws: any failure is none.
    QCoro::Task<std::optional<AiSecretaryCatalogResult>> fetchUnified(HttpHeaders headers, CancellationToken stop = {});
    // Throws FormatError, ModelStateError, AiSecretaryRuntimeException (sign-in) and network failures.
    QCoro::Task<std::optional<AiSecretaryCatalogResult>> fetchLegacy(HttpHeaders headers, CancellationToken stop = {});

private:
    QCoro::Task<std::optional<AiSecretaryCatalogResult>> unifiedOrThrow(HttpHeaders headers, CancellationToken stop);

    HttpClient &m_client;
    Clock &m_clock;
    HeaderSource m_headers;
};
