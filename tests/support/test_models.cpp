/*
 * Loads a whole model file in binary mode; a stream that did not open yields an empty range, hence
 * an empty vector.
 */
#include "tests/support/test_models.h"

#include "tests/support/test_paths.h"

#include <fstream>
#include <iterator>

std::vector<std::uint8_t> readTestModel(const std::string &name)
{
    std::ifstream in(testPaths::build(QStringLiteral("test-models/") + QString::fromStdString(name)).toStdString(),
        std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}
