#include "meshgen/half_float.h"

#include <cstring>

namespace {

// Shifts `mantissa` right by `shift`, rounding to nearest, ties to even.
std::uint32_t shift_rounded(std::uint32_t mantissa, std::uint32_t shift) {
    if (shift > 31) {
        return 0;
    }
    const std::uint32_t kept = mantissa >> shift;
    const std::uint32_t dropped = mantissa & ((1U << shift) - 1U);
    const std::uint32_t half_way = shift == 0 ? 0 : 1U << (shift - 1);
    if (shift != 0 && (dropped > half_way || (dropped == half_way && (kept & 1U) != 0))) {
        return kept + 1;
    }
    return kept;
}

}  // namespace

std::uint16_t half_bits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000U);
    const std::uint32_t exponent = (bits >> 23) & 0xFFU;
    const std::uint32_t mantissa = bits & 0x7FFFFFU;
    if (exponent == 0xFF) {
        return static_cast<std::uint16_t>(sign | 0x7C00U | (mantissa != 0 ? 0x200U : 0U));
    }
    // The exponent of a half is biased by 15, a float's by 127; a result
    // that rounds up into the next exponent carries into it by the addition.
    const int half_exponent = static_cast<int>(exponent) - 127 + 15;
    if (half_exponent >= 0x1F) {
        return static_cast<std::uint16_t>(sign | 0x7C00U);
    }
    if (half_exponent <= 0) {
        // Subnormal: the implicit bit joins the mantissa, shifted further.
        const std::uint32_t full = exponent == 0 ? mantissa : (mantissa | 0x800000U);
        const auto shift = static_cast<std::uint32_t>(14 - half_exponent);
        return static_cast<std::uint16_t>(sign | shift_rounded(full, shift));
    }
    const std::uint32_t rounded =
        (static_cast<std::uint32_t>(half_exponent) << 10) + shift_rounded(mantissa, 13);
    if (rounded >= 0x7C00U) {
        return static_cast<std::uint16_t>(sign | 0x7C00U);
    }
    return static_cast<std::uint16_t>(sign | rounded);
}
