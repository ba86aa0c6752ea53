/*
 * Streams samples to a WAV file through a POSIX descriptor. Opening writes a header for zero bytes
 * of sound, appending counts the bytes written, and closing rewrites the header in place from that
 * count. A descriptor of -1 means closed, which makes close harmless to repeat.
 */
#include "engine/audio/pcm16_wav_writer.h"

#include "engine/audio/pcm16_wav_header.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
bool writeAll(int fd, const std::uint8_t *bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            // A signal interrupted the call before anything was written, so the same bytes are
            // tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        count -= std::size_t(written);
    }
    return true;
}
} // namespace

Pcm16WavWriter::~Pcm16WavWriter()
{
    close();
}

bool Pcm16WavWriter::open(const std::filesystem::path &file)
{
    close();
    m_fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return false;
    m_dataBytes = 0;
    const auto placeholder = Pcm16WavHeader::make(0, kSampleRate, 1);
    if (!writeAll(m_fd, placeholder.data(), placeholder.size())) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(file.c_str());
        return false;
    }
    return true;
}

bool Pcm16WavWriter::append(std::span<const std::int16_t> samples)
{
    if (m_fd < 0)
        return false;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(samples.data());
    if (!writeAll(m_fd, bytes, samples.size_bytes())) {
        close(); // keeps what was written, with a header that says so
        return false;
    }
    // Counted only after the whole block is written, so the header never announces bytes of a
    // block that failed.
    m_dataBytes += samples.size_bytes();
    return true;
}

void Pcm16WavWriter::close()
{
    if (m_fd < 0)
        return;
    const auto header = Pcm16WavHeader::make(std::uint32_t(m_dataBytes), kSampleRate, 1);
    // The header has a fixed size, so it replaces the placeholder exactly and leaves the samples
    // untouched.
    if (::lseek(m_fd, 0, SEEK_SET) == 0)
        writeAll(m_fd, header.data(), header.size());
    ::close(m_fd);
    m_fd = -1;
}
