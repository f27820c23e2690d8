#pragma once
// Every byte written or read, through interrupted and short calls.

#include <sys/types.h>

#include <cstddef>

// 0, or the errno of the write that failed. Calls nothing but write(2), so
// a signal handler may use it (saving errno around it, as handlers do).
int WriteAll(int fd, const void* data, size_t size);
// Every byte of the file `from` holds, read from its start, written to
// `to`: 0, or the errno of the read or write that failed.
int CopyAll(int from, int to);
// Up to `size` bytes of `fd` at `offset` into `into`: how many, fewer only
// at the end of the file; -1 with errno on a failed read.
ssize_t ReadAllAt(int fd, void* into, size_t size, off_t offset);
