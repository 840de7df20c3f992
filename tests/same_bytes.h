#pragma once

#include "tests/reference_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>

// Whether two byte vectors are equal, and when not, their sizes and the
// first offset where they differ, with the bytes there.
inline testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    const auto differ = std::mismatch(
        actual.begin(), actual.begin() + long(std::min(actual.size(), expected.size())),
        expected.begin());
    const size_t at = size_t(differ.first - actual.begin());
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << actual.size() << " bytes where " << expected.size() << " were expected";
    if (at < actual.size() && at < expected.size())
        failure << "; first difference at offset " << at << ": " << int(actual[at]) << " for "
                << int(expected[at]);
    else
        failure << "; the shorter is a prefix of the longer";
    return failure;
}
