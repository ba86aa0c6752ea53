#pragma once

#include "app/services/zaze_to_cyrillic/zaze2kz_model.h"

#include <QByteArrayView>
#include <cstdint>
#include <vector>

// Reads a Zaze-to-Cyrillic model bundle ("R6TC", little-endian, sections front to back). The bundle is outside
// bytes: every count, length, offset and index is checked before use. Format faults throw FormatError with the
// format's message; a read past the end throws std::out_of_range. Nothing is reserved from a count before its
// bytes are there.
class Zaze2KzBundleReader {
public:
    explicit Zaze2KzBundleReader(QByteArrayView bytes);

    // Reads a whole bundle into the model's tables; trailing bytes after the last key list are ignored.
    static Zaze2KzModel readModel(QByteArrayView bundle);

    uint32_t readU32();
    int32_t readI32();
    uint16_t readU16();
    // A tensor: a 4-byte element count that must equal the expected one, then that many binary16 values.
    std::vector<float> readFp16Flat(uint64_t expectedCount);
    // A rows x inputs matrix repacked into panels of eight rows (remainder rows input-major).
    std::vector<float> readAndPackLinearPanels8(uint32_t rows, uint32_t inputs);
    // An outputs x inputs x taps convolution repacked into panels of eight outputs, tap-major within a panel.
    std::vector<float> readAndPackConvPanels8(uint32_t outputs, uint32_t inputs, uint32_t taps);
    // count 8-byte deltas (low half first), returned as their running sums modulo 2^64.
    std::vector<int64_t> readDeltaDecodedPackedKeys(uint32_t count);

    qsizetype position() const { return m_position; }

private:
    // The next n bytes, or std::out_of_range when fewer are left.
    const uint8_t *take(uint64_t n);
    // Reads a tensor's element count and checks it against the expected one.
    uint32_t readTensorCount(unsigned __int128 expected, const char *messagePrefix);

    QByteArrayView m_bytes;
    qsizetype m_position = 0;
};
