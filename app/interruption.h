#pragma once

// SIGINT, SIGTERM and SIGHUP still end the process by the same signal, so
// that the shell sees 128 + n, but first remove the output file a run left
// half-written and clear the progress line. A signal that was ignored when
// the program started stays ignored, as nohup asks.
void HandleInterruptions();

// The file an interruption removes: a regular file the run created or
// truncated by name; null for none. `path` must stay valid until replaced.
void RemoveOnInterruption(const char* path);
