#include "app/classic/front_end.h"
#include "app/classic/wx_streams.h"

#include <memory>

namespace
{
// The output, opened with the first write: the encoder writes nothing before
// its first pass ends, so an input that cannot be encoded leaves an existing
// output untouched.
class OutputOnFirstWrite : public golomb::Sink
{
public:
    explicit OutputOnFirstWrite(OutputFile& output) : m_output(output) {}

    bool Write(const uint8_t* data, size_t size) override
    {
        if (!m_sink)
        {
            wxOutputStream* const stream = m_output.Open();
            if (!stream)
                return false;
            m_sink.reset(new WxSink(stream));
        }
        return m_sink->Write(data, size);
    }

private:
    OutputFile& m_output;
    std::unique_ptr<WxSink> m_sink;
};

golomb::Status EncodeStreams(wxInputStream&, golomb::Source& source, OutputFile& output,
                             const golomb::Options& options)
{
    OutputOnFirstWrite sink(output);
    return golomb::EncodeStream(source, sink, options);
}
} // namespace

int main(int argc, char** argv)
{
    const Tool tool = {"golomb-encode", true, EncodeStreams};
    return RunTool(tool, argc, argv);
}
