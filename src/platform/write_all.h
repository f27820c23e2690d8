#pragma once
// Every byte written, through interrupted and short writes.

#include <cstddef>

// 0, or the errno of the write that failed. Calls nothing but write(2), so
// a signal handler may use it (saving errno around it, as handlers do).
int WriteAll(int fd, const void* data, size_t size);
// Every byte of the file `from` holds, read from its start, written to
// `to`: 0, or the errno of the read or write that failed.
int CopyAll(int from, int to);
