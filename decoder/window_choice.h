#pragma once

#include "decoder/bit_cursor.h"
#include "decoder/code_word_table.h"
#include "decoder/one_word_table.h"

namespace golomb::detail
{

// Whether the wide table will decode the stream at `start`, whose
// remainders take `width` bits, faster than the narrow one, judged by
// stepping both along its first code words (up to `inLast`, where a cursor
// may still refill).
bool WideWindowPays(const NarrowTable& narrow, const WideTable& wide, int width,
                    const BitCursor& start, const uint8_t* inLast);

// Whether the fast loop will decode the stream at `start` faster one code
// word a lookup with `oneWord` than several a lookup with `narrow`.
bool OneWordPays(const NarrowTable& narrow, const OneWordTable& oneWord, int width,
                 const BitCursor& start, const uint8_t* inLast);

} // namespace golomb::detail
