/*
 * Decodes NumPy data in two layers. readNpz walks the archive with libzip, reads each .npy member
 * whole into memory and passes the bytes to parseNpy, which checks the signature, header and
 * length before it converts the elements to float. headerValue cuts single fields out of the
 * header text without parsing the whole dictionary. One bad .npy member makes the whole read
 * throw, so a caller never receives a partly filled map.
 */
#pragma once

// Reads NumPy .npy arrays and .npz archives of them (as numpy.savez and savez_compressed write them) into float
// arrays. Only little-endian float16, float32 and float64 in C order are accepted. Header-only so that the tests
// can read what the zelmora-tool commands read.

#include "app/services/zaze_to_cyrillic/zaze2kz_fp16_table.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>
#include <zip.h>

// The length of values is the product of shape. An empty shape is a scalar and has one value.
struct NpyArray {
    std::vector<size_t> shape;
    std::vector<float> values; // row-major
};

namespace npz_detail {
// The text after `'key':` in a .npy header dictionary, up to the next comma outside parentheses.
inline std::string headerValue(const std::string &header, const std::string &key)
{
    const size_t at = header.find("'" + key + "'");
    if (at == std::string::npos)
        throw std::runtime_error("npy header has no " + key);
    size_t begin = header.find(':', at);
    if (begin == std::string::npos)
        throw std::runtime_error("npy header is malformed");
    ++begin;
    // The depth keeps commas inside a tuple from ending the value: in "'shape': (2, 3), }" the
    // scan stops at the comma after the closing parenthesis and gives "(2, 3)".
    int depth = 0;
    size_t end = begin;
    for (; end < header.size(); ++end) {
        const char c = header[end];
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if ((c == ',' || c == '}') && depth == 0)
            break;
    }
    std::string value = header.substr(begin, end - begin);
    const auto notSpace = value.find_first_not_of(" \t");
    value.erase(0, notSpace == std::string::npos ? value.size() : notSpace);
    // For an empty value find_last_not_of gives npos, and npos + 1 wraps to 0, so the erase does
    // nothing.
    value.erase(value.find_last_not_of(" \t") + 1);
    return value;
}
} // namespace npz_detail

inline NpyArray parseNpy(QByteArrayView bytes, const std::string &name)
{
    const auto fail = [&](const std::string &why) { return std::runtime_error(name + ": " + why); };
    const auto *b = reinterpret_cast<const uint8_t *>(bytes.data());
    // Ten bytes hold the signature, two version bytes and the two-byte length of version 1, so the
    // reads of b[6] to b[9] stay inside the buffer.
    if (bytes.size() < 10 || std::memcmp(b, "\x93NUMPY", 6) != 0)
        throw fail("not a .npy array");
    const int major = b[6];
    size_t headerLength, headerStart;
    if (major == 1) {
        headerLength = size_t(b[8] | b[9] << 8);
        headerStart = 10;
    } else if (major == 2 || major == 3) {
        if (bytes.size() < 12)
            throw fail("truncated header");
        // Versions 2 and 3 store a four-byte length, low byte first. Each byte is widened before
        // its shift, since a high byte shifted by 24 could overflow an int.
        headerLength = size_t(b[8]) | size_t(b[9]) << 8 | size_t(b[10]) << 16 | size_t(b[11]) << 24;
        headerStart = 12;
    } else {
        throw fail("unsupported .npy version " + std::to_string(major));
    }
    if (headerStart + headerLength > size_t(bytes.size()))
        throw fail("truncated header");
    const std::string header(reinterpret_cast<const char *>(b + headerStart), headerLength);

    // The value keeps its Python quotes, so the comparisons below include them.
    const std::string descr = npz_detail::headerValue(header, "descr");
    size_t itemSize;
    if (descr == "'<f2'" || descr == "'|f2'")
        itemSize = 2;
    else if (descr == "'<f4'")
        itemSize = 4;
    else if (descr == "'<f8'")
        itemSize = 8;
    else
        throw fail("unsupported element type " + descr + " (little-endian float16, float32 or float64)");
    if (npz_detail::headerValue(header, "fortran_order") != "False")
        throw fail("Fortran order is not supported");

    NpyArray array;
    std::string shape = npz_detail::headerValue(header, "shape");
    if (shape.size() < 2 || shape.front() != '(' || shape.back() != ')')
        throw fail("malformed shape " + shape);
    shape = shape.substr(1, shape.size() - 2);
    size_t count = 1;
    size_t pos = 0;
    // "(3,)" arrives here as "3,": the loop reads 3 and stops after the trailing comma. "2, 3"
    // gives a count of 6, and the empty text of "()" leaves the count at 1.
    while (pos < shape.size()) {
        size_t comma = shape.find(',', pos);
        if (comma == std::string::npos)
            comma = shape.size();
        const std::string digits = shape.substr(pos, comma - pos);
        if (digits.find_first_not_of(" ") != std::string::npos) {
            size_t used = 0;
            const unsigned long long dim = std::stoull(digits, &used);
            // The division tests the product before the multiplication, so count cannot wrap.
            // After a dimension of 2^32 the next may be at most 2^40 / 2^32 = 256. A zero count
            // skips the division.
            if (dim > (size_t(1) << 32) || (count != 0 && dim > (size_t(1) << 40) / count))
                throw fail("array too large");
            array.shape.push_back(size_t(dim));
            count *= size_t(dim);
        }
        pos = comma + 1;
    }
    const size_t dataStart = headerStart + headerLength;
    // The header check above keeps this subtraction from going below zero. Testing before the
    // resize means a shape larger than the data fails without allocating for it; extra bytes at
    // the end are ignored.
    if (count * itemSize > size_t(bytes.size()) - dataStart)
        throw fail("data shorter than its shape");
    array.values.resize(count);
    const uint8_t *data = b + dataStart;
    for (size_t i = 0; i < count; ++i) {
        if (itemSize == 2) {
            array.values[i] = decodeFp16(uint16_t(data[2 * i] | data[2 * i + 1] << 8));
        } else if (itemSize == 4) {
            // Copied bytewise because the data may start at an address not aligned for a float.
            std::memcpy(&array.values[i], data + 4 * i, 4);
        } else {
            double value;
            std::memcpy(&value, data + 8 * i, 8);
            array.values[i] = float(value);
        }
    }
    return array;
}

// Every .npy member of an .npz archive, by name without the ".npy".
inline std::map<std::string, NpyArray> readNpz(const std::string &path)
{
    int error = 0;
    zip_t *archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        throw std::runtime_error(path + ": cannot open as an .npz archive");
    std::map<std::string, NpyArray> arrays;
    try {
        const zip_int64_t entries = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < entries; ++i) {
            zip_stat_t stat;
            // libzip marks in stat.valid which fields it filled in. The size must be known, as it
            // sets the buffer length and the expected read below.
            if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
                throw std::runtime_error(path + ": unreadable member");
            std::string name = stat.name;
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".npy") != 0)
                continue;
            name.resize(name.size() - 4);
            QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
            zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
            // stat.size is the uncompressed length. A member that cannot be opened counts as -1,
            // so it fails the same comparison as a short read, after the file handle has been
            // closed.
            const zip_int64_t read = file ? zip_fread(file, bytes.data(), stat.size) : -1;
            if (file)
                zip_fclose(file);
            if (read != zip_int64_t(stat.size))
                throw std::runtime_error(path + ": cannot read " + name);
            arrays[name] = parseNpy(bytes, name);
        }
    } catch (...) {
        // The archive is a raw handle, so it must be released on this path too. zip_discard closes
        // it without writing anything back.
        zip_discard(archive);
        throw;
    }
    zip_discard(archive);
    return arrays;
}
