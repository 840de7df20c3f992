#pragma once

#include "decoder/decode_span.h"

namespace golomb::detail
{

// Decodes `span` exactly as DecodeSpan does, in the lanes of vector
// registers: the span's cursor in one lane, guesses spread over the input
// after it in the others. It stops where the span can no longer give the
// lanes enough input, output room or count, or where they pay no longer;
// DecodeSpan's own loop decodes the rest. Call it only where
// VectorLanesAvailable.
template <class Table>
void DecodeSpanInLanes(Span& span, const SpanInput<Table>& run, SpanScratch& scratch);

} // namespace golomb::detail
