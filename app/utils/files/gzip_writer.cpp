/*
 * Compresses a whole buffer in one zlib call: the output is sized for the worst case first, so a
 * single deflate() with Z_FINISH can complete the stream, and is then cut to the real length.
 */
#include "app/utils/files/gzip_writer.h"

#include <stdexcept>
#include <zlib.h>

QByteArray gzipCompress(QByteArrayView bytes)
{
    // zlib counts in 32-bit uInt; this limit leaves room for the output bound, which is larger
    // than the input.
    if (bytes.size() > qsizetype(0x7fffffff))
        throw std::runtime_error("gzip: input too large");
    z_stream stream {};
    // 16 + MAX_WBITS: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip: cannot start the encoder");
    QByteArray out;
    out.resize(qsizetype(deflateBound(&stream, uLong(bytes.size()))) + 32);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    // Tested after deflateEnd(), so the encoder's memory is released on failure too.
    if (status != Z_STREAM_END)
        throw std::runtime_error("gzip: the output did not fit");
    out.resize(written);
    return out;
}
