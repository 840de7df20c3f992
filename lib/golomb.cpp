// The C++ interface: the one-shot calls on the calling thread, and the
// streaming calls over the C interface's, with exceptions carried across it.
#include "golomb/golomb.h"

#include "blocks/stream_decoder.h"
#include "lib/c_status.h"
#include "lib/memory_io.h"
#include <golomb.h>

#include <exception>
#include <memory>
#include <mutex>
#include <new>

namespace golomb
{
namespace detail
{
// The caller's source, sink and progress behind the C callbacks. What they
// throw is kept, the run told of a failure, and the first throw rethrown
// once the run is over: an exception never crosses the C interface.
struct Callbacks
{
    Source* input;
    Sink* output;
    const Options* options;
    std::mutex mutex;
    std::exception_ptr thrown;

    void Keep()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!thrown)
            thrown = std::current_exception();
    }

    static size_t Read(void* context, void* into, size_t size)
    {
        Callbacks& self = *static_cast<Callbacks*>(context);
        try
        {
            const size_t got = self.input->Read(static_cast<uint8_t*>(into), size);
            return self.input->Failed() && got < size ? size_t(-1) : got;
        }
        catch (...)
        {
            self.Keep();
            return size_t(-1);
        }
    }
    static int Rewind(void* context)
    {
        Callbacks& self = *static_cast<Callbacks*>(context);
        try
        {
            return self.input->Rewind() ? 0 : -1;
        }
        catch (...)
        {
            self.Keep();
            return -1;
        }
    }
    static int64_t Length(void* context)
    {
        Callbacks& self = *static_cast<Callbacks*>(context);
        try
        {
            return self.input->Length();
        }
        catch (...)
        {
            self.Keep();
            return -1;
        }
    }
    static int Write(void* context, const void* data, size_t size)
    {
        Callbacks& self = *static_cast<Callbacks*>(context);
        try
        {
            return self.output->Write(static_cast<const uint8_t*>(data), size) ? 0 : -1;
        }
        catch (...)
        {
            self.Keep();
            return -1;
        }
    }
    static void Progress(void* context, uint64_t done, uint64_t total, uint64_t written)
    {
        Callbacks& self = *static_cast<Callbacks*>(context);
        try
        {
            self.options->progress(done, total, written);
        }
        catch (...)
        {
            self.Keep();
        }
    }

    golomb_reader Reader()
    {
        golomb_reader reader = {};
        reader.read = &Read;
        reader.rewind = &Rewind;
        reader.length = &Length;
        reader.context = this;
        return reader;
    }
    golomb_writer Writer()
    {
        golomb_writer writer = {};
        writer.write = &Write;
        writer.context = this;
        return writer;
    }
    golomb_options COptions()
    {
        golomb_options chosen = {};
        chosen.threads = options->threads;
        chosen.progress = options->progress ? &Progress : nullptr;
        chosen.progress_context = this;
        return chosen;
    }

    // After a call: what a callback threw, thrown again, a failed
    // allocation as std::bad_alloc, and the report in C++ form.
    Status Finish(golomb_status status, const golomb_report& found, Report* report)
    {
        if (thrown)
        {
            const std::exception_ptr first = thrown;
            thrown = nullptr;
            std::rethrow_exception(first);
        }
        if (status == GOLOMB_OUT_OF_MEMORY)
            throw std::bad_alloc();
        if (report)
        {
            report->header.divisor = found.header.divisor;
            report->header.table.assign(found.header.table,
                                        found.header.table + found.header.table_size);
            report->header.symbolCount = found.header.symbol_count;
            report->streamBytes = found.stream_bytes;
            report->inputBytes = found.input_bytes;
            report->outputBytes = found.output_bytes;
        }
        // The stream calls give no other status than the C++ ones, which
        // the C ones start with (see c_status.h).
        return Status(int(status));
    }
};
} // namespace detail

namespace
{
typedef golomb_status (*StreamCall)(const golomb_reader*, const golomb_writer*,
                                    const golomb_options*, golomb_report*);

Status RunStream(StreamCall call, Source& input, Sink& output, const Options& options,
                 Report* report)
{
    detail::Callbacks callbacks;
    callbacks.input = &input;
    callbacks.output = &output;
    callbacks.options = &options;
    const golomb_reader reader = callbacks.Reader();
    const golomb_writer writer = callbacks.Writer();
    const golomb_options chosen = callbacks.COptions();
    golomb_report found;
    return callbacks.Finish(call(&reader, &writer, &chosen, &found), found, report);
}
} // namespace

const char* StatusText(Status status)
{
    return golomb_status_text(detail::ToC(status));
}

Status Decode(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    out.clear();
    Header header;
    size_t headerBytes;
    // A code word takes a bit at least: the data holds no more than 8
    // symbols a byte, whatever the header announces.
    if (ReadHeader(data, size, header, headerBytes) == Status::Complete)
        out.reserve(std::min<uint64_t>(header.symbolCount, 8 * uint64_t(size - headerBytes)));
    detail::MemorySource input(data, size);
    detail::VectorSink output(out);
    // The decoder's tables do not belong on the caller's stack.
    const std::unique_ptr<detail::StreamDecoder> decoder(
        new detail::StreamDecoder(&input, &output));
    decoder->SetThreads(1);
    return decoder->Decode();
}

Status Encode(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    out.clear();
    if (uint64_t(size) <= kMaxSymbols)
        out.reserve(golomb_encode_bound(size));
    detail::MemorySource input(data, size);
    detail::VectorSink output(out);
    Options options;
    options.threads = 1;
    return EncodeStream(input, output, options);
}

Status DecodeStream(Source& input, Sink& output, const Options& options, Report* report)
{
    return RunStream(&golomb_decode_stream, input, output, options, report);
}

Status EncodeStream(Source& input, Sink& output, const Options& options, Report* report)
{
    return RunStream(&golomb_encode_stream, input, output, options, report);
}

// The callbacks live beside the C decoder, which keeps their address for
// every stream; the joined decoder reads its source's length once, here.
struct JoinedDecoder::State
{
    Options options;
    detail::Callbacks callbacks;
    golomb_joined_decoder* joined = nullptr;
};

JoinedDecoder::JoinedDecoder(Source& input, const Options& options) : m_state(new State)
{
    m_state->options = options;
    detail::Callbacks& callbacks = m_state->callbacks;
    callbacks.input = &input;
    callbacks.output = nullptr;
    callbacks.options = &m_state->options;
    const golomb_reader reader = callbacks.Reader();
    const golomb_options chosen = callbacks.COptions();
    m_state->joined = golomb_joined_decoder_create(&reader, &chosen);
    const golomb_report none = golomb_report();
    callbacks.Finish(m_state->joined ? GOLOMB_COMPLETE : GOLOMB_OUT_OF_MEMORY, none, nullptr);
}

JoinedDecoder::~JoinedDecoder()
{
    golomb_joined_decoder_free(m_state->joined);
}

Status JoinedDecoder::Next(Sink& output, Report* report)
{
    detail::Callbacks& callbacks = m_state->callbacks;
    callbacks.output = &output;
    const golomb_writer writer = callbacks.Writer();
    golomb_report found;
    return callbacks.Finish(golomb_joined_decoder_next(m_state->joined, &writer, &found), found,
                            report);
}

} // namespace golomb
