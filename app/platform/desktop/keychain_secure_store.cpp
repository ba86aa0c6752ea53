/*
 * Reads, writes and deletes secrets in the desktop keyring, one QtKeychain job per operation. Each
 * method prepares a job for the service and key, awaits its finish and then turns the job's error
 * code into a result or a SecureStoreError. No state is shared between operations but the service
 * name.
 */
#include "app/platform/desktop/keychain_secure_store.h"

#include <memory>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {

// The job's error in words, without the secret or anything the keyring may have echoed back.
SecureStoreError failureOf(const QKeychain::Job &job, const char *operation)
{
    return SecureStoreError(std::string("secure store ") + operation + " failed with code "
        + std::to_string(static_cast<int>(job.error())));
}

template<typename JobType>
std::unique_ptr<JobType> prepared(const QString &service, const QString &key)
{
    auto job = std::make_unique<JobType>(service);
    // QtKeychain jobs delete themselves after finishing by default. Here the unique_ptr owns the
    // job and callers still read its error and text afterwards, so that must be off.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Listens before starting: a job may finish before the caller would otherwise be waiting.
QCoro::Task<> run(QKeychain::Job *job)
{
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    const auto job = prepared<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(job.get());
    // Checked before the general error test, so that an absent entry gives an empty result and not
    // an exception.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw failureOf(*job, "read");
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    const auto job = prepared<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        throw failureOf(*job, "write");
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    const auto job = prepared<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(job.get());
    // An entry that was not there counts as removed, so deleting twice succeeds.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw failureOf(*job, "delete");
}
