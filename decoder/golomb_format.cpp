/*
 * Counts doublings from 1 until the divisor is reached: 5 takes 3.
 */
#include "decoder/golomb_format.h"

wxInt32 RemainderBits(wxUint32 divisor)
{
    wxInt32 width = 0;
    while (divisor > (wxUint64(1) << width))
        ++width;
    return width;
}
