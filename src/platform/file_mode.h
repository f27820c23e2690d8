#pragma once
// The process's file mode mask, read once in main before any thread starts
// and never changed again: the mask can only be read by setting it, which
// from several threads could leave it at 0 for good.

#include <sys/types.h>

// Reads the mask; main calls it first thing. Later calls do nothing.
void ReadFileModeMask();
// What a new file (0666) or directory (0777) gets under that mask.
mode_t NewFileMode();
mode_t NewDirectoryMode();
