/*
 * Serialises model contents into one flat byte string and, as a separate step, compresses it.
 * Zaze2KzBundleByteWriter appends fixed-width little-endian fields to a single buffer, and
 * writeZaze2KzBundle drives it section by section: header, alphabets, tensors, lexicon, skeleton
 * index, then the pair lists. Nothing marks where a section starts, so the order of the calls is
 * itself the format, and moving one shifts everything after it. gzipZaze2KzBundle takes the
 * finished bytes and knows nothing of their layout.
 */
#pragma once

// Writes Zaze-to-Cyrillic model bundles ("R6TC", version 2). Header-only so that the zaze2kz-bundle command, the
// tests and the benchmarks share one writer. It writes exactly what it is given (tensor counts from the vectors'
// sizes, lexicon and key lists in the given order), so tests can also build malformed bundles on purpose; the
// command puts the lexicon in the order the reader relies on.

#include "tools/zelmora_tool/zaze2kz_bundle_contents.h"

#include <QByteArray>
#include <cstdint>
#include <stdexcept>
#include <vector>
#include <zlib.h>

class Zaze2KzBundleByteWriter {
public:
    void u8(uint8_t value) { m_bytes.append(char(value)); }
    void u16(uint16_t value)
    {
        // Low byte first: 0x1234 goes out as 34 12. The wider writers split into halves the same
        // way, so the byte order does not depend on the host.
        u8(uint8_t(value));
        u8(uint8_t(value >> 8));
    }
    void u32(uint32_t value)
    {
        u16(uint16_t(value));
        u16(uint16_t(value >> 16));
    }
    void u64(uint64_t value)
    {
        u32(uint32_t(value));
        u32(uint32_t(value >> 32));
    }
    void bytes(const void *data, size_t size) { m_bytes.append(static_cast<const char *>(data), qsizetype(size)); }
    void tensor(const std::vector<float> &values)
    {
        // The count is of values, not bytes: three floats take 4 + 3 * 2 = 10 bytes.
        u32(uint32_t(values.size()));
        for (float value : values)
            u16(encodeFp16(value));
    }
    // Differences between consecutive keys, the first from 0, modulo 2^64.
    void deltaKeys(const std::vector<uint64_t> &keys)
    {
        // Keys 5, 9, 9 go out as 5, 4, 0. No count is written here, so the caller puts it first. A
        // falling key wraps round, and summing modulo 2^64 still restores it.
        uint64_t previous = 0;
        for (uint64_t key : keys) {
            u64(key - previous);
            previous = key;
        }
    }
    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

inline QByteArray writeZaze2KzBundle(const Zaze2KzBundleContents &c)
{
    Zaze2KzBundleByteWriter w;
    w.bytes("R6TC", 4);
    w.u32(c.version);
    // A, B, C, D, E, F, G in that order. F comes from the dilations, not from the layers written
    // below.
    for (uint32_t value : {uint32_t(c.inputAlphabet.size()), uint32_t(c.outputAlphabet.size()), c.embeddingDim,
             c.channelCount, c.kernelSize, uint32_t(c.dilations.size()), c.headDim})
        w.u32(value);
    for (int32_t dilation : c.dilations)
        w.u32(uint32_t(dilation));
    for (char16_t unit : c.inputAlphabet)
        w.u16(unit);
    for (char16_t unit : c.outputAlphabet)
        w.u16(unit);

    for (const auto *tensor : {&c.embedding, &c.inputConvWeights, &c.inputConvBias, &c.inputProjWeights,
             &c.inputProjBias, &c.inputNormGamma, &c.inputNormBeta})
        w.tensor(*tensor);
    for (const Zaze2KzBundleContents::Layer &layer : c.layers) {
        w.tensor(layer.convWeights);
        w.tensor(layer.convBias);
        w.tensor(layer.normGamma);
        w.tensor(layer.normBeta);
    }
    for (const auto *tensor : {&c.headHiddenWeights, &c.headHiddenBias, &c.headOutputWeights, &c.headOutputBias})
        w.tensor(*tensor);

    std::string text;
    for (const Zaze2KzBundleContents::Word &word : c.words)
        text += word.text;
    w.u32(uint32_t(c.words.size()));
    w.u32(uint32_t(text.size()));
    w.bytes(text.data(), text.size());
    // The lengths let the joined text be cut up again: lengths 6 and 4 put the second word at
    // offset 6. One byte per length is why a word may have at most 255 bytes.
    for (const Zaze2KzBundleContents::Word &word : c.words)
        w.u8(uint8_t(word.text.size()));
    for (const Zaze2KzBundleContents::Word &word : c.words)
        w.u8(word.casingClass);
    for (const Zaze2KzBundleContents::Word &word : c.words)
        w.u8(word.frequencyClass);

    w.u32(uint32_t(c.skeletons.size()));
    uint32_t postingCount = 0;
    for (const Zaze2KzBundleContents::Skeleton &skeleton : c.skeletons)
        w.u64(skeleton.key);
    for (const Zaze2KzBundleContents::Skeleton &skeleton : c.skeletons) {
        w.u16(uint16_t(skeleton.postings.size()));
        postingCount += uint32_t(skeleton.postings.size());
    }
    // The total is known only once the loop above has summed the lists, so it follows the 16-bit
    // counts.
    w.u32(postingCount);
    for (const Zaze2KzBundleContents::Skeleton &skeleton : c.skeletons) {
        for (int32_t id : skeleton.postings)
            w.u32(uint32_t(id));
    }

    std::vector<uint64_t> bigramKeys;
    for (const auto &bigram : c.bigrams)
        bigramKeys.push_back(bigram.first);
    w.u32(uint32_t(bigramKeys.size()));
    w.deltaKeys(bigramKeys);
    for (const auto &bigram : c.bigrams)
        w.u8(bigram.second);
    w.u32(uint32_t(c.capitaliseAfterPairs.size()));
    w.deltaKeys(c.capitaliseAfterPairs);
    w.u32(uint32_t(c.capitaliseBeforePairs.size()));
    w.deltaKeys(c.capitaliseBeforePairs);
    return w.take();
}

// The bundle as the shipped asset stores it: one gzip member at the best compression.
inline QByteArray gzipZaze2KzBundle(const QByteArray &bundle)
{
    z_stream stream {};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip: cannot start the encoder");
    // deflateBound needs the initialised stream; a buffer of that size lets the single Z_FINISH
    // call below complete.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bundle.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bundle.data()));
    stream.avail_in = uInt(bundle.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    // Frees the encoder before the status check, so the throw does not leak it.
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::runtime_error("gzip: compression failed");
    return out;
}
