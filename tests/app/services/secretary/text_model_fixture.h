#pragma once

#include "app/utils/json/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Writes text model files for tests: the network's tensors filled from a seeded stream (splitmix64, the same
// stream tools/secretary_text_train/export_reference.py draws), any tensor replaced by hand, and the header
// edited before it is written.
struct TextModelFixture {
    quint64 seed = 1;
    float scale = 0.5f;
    // Vocabulary rows 2, 3, ... in order; rows 0 and 1 stand for padding and unknown words.
    QStringList words;
    // Rows of "word.weight"; 0 for words.size() + 2.
    int rows = 0;
    ordered_json frequencies = ordered_json::object();
    std::map<std::string, std::vector<float>> tensors;
    std::function<void(ordered_json &header)> editHeader;

    static std::vector<std::pair<std::string, size_t>> shapes(int rows);
    // The uncompressed file and the same gzip-compressed.
    QByteArray raw() const;
    QByteArray gzip() const;
};
