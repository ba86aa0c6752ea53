#include "tests/support/test_models.h"

#include <fstream>
#include <iterator>

std::vector<std::uint8_t> readTestModel(const std::string &name)
{
    std::ifstream in(std::string(ZELMORA_TEST_BUILD_DIR) + "/test-models/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}
