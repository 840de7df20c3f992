#pragma once

#include "golomb/stream.h"

// Output held back until it is known to be wanted: the symbols of a stream
// joined after the first, which count only once that stream proves
// complete, since bytes after the last complete stream are ignored and
// must not reach the output. The bytes wait in an unnamed file in the
// temporary directory, made when the first byte comes.
class HeldOutput : public golomb::Sink
{
public:
    HeldOutput();
    ~HeldOutput() override;

    bool Write(const uint8_t* data, size_t size) override;
    // The errno of the failure to make or write the held file, or 0.
    int Errno() const { return m_errno; }
    // Passes what was held on to `output`; false when a read of the held
    // file or a write to `output` failed.
    bool Release(golomb::Sink& output);

private:
    int m_fd;
    int m_errno;
};
