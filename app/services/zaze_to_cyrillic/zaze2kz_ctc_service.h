#pragma once

#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_engine.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <qcoro/qcorotask.h>

class Clock;
namespace threadHandOff {
template<typename T>
class Spawned;
}

// The entry to on-device Zaze-to-Cyrillic conversion: loads the engine from the model asset once (on a worker,
// and only when the first conversion asks for it), converts with it and tidies Latin/Cyrillic look-alikes. A failed
// load is not kept, so the next conversion tries again. Safe to use from several threads at once.
class Zaze2KzCtcService {
public:
    using Engine = std::shared_ptr<Zaze2KzCtcEngine>;
    // Reads the gzip model asset; throws when it cannot (a missing asset included). Runs on a worker thread.
    using AssetReader = std::function<QByteArray()>;

    static constexpr char kAssetPath[] = "assets/runtime/r6_zaze2kz_ctc.gz";

    Zaze2KzCtcService(Clock &clock, AssetReader readAsset);
    Zaze2KzCtcService(const Zaze2KzCtcService &) = delete;
    Zaze2KzCtcService &operator=(const Zaze2KzCtcService &) = delete;

    // Reads kAssetPath from the application's asset bundle; throws AssetBundle::Error when it is missing.
    static QByteArray readApplicationAsset();

    // The Cyrillic text; the empty text for a blank input (without loading anything). Load and conversion
    // failures reach the caller.
    QCoro::Task<QString> zaze2kaz(QString text);
    // The engine, loading it at most once however many callers ask at the same time.
    QCoro::Task<Engine> loadDefault();
    static QString normalizeMixedLatinCyrillicTokens(const QString &text);

private:
    struct LoadOutcome {
        Engine engine;
        std::exception_ptr error;
    };
    static LoadOutcome loadFromBundle(const AssetReader &readAsset);

    Clock &m_clock;
    AssetReader m_readAsset;
    std::mutex m_mutex; // guards the two slots below
    Engine m_engine;
    std::shared_ptr<const threadHandOff::Spawned<LoadOutcome>> m_loading; // the load in flight
};
