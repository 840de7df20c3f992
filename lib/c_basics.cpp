// The C interface's plain functions: version, status texts, header, bound.
#include "golomb/format.h"
#include "lib/c_status.h"
#include <golomb.h>

using namespace golomb::detail;

#define GOLOMB_TEXT(x) #x
// Two macros are needed: # turns its argument into text unexpanded, so the version macros must be
// expanded on the way through this one. With 1, 2 and 3 the adjacent literals join into "1.2.3".
#define GOLOMB_VERSION_TEXT(major, minor, patch)                                                   \
    GOLOMB_TEXT(major) "." GOLOMB_TEXT(minor) "." GOLOMB_TEXT(patch)

const char* golomb_version(void)
{
    return GOLOMB_VERSION_TEXT(GOLOMB_VERSION_MAJOR, GOLOMB_VERSION_MINOR, GOLOMB_VERSION_PATCH);
}

unsigned golomb_version_number(void)
{
    return GOLOMB_VERSION_NUMBER;
}

const char* golomb_status_text(golomb_status status)
{
    switch (status)
    {
    case GOLOMB_COMPLETE:
        return "complete";
    case GOLOMB_TRUNCATED:
        return "the input file is truncated";
    case GOLOMB_READ_ERROR:
        return "could not read the input file";
    case GOLOMB_WRITE_ERROR:
        return "could not write the output file";
    case GOLOMB_TOO_LARGE:
        return "the input file is too large for this format";
    case GOLOMB_INPUT_CHANGED:
        return "the input file changed while it was being read";
    case GOLOMB_OUTPUT_FULL:
        return "the output buffer is too small";
    case GOLOMB_OUT_OF_MEMORY:
        return "out of memory";
    case GOLOMB_NEED_MORE:
        return "more input or output room is needed";
    case GOLOMB_INVALID_ARGUMENT:
        return "invalid argument";
    }
    // Outside the switch, so that a number matching no enumerator, which C lets a caller pass,
    // still gets a text and not a null pointer.
    return "unknown status";
}

golomb_status golomb_read_header(const void* src, size_t src_size, golomb_header* header,
                                 size_t* header_bytes)
{
    if (!header || !ValidBuffer(src, src_size))
        return GOLOMB_INVALID_ARGUMENT;
    return Guarded(
        [&]()
        {
            ParsedHeader parsed;
            size_t needed = 0;
            const golomb::Status status =
                ParseHeader(static_cast<const uint8_t*>(src), src_size, parsed, needed);
            // Written whatever the parse returned, while the header is filled in only for a
            // complete one and otherwise keeps what the caller had there.
            if (header_bytes)
                *header_bytes = needed;
            if (status == golomb::Status::Complete)
                CopyHeader(parsed, *header);
            return ToC(status);
        });
}

// Returns 0 for an input too large to encode; a real bound is at least 1. The last byte covers
// rounding: one symbol of 9 bits needs 2 bytes, and 1 + 1 / 8 + 1 gives 2.
size_t golomb_encode_bound(size_t src_size)
{
    if (uint64_t(src_size) > golomb::kMaxSymbols)
        return 0;
    // The encoder takes the divisor that makes the smallest file; divisor
    // 128 codes every index below 256 in 9 bits at most (a quotient of 0 or
    // 1, a zero-bit, 7 remainder bits), so its file bounds the chosen one.
    return golomb::kMaxHeaderBytes + src_size + src_size / 8 + 1;
}
