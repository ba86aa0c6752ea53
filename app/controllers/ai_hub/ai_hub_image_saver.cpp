/*
 * Downloads generated images, converts them to PNG and passes them to the export service. The
 * manual save and the automatic queue share downloadAndSaveImage(), which announces a success
 * itself and throws on failure: saveGeneratedImage() turns the exception into a notice,
 * runAutoSaves() drops it. m_hub is a plain reference, so the coroutines hold a QPointer to the
 * hub and test it after a wait before they use m_hub again.
 */
#include "app/controllers/ai_hub/ai_hub_image_saver.h"

#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/platform/http/http_client.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/clock.h"
#include "app/utils/errors/user_error.h"
#include "engine/thread_hand_off.h"

#include <QBuffer>
#include <QImage>

using namespace Qt::StringLiterals;

namespace {

// The bytes of a PNG, JPEG, WebP or GIF body as PNG; none for anything else.
std::optional<QByteArray> asPngBytes(const QByteArray &body)
{
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // A PNG body is returned as it came, without being decoded here.
    if (body.startsWith(png))
        return body;
    const bool jpeg = body.startsWith("\xFF\xD8\xFF");
    const bool gif = body.startsWith("GIF87a") || body.startsWith("GIF89a");
    // RIFF is a container shared with other formats such as WAV, so the type at offset 8 is
    // compared too. That takes 12 bytes: 8 before the type and 4 for it.
    const bool webp = body.size() >= 12 && body.startsWith("RIFF") && body.mid(8, 4) == "WEBP";
    if (!jpeg && !gif && !webp)
        return std::nullopt;
    // A matching signature doesn't prove that the rest decodes; a damaged body, or a format Qt has
    // no plugin for, gives a null image and so no result.
    const QImage image = QImage::fromData(body);
    if (image.isNull())
        return std::nullopt;
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return encoded;
}

} // namespace

AiHubImageSaver::AiHubImageSaver(AiHubController &hub)
    : m_hub(hub)
{
}

void AiHubImageSaver::autoSaveNewlyCompletedImages(const QList<AiAssistantTextJob> &jobs)
{
    for (const AiAssistantTextJob &job : jobs) {
        if (!job.isCompleted() || job.id.isEmpty() || m_hub.state().autoSavedImageJobIds.contains(job.id))
            continue;
        // Marked before the download, so neither a failure nor an overlapping refresh saves it again.
        m_hub.bookkeeping().autoSavedImageJobIds.insert(job.id);
        // The image address is preferred and the result text is the fallback. If both are blank,
        // the job stays marked but nothing is queued.
        const QString address
            = job.imageUrl && !job.imageUrl->isEmpty() ? *job.imageUrl : job.resultText.value_or(QString());
        if (!address.trimmed().isEmpty())
            m_autoSaveQueue.append(address);
    }
    // A running runAutoSaves() picks up new entries in its own loop, so another is started only
    // when none is active.
    if (!m_autoSaving && !m_autoSaveQueue.isEmpty())
        GlobalErrorHandler::startGuarded(runAutoSaves());
}

QCoro::Task<> AiHubImageSaver::runAutoSaves()
{
    QPointer<AiHubController> self = &m_hub;
    m_autoSaving = true;
    // self is tested first, because m_hub can't be used once the hub is gone. The queue is read
    // anew each round, which brings in addresses appended during a download.
    while (self && !m_hub.isDisposed() && !m_autoSaveQueue.isEmpty()) {
        const QString address = m_autoSaveQueue.takeFirst();
        try {
            co_await downloadAndSaveImage(address, AiHubTexts::imageAutoSaved);
        } catch (...) {
            // An automatic save fails quietly; the job stays marked.
        }
    }
    if (self)
        m_autoSaving = false;
}

QString AiHubImageSaver::buildGeneratedImageFileName(const QUrl &url) const
{
    // The path excludes the query: "/a/cat.webp?x=1" gives "cat.webp". A last segment without a
    // dot, as in "/a/image", gets a name built from the current time.
    const QString path = url.path();
    const QString last = path.mid(path.lastIndexOf(u'/') + 1).trimmed();
    if (!last.isEmpty() && last.contains(u'.'))
        return last;
    return u"ai_image_"_s + QString::number(m_hub.clock().nowUtcMs()) + u".png"_s;
}

QCoro::Task<bool> AiHubImageSaver::downloadAndSaveImage(QString address, QString successMessage)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // Only the server's https addresses are fetched.
    if (!url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty())
        throw UserError(AiHubTexts::imageAddressInvalid);
    QPointer<AiHubController> self = &m_hub;
    GalleryExportService *downloads = m_hub.dependencies().downloads;
    HttpRequest request("GET", url);
    request.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(AiHubController::kImageDownloadTimeout);
    const HttpResponse response = co_await m_hub.dependencies().imageDownloads->send(std::move(request));
    if (!self || m_hub.isDisposed())
        co_return false;
    if (!response.isSuccess())
        throw UserError(AiHubTexts::imageDownloadFailed + QString::number(response.status) + u")"_s);
    // An empty body and one above the size limit end in the same error text.
    if (response.body.isEmpty() || response.body.size() > AiHubController::kMaxImageBytes)
        throw UserError(AiHubTexts::imageEmpty);
    // The decoding runs on a worker, which gets its own copy of the body and touches nothing of
    // the hub.
    QCoro::Task<std::optional<QByteArray>> converting
        = threadHandOff::run([body = response.body] { return asPngBytes(body); });
    const std::optional<QByteArray> png = co_await std::move(converting);
    if (!self || m_hub.isDisposed())
        co_return false;
    if (!png)
        throw UserError(AiHubTexts::imageEmpty);
    QString baseName = buildGeneratedImageFileName(url);
    // The old extension is cut off because the data is PNG by now: "cat.webp" becomes "cat",
    // "a.b.jpg" becomes "a.b".
    baseName = baseName.left(baseName.lastIndexOf(u'.'));
    const bool permitted = co_await downloads->ensurePermission();
    if (!self || m_hub.isDisposed())
        co_return false;
    // A refusal shows its own notice and returns false instead of throwing, so
    // saveGeneratedImage() adds no second message.
    if (!permitted) {
        m_hub.showNotice(AiHubTexts::savePermissionRefused, true);
        co_return false;
    }
    const bool saved = co_await downloads->savePngBytes(*png, baseName);
    if (!self || m_hub.isDisposed())
        co_return false;
    if (saved) {
        m_hub.showNotice(downloads->saveSuccessMessage(successMessage));
        co_return true;
    }
    const std::optional<QString> why = downloads->lastError();
    // The service's reason is added after a colon only if it has one.
    throw UserError(AiHubTexts::saveFailed + (why && !why->isEmpty() ? u": "_s + *why : QString()));
}

QCoro::Task<> AiHubImageSaver::saveGeneratedImage(QString url)
{
    // savingImage keeps manual saves from overlapping each other. The automatic queue has its own
    // flag, so both kinds can run at the same time.
    if (url.isEmpty() || m_hub.state().savingImage || m_hub.isDisposed())
        co_return;
    QPointer<AiHubController> self = &m_hub;
    m_hub.updateState([](AiHubState &state) { state.savingImage = true; });
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> saving = downloadAndSaveImage(url, AiHubTexts::imageSaved);
        co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The failure is shown only after the check on self, since showing it needs the hub.
    if (failure)
        m_hub.showNotice(AiHubController::formatError(failure, AiHubTexts::imageSaveFailed), true);
    m_hub.updateState([](AiHubState &state) { state.savingImage = false; });
}
