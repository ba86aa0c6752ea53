/*
 * Loads the engine on first use, shares it between callers and runs each text through it, then
 * through the look-alike normalizer. Under m_mutex, m_engine holds the finished engine and
 * m_loading the load that concurrent callers wait on together. The mutex is never held across a
 * co_await.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_service.h"

#include "app/platform/files/asset_bundle.h"
#include "app/platform/system/system_clock.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_lookalike_normalizer.h"
#include "app/utils/async/clock.h"
#include "engine/thread_hand_off.h"

Zaze2KzCtcService::Zaze2KzCtcService(Clock &clock, AssetReader readAsset)
    : m_clock(clock)
    , m_readAsset(std::move(readAsset))
{
}

QByteArray Zaze2KzCtcService::readApplicationAsset()
{
    return AssetBundle::root().load(QString::fromLatin1(kAssetPath));
}

Zaze2KzCtcService::LoadOutcome Zaze2KzCtcService::loadFromBundle(const AssetReader &readAsset)
{
    try {
        return {Engine(Zaze2KzCtcEngine::fromGzipBytes(readAsset())), nullptr};
    } catch (...) {
        // The exception travels as data from the worker, so loadDefault can rethrow it to every
        // caller that waited on this load.
        return {nullptr, std::current_exception()};
    }
}

QCoro::Task<Zaze2KzCtcService::Engine> Zaze2KzCtcService::loadDefault()
{
    std::shared_ptr<const threadHandOff::Spawned<LoadOutcome>> loading;
    {
        const std::lock_guard lock(m_mutex);
        if (m_engine)
            co_return Engine(m_engine);
        // Checking and spawning under one lock keeps two callers from both starting a load. The
        // lambda copies the reader and does not touch the service.
        if (!m_loading) {
            m_loading = std::make_shared<const threadHandOff::Spawned<LoadOutcome>>(
                threadHandOff::spawn([readAsset = m_readAsset] { return loadFromBundle(readAsset); }));
        }
        loading = m_loading;
    }
    QCoro::Task<LoadOutcome> load = loading->result();
    const LoadOutcome outcome = co_await std::move(load);
    {
        const std::lock_guard lock(m_mutex);
        if (outcome.engine && !m_engine)
            m_engine = outcome.engine;
        // Clear only the load this call waited on. If two callers share a failed load, the first
        // clears it and a third may start another before the second resumes; that newer load must
        // stay.
        if (m_loading == loading)
            m_loading.reset(); // a failed load is forgotten, so the next call starts afresh
    }
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return Engine(outcome.engine);
}

QCoro::Task<QString> Zaze2KzCtcService::zaze2kaz(QString text)
{
    if (text.trimmed().isEmpty())
        co_return QString();
    QCoro::Task<Engine> load = loadDefault();
    // This shared pointer keeps the engine alive while the conversion is suspended.
    const Engine engine = co_await std::move(load);
    QCoro::Task<QString> conversion = engine->convertAsync(text, m_clock);
    const QString converted = co_await std::move(conversion);
    co_return normalizeMixedLatinCyrillicTokens(converted);
}

QString Zaze2KzCtcService::normalizeMixedLatinCyrillicTokens(const QString &text)
{
    return Zaze2KzLookalikeNormalizer::normalizeMixedLatinCyrillicTokens(text);
}
