// ApiGet.cpp - restore: a get of listed object ids, one object after the
// other; zpmGetData answers 2200 while data remains and 121 with the last
// bytes (or none).
#include "agents/common/zpmapi.h"
#include "standin/api/ApiState.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

using namespace vrx;

namespace {

// Fills the block from the open object; 2200, 121 or a store error.
int deliver(Session &s, DataBlk *blk) {
    // Set to 0 first, so a failed read reports no bytes even if part of the data has already
    // reached the buffer.
    blk->numBytes = 0;
    // The amount is the smallest of the buffer length, getChunk (0 means no limit) and what is
    // left of the object. With 10 bytes left, a chunk of 4 and a buffer of 8, three calls deliver
    // 4, 4 and 2 bytes and answer 2200, 2200 and 121.
    size_t want = blk->bufferLen;
    unsigned chunk = processState().opts.getChunk;
    if (chunk != 0 && want > chunk) want = chunk;
    if (static_cast<int64_t>(want) > s.getRemaining) want = static_cast<size_t>(s.getRemaining);
    size_t got = 0;
    // read may return fewer bytes than asked for or be interrupted by a signal, so the loop goes
    // on until want is reached. The session's counters move only after that.
    while (got < want) {
        ssize_t n = ::read(s.getFd, blk->bufferPtr + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return ZPM_RC_STORE_ERROR;  // the file is shorter than its record says
        got += static_cast<size_t>(n);
    }
    s.getRemaining -= static_cast<int64_t>(got);
    s.getDelivered += static_cast<int64_t>(got);
    blk->numBytes = static_cast<dsUint32_t>(got);
    // An empty object answers 121 with 0 bytes at once, and so does a further call after the last
    // byte. A buffer of length 0 while data remains gets 2200 and makes no progress.
    return s.getRemaining > 0 ? ZPM_RC_MORE_DATA : ZPM_RC_FINISHED;
}

// Ends the whole get, whichever object is open.
int endGet(uint32_t handle) {
    // Shared by zpmEndGetData and zpmEndGetDataEx. Both get states are accepted, so the caller may
    // stop in the middle of an object without calling zpmEndGetObj first.
    Session *s = nullptr;
    if (int rc = usableSession(handle, s)) return rc;
    if (s->state != SessState::Getting && s->state != SessState::GettingObj)
        return ZPM_RC_BAD_CALL_SEQUENCE;
    closeGet(*s);
    s->state = SessState::Idle;
    return ZPM_RC_OK;
}

}  // namespace

extern "C" {

// Only takes down the ids. No object is looked up or opened here, so an unknown id shows up at
// zpmGetObj, not at this call.
dsInt16_t zpmBeginGetData(dsUint32_t zpmHandle, zpmBool_t mountWait, zpmGetType getType,
                          zpmGetList *listP) {
    return static_cast<dsInt16_t>(
        apiCall("zpmBeginGetData", zpmHandle, kPlain, [&](Call &c) -> int {
            c.args =
                "mountWait=" + std::to_string(mountWait) + " getType=" + std::to_string(getType);
            Session *s = nullptr;
            if (int rc = usableSession(zpmHandle, s)) return rc;
            if (s->state != SessState::Idle) return ZPM_RC_BAD_CALL_SEQUENCE;
            if (listP == nullptr) return ZPM_RC_NULL_BUFFER;
            if (getType != gtBackup) return ZPM_RC_NOT_SUPPORTED;
            if (listP->stVersion < 1 || listP->stVersion > zpmGetListVersion)
                return ZPM_RC_UNKNOWN_VERSION;
            if (listP->numObjId == 0) return ZPM_RC_INVALID_PARM;
            if (listP->objId == nullptr) return ZPM_RC_NULL_BUFFER;
            // Has to come before the loop: the ids are appended and getIndex is not set here, so
            // the new get relies on closeGet to leave an empty list and the index at its start.
            closeGet(*s);
            for (dsUint32_t i = 0; i < listP->numObjId; ++i) {
                s->getList.push_back(fromDs64(listP->objId[i]));
                c.args += " id=" + std::to_string(s->getList.back());
            }
            s->state = SessState::Getting;
            return ZPM_RC_OK;
        }));
}

dsInt16_t zpmGetObj(dsUint32_t zpmHandle, dsStruct64_t *objIdP, DataBlk *dataBlkPtr) {
    return static_cast<dsInt16_t>(apiCall("zpmGetObj", zpmHandle, kPlain, [&](Call &c) -> int {
        Session *s = nullptr;
        if (int rc = usableSession(zpmHandle, s)) return rc;
        if (s->state != SessState::Getting) return ZPM_RC_BAD_CALL_SEQUENCE;
        if (objIdP == nullptr) return ZPM_RC_NULL_BUFFER;
        int64_t id = fromDs64(*objIdP);
        c.args = "id=" + std::to_string(id);
        // Objects come in the order of the get list.
        if (s->getIndex >= s->getList.size() || s->getList[s->getIndex] != id)
            return ZPM_RC_INVALID_PARM;
        ++s->getIndex;
        ProcessState &st = processState();
        ObjectRow r;
        Found f = loadObject(st.db, id, r);
        if (f == Found::error) return ZPM_RC_STORE_ERROR;
        if (f == Found::no || r.node != s->node || !(s->owner.empty() || s->owner == r.owner))
            return ZPM_RC_NO_MATCH;
        int fd = ::open(objectPath(st.db.dir(), r.dataFile).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return ZPM_RC_STORE_ERROR;
        s->getFd = fd;
        s->getRemaining = r.bytes;
        s->getDelivered = 0;
        s->state = SessState::GettingObj;
        if (dataBlkPtr == nullptr) return ZPM_RC_MORE_DATA;  // the data follows through zpmGetData
        if (dataBlkPtr->bufferLen > 0 && dataBlkPtr->bufferPtr == nullptr)
            return ZPM_RC_NULL_DATABLK;
        return deliver(*s, dataBlkPtr);
    }));
}

dsInt16_t zpmGetData(dsUint32_t zpmHandle, DataBlk *dataBlkPtr) {
    return static_cast<dsInt16_t>(apiCall("zpmGetData", zpmHandle, kDataCall, [&](Call &c) -> int {
        Session *s = nullptr;
        if (int rc = usableSession(zpmHandle, s)) return rc;
        if (s->state != SessState::GettingObj) return ZPM_RC_BAD_CALL_SEQUENCE;
        if (dataBlkPtr == nullptr ||
            (dataBlkPtr->bufferLen > 0 && dataBlkPtr->bufferPtr == nullptr))
            return ZPM_RC_NULL_DATABLK;
        c.args = "len=" + std::to_string(dataBlkPtr->bufferLen);
        return deliver(*s, dataBlkPtr);
    }));
}

// May be called before all data has been delivered; the rest of the object is then skipped. The
// session returns to Getting, the only state in which zpmGetObj accepts the next id.
dsInt16_t zpmEndGetObj(dsUint32_t zpmHandle) {
    return static_cast<dsInt16_t>(
        apiCall("zpmEndGetObj", zpmHandle, kOwnFault, [&](Call &c) -> int {
            Session *s = nullptr;
            if (int rc = usableSession(zpmHandle, s)) return endCallAnswer(c, rc);
            if (s->state != SessState::GettingObj)
                return endCallAnswer(c, ZPM_RC_BAD_CALL_SEQUENCE);
            closeGetObject(*s);
            s->state = SessState::Getting;
            // The object is closed and the state changed before endCallAnswer is asked, so the
            // session has moved on whatever code the caller receives.
            return endCallAnswer(c, ZPM_RC_OK);
        }));
}

dsInt16_t zpmEndGetData(dsUint32_t zpmHandle) {
    return static_cast<dsInt16_t>(
        apiCall("zpmEndGetData", zpmHandle, kOwnFault,
                [&](Call &c) -> int { return endCallAnswer(c, endGet(zpmHandle)); }));
}

dsInt16_t zpmEndGetDataEx(zpmEndGetDataExIn_t *inP, zpmEndGetDataExOut_t *outP) {
    return static_cast<dsInt16_t>(
        apiCall("zpmEndGetDataEx", inP ? inP->zpmHandle : 0, kOwnFault, [&](Call &c) -> int {
            if (inP == nullptr || outP == nullptr) return endCallAnswer(c, ZPM_RC_NULL_BUFFER);
            int rc = endGet(inP->zpmHandle);
            // The output record is written only when the get really ended; otherwise the caller's
            // values stay as they were.
            if (rc == ZPM_RC_OK) {
                outP->reason = 0;
                outP->totalLFBytesRecv = toDs64(0);
            }
            return endCallAnswer(c, rc);
        }));
}

}  // extern "C"
