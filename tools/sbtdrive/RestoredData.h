// RestoredData.h - the comparison of a restored file with its original.
//
// A piece is sent in whole blocks, the last one padded with zero bytes, so
// a whole restore is the original followed by zeros up to the next block
// boundary: no byte more, no byte less.
#ifndef TOOLS_SBTDRIVE_RESTOREDDATA_H
#define TOOLS_SBTDRIVE_RESTOREDDATA_H

#include <stdint.h>

#include <string>

// True when restored holds original padded to whole blocks of blockSize
// (> 0). Otherwise at is the offset of the first byte that differs or is
// missing or extra (0 when a file cannot be read).
bool restoredDataMatch(const std::string &original, const std::string &restored, uint64_t blockSize,
                       uint64_t &at);

#endif
