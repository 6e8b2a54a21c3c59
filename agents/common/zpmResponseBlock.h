// The data block a query's responses are read into: the response record
// cleared with its structure version set, the block over the whole record.
#ifndef AGENTS_COMMON_ZPMRESPONSEBLOCK_H
#define AGENTS_COMMON_ZPMRESPONSEBLOCK_H

#include <string.h>

#include "agents/common/zpmapi.h"

template <class Resp>
void prepareResponseBlock(DataBlk &blk, Resp &resp, dsUint16_t version) {
    memset(&resp, 0, sizeof resp);
    resp.stVersion = version;
    memset(&blk, 0, sizeof blk);
    blk.stVersion = DataBlkVersion;
    blk.bufferLen = sizeof resp;
    blk.bufferPtr = reinterpret_cast<char *>(&resp);
}

#endif
