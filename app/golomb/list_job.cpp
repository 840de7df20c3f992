#include "app/golomb/descriptor_source.h"
#include "app/golomb/file_jobs.h"
#include "app/golomb/opened_input.h"
#include "app/golomb/safe_output.h"
#include "golomb/golomb.h"

#include <cstdio>
#include <iostream>

Outcome FileJobs::List(const FileAt& file, bool walked)
{
    OpenedInput input(file, walked);
    FileAt none;
    const Outcome opened = Prepare(file, walked, input, false, false, none);
    if (opened != Outcome::Done)
        return opened;
    // Where a stream ends shows only by decoding it: the streams are
    // counted and their symbols totalled that way.
    DescriptorSource source(input.fd, input.Like());
    const SafeOutput unused(none, false);
    Outcome failure = Outcome::Done;
    const Streams streams = DecodeStreams(file, source, nullptr, failure);
    if (failure != Outcome::Done)
        return failure;
    if (streams.status != golomb::Status::Complete)
        return CoderFailed(file, streams.status, source.Errno(), unused, none);
    // A pipe's length is that of its streams: trailing bytes are not
    // counted there.
    const uint64_t bytes = input.regular ? uint64_t(input.info.st_size) : streams.bytes;
    if (m_listed++ == 0)
        std::cout << "streams divisor  table     symbols  compressed   ratio  name\n";
    char row[128];
    // A file of several streams has no one divisor or table.
    const std::string divisor =
        streams.count == 1 ? std::to_string(streams.first.divisor) : std::string("-");
    const std::string table =
        streams.count == 1 ? std::to_string(streams.first.table.size()) : std::string("-");
    std::snprintf(row, sizeof row, "%7d %7s %6s %11llu %11llu %7s  ", streams.count,
                  divisor.c_str(), table.c_str(), static_cast<unsigned long long>(streams.symbols),
                  static_cast<unsigned long long>(bytes), Saving(streams.symbols, bytes).c_str());
    std::cout << row << file.shown << '\n';
    m_listedSymbols += streams.symbols;
    m_listedBytes += bytes;
    return streams.trailing ? m_report.Warn(file.shown, "trailing data ignored") : Outcome::Done;
}

void FileJobs::Finish()
{
    if (m_listed < 2)
        return;
    char row[128];
    std::snprintf(row, sizeof row, "%7s %7s %6s %11llu %11llu %7s  total\n", "", "", "",
                  static_cast<unsigned long long>(m_listedSymbols),
                  static_cast<unsigned long long>(m_listedBytes),
                  Saving(m_listedSymbols, m_listedBytes).c_str());
    std::cout << row;
}
