// IEEE 754 half-precision floats, in which BSTriShape keeps its UV
// coordinates and skin weights.
#ifndef QUORVEL_TOOLS_MESHGEN_HALF_FLOAT_H
#define QUORVEL_TOOLS_MESHGEN_HALF_FLOAT_H

#include <cstdint>

// The bits of the half float nearest to `value`, ties to even, as the
// conversion instructions round; beyond the largest half, infinity.
std::uint16_t half_bits(float value);

#endif  // QUORVEL_TOOLS_MESHGEN_HALF_FLOAT_H
