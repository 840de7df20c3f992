#pragma once

#include "decoder/code_word_table.h"
#include "decoder/golomb_format.h"
#include "io/block_input.h"
#include "io/block_output.h"
#include "io/byte_buffer.h"
#include "io/helper_thread.h"
#include "io/progress.h"
#include "io/work_share.h"

#include <wx/hashmap.h>
#include <wx/stream.h>

// The symbol table as the file states it: symbol index to output byte.
WX_DECLARE_HASH_MAP(wxUint32, wxUint8, wxIntegerHash, wxIntegerEqual, SymbolTable);

// Restores one compressed stream: reads the header, the symbol table and the
// code stream from the input and writes one byte per code word to the output.
// It never opens, names or closes a file; the caller owns both streams.
class GolombDecoder
{
public:
    GolombDecoder(wxInputStream* input, wxOutputStream* output);

    // Decodes the whole stream. The output then holds exactly the symbols whose
    // code words were complete in the input, and is flushed to the stream.
    CodecStatus Decode();

    // Which lookup table the fast loop uses: chosen from a sample of the
    // stream when it is long (the default), or always one width, so that
    // tests can hold both to the same results.
    enum class Window
    {
        Sampled,
        Narrow,
        Wide
    };
    void SetWindow(Window window) { m_window = window; }

    // Reports symbols written against the symbol count, once per block.
    void SetProgress(const ProgressReport& progress) { m_progress = progress; }

    const SymbolTable& GetSymbols() const { return m_symbols; }

private:
    bool ReadHeader();
    bool ReadDivisor();
    bool ReadTableSize();
    bool ReadSymbolCount();
    bool ReadSymbolTable();
    bool ReadHeaderByte(wxUint8& byte);

    void RefillBits();
    void ConsumeBits(int count);
    bool ReadUnary(wxUint32& quotient);
    bool ReadRemainder(wxUint32& remainder);
    bool DecodeValue(wxUint32& index);
    CodecStatus DecodeSymbols();
    bool ChooseWideWindow();
    bool DecodeRun(wxUint32& remaining);
    template <class Table> bool DecodeRunWith(const Table& table, wxUint32& remaining);

    wxUint8 Lookup(wxUint32 index) const { return index < MAX_TABLE_SIZE ? m_bytes[index] : 0; }

    BlockInput m_input;
    BlockOutput m_output;
    wxUint32 m_divisor;
    wxInt32 m_remainderBits;
    SymbolTable m_symbols;
    wxInt32 m_tableSize;
    wxUint32 m_symbolCount;

    // Bit reader. The next bit is bit 63 of m_bitBuffer; m_bitCount (at most
    // 63) bits are counted. The bits below them are either zero or the true
    // bits that follow in the stream, never anything else.
    wxUint64 m_bitBuffer;
    int m_bitCount;
    bool m_endOfInput;

    // The table as a flat array, zero past its end, for lookups that neither
    // hash nor grow anything.
    wxUint8 m_bytes[MAX_TABLE_SIZE];
    NarrowTable m_narrowTable;
    WideTable m_wideTable;
    Window m_window;
    bool m_wideWindow; // the fast loop uses m_wideTable
    // Input bytes per symbol in the last run, to share out the next.
    double m_bytesPerSymbol;
    // Output of the guesses of DecodeRun, until it is known to be right.
    ByteBuffer m_ahead;
    ByteBuffer m_helperOutput;
    ByteBuffer m_helperAhead;
    HelperThread m_helper;
    WorkShare m_helperShare;
    ProgressReport m_progress;
};
