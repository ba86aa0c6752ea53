/*
 * Inflates gzip data held in memory into one byte array and carries on through members that follow
 * each other. A small owner class holds the zlib state, so an exception thrown midway still
 * releases it. Each turn of the loop refills the input, restarts after a finished member, makes
 * room, inflates once and only then judges the status.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_gunzip_io.h"

#include "app/utils/errors/format_error.h"

#include <algorithm>
#include <climits>
#include <string>
#include <zlib.h>

namespace {
// Owns one inflate state so that every exit path releases it.
class GzipInflater {
public:
    GzipInflater()
    {
        // 16 + MAX_WBITS: gzip header and trailer only, no raw or zlib streams.
        if (inflateInit2(&m_stream, 16 + MAX_WBITS) != Z_OK)
            throw FormatError("gzip: cannot start the decoder");
    }
    ~GzipInflater() { inflateEnd(&m_stream); }
    // A copy would make two owners end the same zlib state.
    GzipInflater(const GzipInflater &) = delete;
    GzipInflater &operator=(const GzipInflater &) = delete;

    z_stream *operator->() { return &m_stream; }
    z_stream *get() { return &m_stream; }

private:
    z_stream m_stream {};
};

[[noreturn]] void fail(const z_stream &stream, const char *fallback)
{
    throw FormatError(std::string("gzip: ") + (stream.msg ? stream.msg : fallback));
}
} // namespace

QByteArray gunzipZaze2KzBundle(QByteArrayView bytes)
{
    GzipInflater inflater;
    const auto *next = reinterpret_cast<const Bytef *>(bytes.data());
    qsizetype left = bytes.size();
    QByteArray out;
    // The first guess is four times the input, held between 4 KiB and 64 MiB: 100 bytes ask for
    // 400 and get 4096. The lower bound also keeps the size above zero, without which the doubling
    // below would never grow it.
    out.resize(std::clamp<qsizetype>(left * 4, 4096, qsizetype(64) << 20));
    qsizetype produced = 0;
    // Starts false so that empty input still reaches inflate and is reported as truncated.
    bool memberEnded = false;
    while (true) {
        if (inflater->avail_in == 0 && left > 0) {
            // zlib counts in 32 bits; feed larger inputs in slices.
            const auto slice = static_cast<uInt>(std::min<qsizetype>(left, UINT_MAX));
            inflater->next_in = const_cast<Bytef *>(next);
            inflater->avail_in = slice;
            next += slice;
            left -= slice;
        }
        if (memberEnded) {
            // The refill has already run, so no input here means that the whole of it is used up.
            if (inflater->avail_in == 0)
                break;
            if (inflateReset(inflater.get()) != Z_OK)
                fail(*inflater.get(), "cannot restart the decoder");
            memberEnded = false;
        }
        if (produced == out.size())
            out.resize(out.size() * 2);
        const auto room = static_cast<uInt>(std::min<qsizetype>(out.size() - produced, UINT_MAX));
        inflater->next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        inflater->avail_out = room;
        const uInt inBefore = inflater->avail_in;
        const int status = inflate(inflater.get(), Z_NO_FLUSH);
        // Counted before the status is judged, because the call that ends a member can also
        // deliver its last bytes.
        produced += room - inflater->avail_out;
        if (status == Z_STREAM_END) {
            memberEnded = true;
            continue;
        }
        if (status == Z_BUF_ERROR && inflater->avail_in == 0 && left == 0)
            throw FormatError("gzip: unexpected end of data");
        if (status != Z_OK && status != Z_BUF_ERROR)
            fail(*inflater.get(), "invalid data");
        // Neither input nor output moved, so another turn would repeat this one forever.
        if (status == Z_BUF_ERROR && inflater->avail_in == inBefore && inflater->avail_out == room)
            fail(*inflater.get(), "decoder made no progress");
    }
    out.truncate(produced);
    return out;
}
