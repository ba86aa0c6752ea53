/*
 * Decides whether a file is the expected model archive, running the cheapest tests first. Size and
 * magic are compared before any hashing; the digest then comes from the host or from a worker
 * thread, depending on the file's size and on whether the host gives a verdict.
 */
#include "app/services/speech_models/encrypted_model_archive.h"

#include "engine/method_channel.h"
#include "engine/thread_hand_off.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {

const char *const kSynthesisChannel = "com.zelmora.app/zelmora_tts";
constexpr QByteArrayView kArchiveMagic = "VSPLENC1";
constexpr qint64 kDigestReadSize = 1 << 20;

bool hasMagicAndSize(const QString &file, qint64 sizeBytes)
{
    // Also turns away zero and negative sizes before the disk is touched.
    if (sizeBytes < kArchiveMagic.size())
        return false;
    const QFileInfo info(file);
    if (!info.isFile() || info.size() != sizeBytes)
        return false;
    QFile archive(file);
    return archive.open(QIODevice::ReadOnly) && archive.read(kArchiveMagic.size()) == kArchiveMagic;
}

// The lower-case hexadecimal SHA-256 of the file, or none when it cannot be read to its end.
std::optional<QByteArray> sha256Hex(const QString &file)
{
    QFile archive(file);
    if (!archive.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(kDigestReadSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = archive.read(buffer.data(), buffer.size());
        // A read error gives no digest at all, so the hash of a partly read file is never
        // compared.
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), got));
    }
    return hash.result().toHex();
}

// The host's verdict: true or false, or none when it has no handler for the method or answers null.
QCoro::Task<std::optional<bool>> askHost(BinaryMessenger host, QString file, QString expectedSha256)
{
    const MethodChannel channel(host, kSynthesisChannel);
    EncodableMap arguments;
    arguments.emplace(EncodableValue("modelPath"), EncodableValue(QFileInfo(file).absoluteFilePath().toStdString()));
    arguments.emplace(EncodableValue("expectedSha256"), EncodableValue(expectedSha256.toStdString()));
    const MethodResponse response = co_await channel.invokeMethod("verifyModelArchiveSha256", std::move(arguments));
    if (response.isNotImplemented())
        co_return std::nullopt;
    // An error answer throws here; null or a value that isn't a boolean falls through to none.
    const EncodableValue answer = response.valueOrThrow("verifyModelArchiveSha256", kSynthesisChannel);
    if (const bool *verdict = answer.getIf<bool>())
        co_return *verdict;
    co_return std::nullopt;
}

} // namespace

QCoro::Task<bool> EncryptedModelArchive::matches(
    QString file, qint64 sizeBytes, std::optional<QString> expectedSha256, std::optional<BinaryMessenger> host)
{
    if (!hasMagicAndSize(file, sizeBytes))
        co_return false;
    if (!expectedSha256)
        co_return true;
    // A file of 65535 bytes is hashed here, one of 65536 goes to the host. The host's false is
    // final: only a missing verdict leads on to the local hash.
    if (host && sizeBytes >= kHostDigestThreshold) {
        if (const std::optional<bool> verdict = co_await askHost(*host, file, *expectedSha256))
            co_return *verdict;
    }
    QCoro::Task<std::optional<QByteArray>> digest = threadHandOff::run([file] { return sha256Hex(file); });
    const std::optional<QByteArray> hex = co_await digest;
    // The comparison is case-sensitive and the local digest is lower-case, so the expected one
    // must be too. An unreadable file counts as no match.
    co_return hex &&QString::fromLatin1(*hex) == *expectedSha256;
}
