/*
 * Expands the bit patterns of 16-bit half floats into a table of ordinary floats. The table is
 * built once, on the first request, and later callers get a pointer into that same copy.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_fp16_table.h"

#include <cmath>
#include <limits>

std::vector<float> buildFp16Table()
{
    double powers[32];
    powers[0] = std::ldexp(1.0, -14); // subnormals share the smallest normal exponent
    for (int e = 1; e <= 30; ++e)
        powers[e] = std::ldexp(1.0, e - 15);
    powers[31] = std::numeric_limits<double>::infinity();

    std::vector<float> table(65536);
    for (uint32_t h = 0; h < 65536; ++h) {
        const double sign = (h & 0x8000) ? -1.0 : 1.0;
        const uint32_t e = (h >> 10) & 0x1F;
        const uint32_t m = h & 0x3FF;
        double value;
        if (e == 0)
            value = m == 0 ? 0.0 : sign * (m / 1024.0) * powers[0];
        else if (e == 31)
            value = m == 0 ? sign * powers[31] : std::numeric_limits<double>::quiet_NaN();
        else
            value = sign * (1.0 + m / 1024.0) * powers[e];
        table[h] = static_cast<float>(value);
    }
    return table;
}

const float *fp16Table()
{
    static const std::vector<float> table = buildFp16Table();
    return table.data();
}
