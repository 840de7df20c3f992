#pragma once

#include "app/classic/wx_streams.h"
#include "golomb/golomb.h"

#include <wx/hashmap.h>
#include <wx/stream.h>

// The symbol table as the file states it: symbol index to output byte.
WX_DECLARE_HASH_MAP(uint32_t, uint8_t, wxIntegerHash, wxIntegerEqual, SymbolTable);

// The decoder for wx code: restores the compressed stream `input` into
// `output`, both wx streams the caller owns, through the library's
// streaming decoder.
class GolombDecoder
{
public:
    GolombDecoder(wxInputStream* input, wxOutputStream* output);

    // Decodes the whole stream. The output then holds exactly the symbols
    // whose code words were complete in the input.
    golomb::Status Decode();

    // How the run works: its threads and its progress.
    void SetOptions(const golomb::Options& options) { m_options = options; }

    // The table the header states, once Decode has read it.
    const SymbolTable& GetSymbols() const { return m_symbols; }

private:
    WxSource m_input;
    WxSink m_output;
    golomb::Options m_options;
    SymbolTable m_symbols;
};
