// The C interface's streaming calls, through the caller's callbacks.
#include "blocks/joined_streams.h"
#include "blocks/stream_decoder.h"
#include "blocks/stream_encoder.h"
#include "lib/c_status.h"
#include "lib/callback_streams.h"
#include <golomb.h>

#include <cstring>
#include <memory>

using namespace golomb::detail;

namespace
{
// All zero, which ValidOptions accepts: zero threads, no progress function, no allocator and empty
// reserved fields.
const golomb_options kDefaults = {};

ProgressReport ProgressOf(const golomb_options& options)
{
    const ProgressReport report = {options.progress, options.progress_context};
    return report;
}
// Only read is required. CallbackSource copes with a missing rewind or length by reporting that it
// cannot rewind or does not know the length.
bool ValidReader(const golomb_reader* reader)
{
    return reader && reader->read && Unused(reader->reserved);
}
bool ValidWriter(const golomb_writer* writer)
{
    return writer && writer->write && Unused(writer->reserved);
}
// Zero threads is allowed and handed on to the coder as it stands; negative counts are refused.
bool ValidOptions(const golomb_options& options)
{
    return options.threads >= 0 && ValidAllocator(options.allocator) && Unused(options.reserved);
}

// What both streaming calls do around their coder: the default options, a
// cleared report, the callbacks as source and sink, and no exception out.
template <class Work>
golomb_status StreamCall(const golomb_reader* reader, const golomb_writer* writer,
                         const golomb_options* options, golomb_report* report, Work work)
{
    const golomb_options& chosen = options ? *options : kDefaults;
    // Cleared before the arguments are checked, so a refused call leaves zeros too. RunStream in
    // golomb.cpp relies on this: it passes an uninitialised report and reads it afterwards.
    if (report)
        std::memset(report, 0, sizeof *report);
    if (!ValidReader(reader) || !ValidWriter(writer) || !ValidOptions(chosen))
        return GOLOMB_INVALID_ARGUMENT;
    // The scope is given the address of these hooks, so they are declared before it and destroyed
    // after it.
    const HeapHooks hooks = HooksOf(chosen.allocator);
    const HeapScope scope(chosen.allocator ? &hooks : nullptr);
    return Guarded(
        [&]()
        {
            // Both adapters refer to the caller's structs without copying them, which is enough
            // here because they end with this call.
            CallbackSource input(*reader);
            CallbackSink output(*writer);
            return work(input, output, chosen);
        });
}
} // namespace

golomb_status golomb_decode_stream(const golomb_reader* reader, const golomb_writer* writer,
                                   const golomb_options* options, golomb_report* report)
{
    return StreamCall(
        reader, writer, options, report,
        [report](CallbackSource& input, CallbackSink& output, const golomb_options& chosen)
        {
            // On the heap for the size of its tables, and created inside Guarded, so that a failed
            // allocation comes back as a status.
            const std::unique_ptr<StreamDecoder> decoder(new StreamDecoder(&input, &output));
            decoder->SetThreads(chosen.threads);
            decoder->SetProgress(ProgressOf(chosen));
            const golomb::Status status = decoder->Decode();
            // Filled in for failed runs as well: the input and output counts then tell how far the
            // run came, while stream_bytes stays 0 because the stream's end was not reached.
            if (report)
            {
                CopyHeader(decoder->GetHeader(), report->header);
                report->stream_bytes =
                    status == golomb::Status::Complete ? decoder->StreamBytes() : 0;
                report->input_bytes = decoder->InputBytes();
                report->output_bytes = output.Written();
            }
            return ToC(status);
        });
}

golomb_status golomb_encode_stream(const golomb_reader* reader, const golomb_writer* writer,
                                   const golomb_options* options, golomb_report* report)
{
    return StreamCall(
        reader, writer, options, report,
        [report](CallbackSource& input, CallbackSink& output, const golomb_options& chosen)
        {
            const std::unique_ptr<StreamEncoder> encoder(new StreamEncoder(&input));
            encoder->SetThreads(chosen.threads);
            encoder->SetProgress(ProgressOf(chosen));
            const golomb::Status status = encoder->Encode(&output);
            if (report)
            {
                // A run that ends before the encoder has a plan leaves the report's header all
                // zero.
                if (const EncodingPlan* const plan = encoder->Plan())
                {
                    // The header as the file holds it, read back.
                    uint8_t bytes[golomb::kMaxHeaderBytes];
                    ParsedHeader header;
                    size_t used;
                    // PutHeader writes the bytes and returns their number. It is an argument, so
                    // it has finished before ParseHeader reads the buffer.
                    ParseHeader(bytes, plan->PutHeader(bytes), header, used);
                    CopyHeader(header, report->header);
                }
                report->input_bytes = encoder->InputBytes();
                report->output_bytes = output.Written();
                // The output is exactly one stream here, so its length is the number of bytes the
                // sink took.
                report->stream_bytes = status == golomb::Status::Complete ? output.Written() : 0;
            }
            return ToC(status);
        });
}

// Lives across many calls, so it holds its own copies of the reader and options structs; the
// contexts their pointers lead to must stay alive until it is freed.
struct golomb_joined_decoder : ContextHeap
{
    // The parameter hides the member of the same name. The source keeps a reference, so it must be
    // given this->reader: bound to the parameter, it would dangle once the caller's struct is
    // gone.
    golomb_joined_decoder(const golomb_allocator* allocator, const golomb_reader& reader,
                          const golomb_options& options)
        : ContextHeap(allocator), reader(reader), options(options), input(this->reader),
          streams(&input)
    {
    }

    // Members are built in the order declared, and this order matters: input refers to reader, and
    // streams is given the address of input.
    const golomb_reader reader;
    const golomb_options options;
    CallbackSource input;
    JoinedStreams streams;
};

// Returns null for bad arguments and for failed creation alike. The heap scope is opened by
// NewContext.
golomb_joined_decoder* golomb_joined_decoder_create(const golomb_reader* reader,
                                                    const golomb_options* options)
{
    const golomb_options& chosen = options ? *options : kDefaults;
    if (!ValidReader(reader) || !ValidOptions(chosen))
        return nullptr;
    return NewContext<golomb_joined_decoder>(chosen.allocator, *reader, chosen);
}

void golomb_joined_decoder_free(golomb_joined_decoder* joined)
{
    delete joined;
}

// Decodes one stream per call into the writer given for it, so consecutive streams can go to
// different places. Threads and progress stay those chosen at creation.
golomb_status golomb_joined_decoder_next(golomb_joined_decoder* joined, const golomb_writer* writer,
                                         golomb_report* report)
{
    if (report)
        std::memset(report, 0, sizeof *report);
    if (!joined || !ValidWriter(writer))
        return GOLOMB_INVALID_ARGUMENT;
    const HeapScope scope(joined->Hooks());
    return Guarded(
        [&]()
        {
            CallbackSink output(*writer);
            JoinedStreams& streams = joined->streams;
            const golomb::Status status =
                streams.Next(&output, joined->options.threads, ProgressOf(joined->options));
            // The sink is new in each call, so output_bytes counts this stream alone; the other
            // figures come from the shared reader of the joined streams.
            if (report)
            {
                CopyHeader(streams.GetHeader(), report->header);
                report->stream_bytes = streams.StreamBytes();
                report->input_bytes = streams.ReadBytes();
                report->output_bytes = output.Written();
            }
            return ToC(status);
        });
}
