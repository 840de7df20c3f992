#pragma once

// What the system offers beyond POSIX, found once here for every file that
// uses it. A build with GOLOMB_POSIX_ONLY (-DGOLOMB_POSIX_ONLY=ON) turns each
// off, so that the POSIX paths beside them are built and tested on Linux
// too:
// - unnamed files (O_TMPFILE), else a hidden name made with O_EXCL;
// - a rename that refuses a taken name (renameat2), else link and unlink;
// - random bytes from the kernel (getrandom), else from /dev/urandom;
// - glibc's heap settings (mallopt), else the heap as it is.
#include <fcntl.h>
#include <stdio.h>

#if !defined(GOLOMB_POSIX_ONLY)
#if defined(O_TMPFILE)
#define GOLOMB_HAVE_O_TMPFILE 1
#endif
#if defined(RENAME_NOREPLACE)
#define GOLOMB_HAVE_RENAMEAT2 1
#endif
#if defined(__has_include)
#if __has_include(<sys/random.h>)
#define GOLOMB_HAVE_GETRANDOM 1
#endif
#endif
#if defined(__GLIBC__)
#define GOLOMB_HAVE_MALLOPT 1
#endif
#endif
