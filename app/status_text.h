#pragma once

#include "golomb/format.h"

#include <string>

// What went wrong, as the messages of every program put it: "the input file
// is truncated". Empty for Complete.
std::string StatusText(golomb::Status status);
