/*
 * Builds a ZIP archive from a list of entries in a growing memory buffer and returns its bytes,
 * throwing if the archive cannot be started, filled or written.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <vector>
#include <zip.h>

// ZIP archives written in memory for download tests.
namespace zipFixture {

struct Entry {
    QString name;
    QByteArray bytes;
    bool encrypted = false;
};

inline QByteArray zipOf(const std::vector<Entry> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    if (!archive)
        throw std::runtime_error("cannot start a ZIP archive");
    // Closing the archive releases its source. This extra reference keeps the buffer alive so the
    // finished bytes can still be read afterwards.
    zip_source_keep(buffer);
    for (const Entry &entry : entries) {
        // The final 0 means libzip neither copies nor frees the bytes. They are read when the
        // archive is closed, so the entries must stay unchanged until then.
        zip_source_t *data = zip_source_buffer(archive, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error("cannot add a ZIP entry");
        if (entry.encrypted && zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, "secret") != 0)
            throw std::runtime_error("cannot encrypt a ZIP entry");
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write the ZIP archive");
    QByteArray bytes;
    zip_stat_t stat;
    // The buffer holds the archive only after the close above. If it cannot be measured or opened,
    // the returned array is empty.
    if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        bytes.resize(qsizetype(stat.size));
        zip_source_read(buffer, bytes.data(), stat.size);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return bytes;
}

} // namespace zipFixture
