#pragma once

#include "tests/reference_decoder.h"

#include <random>

// Geometric ranks over a few letters: a long stream of short code words,
// the same for the same seed.
inline Bytes Text(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::geometric_distribution<int> ranks(0.3);
    Bytes text(size);
    for (uint8_t& byte : text)
        byte = uint8_t('a' + ranks(random) % 26);
    return text;
}
