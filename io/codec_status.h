#pragma once

// How a run of either codec ended.
enum class CodecStatus
{
    Complete,    // every announced symbol was produced
    Truncated,   // the input ended before the data it announced
    ReadError,   // reading the input failed
    WriteError,  // writing the output failed
    TooLarge,    // the input holds more bytes than the header can count
    InputChanged // the input read in the second pass is not the one counted
};
