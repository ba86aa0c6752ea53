/*
 * Packs numbers into shared byte buffers and unpacks them again by plain memory copies. The
 * factories all end in one constructor, which stores the shape and type flag without comparing
 * them with the buffer's size; the session does that before a run.
 */
#include "host/inference/zelmora_ort_tensor.h"

#include <cstring>

namespace {
template<typename T>
std::shared_ptr<const ZelmoraORTTensor::Bytes> pack(std::span<const T> values)
{
    auto bytes = std::make_shared<ZelmoraORTTensor::Bytes>(values.size_bytes());
    // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!values.empty())
        std::memcpy(bytes->data(), values.data(), values.size_bytes());
    return bytes;
}

template<typename T>
std::vector<T> unpack(const ZelmoraORTTensor::Bytes &bytes)
{
    // The division drops an incomplete last element: 10 bytes give two floats and leave 2 bytes
    // unread.
    std::vector<T> values(bytes.size() / sizeof(T));
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}
} // namespace

// An empty buffer replaces null because data() and the unpacking methods dereference m_data
// without a check.
ZelmoraORTTensor::ZelmoraORTTensor(std::shared_ptr<const Bytes> data, std::vector<std::int64_t> shape, bool isInt64)
    : m_data(data ? std::move(data) : std::make_shared<const Bytes>())
    , m_shape(std::move(shape))
    , m_isInt64(isInt64)
{
}

ZelmoraORTTensor ZelmoraORTTensor::floatTensorWithData(
    std::shared_ptr<const Bytes> data, std::vector<std::int64_t> shape)
{
    return ZelmoraORTTensor(std::move(data), std::move(shape), false);
}

ZelmoraORTTensor ZelmoraORTTensor::int64TensorWithData(
    std::shared_ptr<const Bytes> data, std::vector<std::int64_t> shape)
{
    return ZelmoraORTTensor(std::move(data), std::move(shape), true);
}

ZelmoraORTTensor ZelmoraORTTensor::fromFloats(std::span<const float> values, std::vector<std::int64_t> shape)
{
    return floatTensorWithData(pack(values), std::move(shape));
}

ZelmoraORTTensor ZelmoraORTTensor::fromInt64s(std::span<const std::int64_t> values, std::vector<std::int64_t> shape)
{
    return int64TensorWithData(pack(values), std::move(shape));
}

std::vector<float> ZelmoraORTTensor::floatValues() const
{
    return unpack<float>(*m_data);
}

std::vector<std::int64_t> ZelmoraORTTensor::int64Values() const
{
    return unpack<std::int64_t>(*m_data);
}
