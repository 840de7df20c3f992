/*
 * Maps a status to a fixed message. The switch has no default, so a compiler can warn about a
 * status without a case; a value outside the list gives the empty string.
 */
#include "app/status_text.h"

std::string StatusText(golomb::Status status)
{
    switch (status)
    {
    case golomb::Status::Complete:
        break;
    case golomb::Status::Truncated:
        return "the input file is truncated";
    case golomb::Status::ReadError:
        return "could not read the input file";
    case golomb::Status::WriteError:
        return "could not write the output file";
    case golomb::Status::TooLarge:
        return "the input file is too large for this format";
    case golomb::Status::InputChanged:
        return "the input file changed while it was being read";
    }
    return "";
}
