#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// An immutable tensor crossing between the speech engines and the inference runtime: packed elements in the
// machine's byte order (32-bit floats or signed 64-bit integers), shared rather than copied, and its dimensions.
class ZelmoraORTTensor {
public:
    using Bytes = std::vector<std::uint8_t>;

    // A null buffer counts as an empty one.
    ZelmoraORTTensor(std::shared_ptr<const Bytes> data, std::vector<std::int64_t> shape, bool isInt64);
    static ZelmoraORTTensor floatTensorWithData(std::shared_ptr<const Bytes> data, std::vector<std::int64_t> shape);
    static ZelmoraORTTensor int64TensorWithData(std::shared_ptr<const Bytes> data, std::vector<std::int64_t> shape);

    // Packs the values into a new buffer.
    static ZelmoraORTTensor fromFloats(std::span<const float> values, std::vector<std::int64_t> shape);
    static ZelmoraORTTensor fromInt64s(std::span<const std::int64_t> values, std::vector<std::int64_t> shape);

    const Bytes &data() const { return *m_data; }
    const std::shared_ptr<const Bytes> &sharedData() const { return m_data; }
    const std::vector<std::int64_t> &shape() const { return m_shape; }
    bool isInt64() const { return m_isInt64; }

    // The whole elements the buffer holds, copied out (the buffer need not be aligned for the type).
    std::vector<float> floatValues() const;
    std::vector<std::int64_t> int64Values() const;

private:
    std::shared_ptr<const Bytes> m_data;
    std::vector<std::int64_t> m_shape;
    bool m_isInt64;
};
