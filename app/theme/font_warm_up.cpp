#include "app/theme/font_warm_up.h"

#include "app/models/segments/text_style.h"
#include "app/platform/asset_bundle.h"
#include "app/theme/app_fonts.h"
#include "engine/thread_hand_off.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFuture>
#include <QMutex>
#include <qcoro/qcorofuture.h>
#include <optional>

namespace {

QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

// Empty until started: a default future counts as finished.
std::optional<QFuture<void>> &work()
{
    static std::optional<QFuture<void>> future;
    return future;
}

void warmUp(const AssetBundle &bundle)
{
    // The font database is thread-safe; the font engines a worker makes are its own, but the system font list
    // and the fallback families it resolves are shared with the UI thread.
    AppFonts::install(bundle);
    const QString sample = QStringLiteral("Zelmora Қазақ тілі 0123");
    for (const QFont &font : {QFont(), AppFonts::fontFor(TextStyle {.fontSize = 32})}) {
        const QFontMetrics metrics(font);
        (void)metrics.horizontalAdvance(sample);
    }
}

} // namespace

void FontWarmUp::start(const AssetBundle &bundle)
{
    const QMutexLocker guard(&lock());
    if (work())
        return;
    work() = threadHandOff::spawn([bundle]() { warmUp(bundle); });
    // A process that ends early (a failed start-up, a test) must not take the font database away under the
    // worker: the application's destructor waits for it while the database still stands.
    if (QCoreApplication::instance())
        qAddPostRoutine(&FontWarmUp::wait);
}

QCoro::Task<> FontWarmUp::ready()
{
    std::optional<QFuture<void>> future;
    {
        const QMutexLocker guard(&lock());
        future = work();
    }
    if (future && !future->isFinished())
        co_await *future;
}

void FontWarmUp::wait()
{
    std::optional<QFuture<void>> future;
    {
        const QMutexLocker guard(&lock());
        future = work();
    }
    if (future)
        future->waitForFinished();
}
