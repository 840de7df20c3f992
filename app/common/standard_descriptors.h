#pragma once

// Makes sure descriptors 0, 1 and 2 are open before the program opens
// anything. A program started with one of them closed would otherwise give
// that number to the first file it opens, and then read its input from, or
// write its data and messages into, a file that is not meant for them (the
// input itself, when the output is named /dev/stdout). A closed one is
// opened on /dev/null in the direction that makes its use fail with EBADF:
// standard input write-only, standard output and error read-only. False
// when one could not be opened; the program must then stop.
bool GuardStandardDescriptors();
