/*
 * Reads the archive container for both readers: preamble and raw header on construction, then
 * single entries on demand. The caller must decode the header and call setEntries before asking
 * for an entry, since lookups go through that map. Positioned reads pass through readExact, which
 * checks the range against the file before allocating, and entry bytes are handed on only after
 * their digest matches. Failures found here go through fail, which lets the reader's texts choose
 * the exception type.
 */
#include "host/archive/vspl_container.h"

#include "host/inference/zelmora_ort_in_memory_session.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Upper limit of one pread; a 20 MiB entry takes at least three calls, of 8, 8 and 4 MiB.
constexpr std::int64_t kMaxReadChunk = 8 * 1024 * 1024;
constexpr std::size_t kDigestBuffer = 256 * 1024;

// Folds A to Z only, whatever the locale, so hex digests compare equal in either case.
std::string asciiLower(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// The error number comes in as a value, so building the string cannot change it.
std::string withErrno(const char *prefix, int error)
{
    return prefix + std::to_string(error) + ").";
}

std::string hex(const QByteArray &digest)
{
    return digest.toHex().toStdString(); // lower case
}

// Lowest byte first: 01 02 00 00 gives 0x0201, or 513. Each byte is widened before the shift, so
// the top one cannot run into the sign bit of an int.
std::uint32_t littleEndian32(const std::uint8_t *bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
        | std::uint32_t(bytes[3]) << 24;
}

// Closes the descriptor on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }
    // Gives the descriptor away; the destructor then sees -1 and closes nothing.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};
} // namespace

// Rethrowing never returns, which the [[noreturn]] promise relies on. makeError must therefore not
// give a null pointer.
void VsplContainer::fail(const VsplContainerTexts &texts, const std::string &message)
{
    std::rethrow_exception(texts.makeError(message));
}

void VsplContainer::refuseForeignRuntime(
    const nlohmann::ordered_json &header, const char *runtimeId, const VsplContainerTexts &texts)
{
    if (!header.is_object())
        return; // the decoder reports it
    const auto schema = header.find("schemaVersion");
    const auto runtime = header.find("runtimeId");
    // Judges only keys that are present with the expected type. Missing or mistyped ones pass here
    // and are left to the decoder's own exception.
    if ((schema != header.end() && schema->is_number_integer() && *schema != 1)
        || (runtime != header.end() && runtime->is_string() && *runtime != runtimeId))
        fail(texts, texts.runtime);
}

VsplContainer::VsplContainer(const std::filesystem::path &file, const std::optional<std::string> &expectedSha256,
    const VsplContainerTexts &texts)
    : m_texts(&texts)
{
    // No expectation and an empty one come to the same: the whole-file digest is skipped.
    const std::string expected = asciiLower(expectedSha256.value_or(std::string()));
    if (!expected.empty() && sha256File(file, texts) != expected)
        fail(texts, texts.integrity);

    // Held by a local guard at first, because the destructor of VsplContainer does not run when
    // its constructor throws.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        fail(texts, texts.open);
    const std::vector<std::uint8_t> preamble = readExact(fd.get(), 0, 16, texts);
    // readExact returned all 16 bytes, so the magic in bytes 0 to 7 and the numbers at 8 and 12
    // are within range.
    if (!std::equal(std::begin(kMagic), std::end(kMagic), preamble.begin()))
        fail(texts, texts.format);
    const std::uint32_t formatVersion = littleEndian32(preamble.data() + 8);
    const std::uint32_t headerLength = littleEndian32(preamble.data() + 12);
    if (formatVersion != 1 || headerLength < 1 || headerLength > kMaxHeaderLength)
        fail(texts, texts.version);
    m_headerBytes = readExact(fd.get(), 16, headerLength, texts);
    // Ownership moves last, after every step that can throw.
    m_fd = fd.release();
}

VsplContainer::~VsplContainer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The source is left with -1, so only one of the two objects closes the descriptor.
VsplContainer::VsplContainer(VsplContainer &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_texts(other.m_texts)
    , m_headerBytes(std::move(other.m_headerBytes))
    , m_entryMap(std::move(other.m_entryMap))
{
}

// The map is built aside and moved in at the end; a repeated name leaves the old one untouched.
void VsplContainer::setEntries(const std::vector<VsplEntryRecord> &entries)
{
    std::map<std::string, VsplEntryRecord> map;
    for (const VsplEntryRecord &entry : entries) {
        if (!map.emplace(entry.name, entry).second)
            fail(*m_texts, m_texts->format); // two entries under one name: which one is meant is unknowable
    }
    m_entryMap = std::move(map);
}

std::vector<std::uint8_t> VsplContainer::readEntryData(const std::string &name) const
{
    const auto found = m_entryMap.find(name);
    if (found == m_entryMap.end())
        fail(*m_texts, m_texts->entryMissing + name);
    const VsplEntryRecord &entry = found->second;
    // An entry of length 0 comes back empty and must still carry the SHA-256 of no bytes.
    std::vector<std::uint8_t> bytes = readExact(m_fd, entry.offset, entry.plainLength, *m_texts);
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())),
        QCryptographicHash::Sha256);
    if (hex(digest) != asciiLower(entry.plainSha256))
        fail(*m_texts, m_texts->entryDigest + name);
    return bytes;
}

ZelmoraORTInMemorySession VsplContainer::loadInMemorySession(const std::string &name, std::int32_t intraOpThreads) const
{
    std::vector<std::uint8_t> bytes = readEntryData(name); // held by this call alone: the wrapper wipes them
    ZelmoraORTError error;
    std::optional<ZelmoraORTInMemorySession> session
        = ZelmoraORTInMemorySession::initWithMutableModelData(bytes, intraOpThreads, &error);
    if (!session)
        throw error;
    // Without the move, return would try to copy, since *session is an lvalue.
    return std::move(*session);
}

std::vector<std::uint8_t> VsplContainer::readExact(
    int fd, std::uint64_t offset, std::int64_t count, const VsplContainerTexts &texts)
{
    if (count < 0)
        fail(texts, texts.size);
    // Returns before the offset is looked at, so an empty range is accepted at any position.
    if (count == 0)
        return {};
    // A hostile header can claim any offset and length: check them against the file before allocating.
    constexpr std::uint64_t kMaxPosition = std::uint64_t(std::numeric_limits<off_t>::max());
    // Compares by subtraction because the sum could wrap. At the largest position, a count of 1 is
    // tested as 1 > 0 and refused.
    if (offset > kMaxPosition || std::uint64_t(count) > kMaxPosition - offset)
        fail(texts, texts.incomplete);
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        fail(texts, withErrno(texts.read, errno));
    // The sum cannot wrap after the check above. In a file of 100 bytes, offset 90 with count 10
    // passes and count 11 fails.
    if (offset + std::uint64_t(count) > std::uint64_t(std::max<off_t>(status.st_size, 0)))
        fail(texts, texts.incomplete);

    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(count));
    std::int64_t done = 0;
    while (done < count) {
        const std::size_t chunk = static_cast<std::size_t>(std::min(kMaxReadChunk, count - done));
        // pread may give fewer bytes than asked, so each round continues at offset plus done.
        const ssize_t got = ::pread(fd, buffer.data() + done, chunk, off_t(offset + std::uint64_t(done)));
        if (got < 0) {
            // A signal interrupted the call before it read anything; the same position is tried
            // again.
            if (errno == EINTR)
                continue;
            fail(texts, withErrno(texts.read, errno));
        }
        if (got == 0)
            fail(texts, texts.incomplete); // the file shrank since it was measured
        done += got;
    }
    return buffer;
}

std::string VsplContainer::sha256File(const std::filesystem::path &file, const VsplContainerTexts &texts)
{
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        fail(texts, texts.notFound);
    // OpenSSL's digest rather than QCryptographicHash: it uses the processor's SHA instructions, and whole archives
    // of several GiB are checked here before every install.
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> hash(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1)
        fail(texts, withErrno(texts.digest, ENOMEM)); // the digest could not be set up or finished
    // One fixed buffer serves the whole file, so memory use does not grow with the archive.
    std::vector<char> buffer(kDigestBuffer);
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(texts, withErrno(texts.digest, errno));
        }
        if (got == 0)
            break;
        EVP_DigestUpdate(hash.get(), buffer.data(), std::size_t(got));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(hash.get(), digest, &length) != 1)
        fail(texts, withErrno(texts.digest, ENOMEM)); // the digest could not be set up or finished
    // length is 32 for SHA-256, which makes 64 digits.
    return hex(QByteArray(reinterpret_cast<const char *>(digest), int(length)));
}
