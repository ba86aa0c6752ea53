#include "app/theme/font_warm_up.h"

#include "app/platform/files/asset_bundle.h"
#include "app/theme/app_fonts.h"
#include "app/theme/text_style.h"
#include "engine/thread_hand_off.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMutex>
#include <optional>

namespace {

QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

// Empty until started.
std::optional<threadHandOff::Spawned<void>> &work()
{
    static std::optional<threadHandOff::Spawned<void>> started;
    return started;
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
    std::optional<threadHandOff::Spawned<void>> started;
    {
        const QMutexLocker guard(&lock());
        started = work();
    }
    if (started && !started->isFinished()) {
        QCoro::Task<> finished = started->result();
        co_await std::move(finished);
    }
}

void FontWarmUp::wait()
{
    std::optional<threadHandOff::Spawned<void>> started;
    {
        const QMutexLocker guard(&lock());
        started = work();
    }
    if (started)
        started->waitForResult();
}
