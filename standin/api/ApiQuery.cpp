// ApiQuery.cpp - queries: backup objects (1), active backup objects (2),
// filespaces (3), management classes (4) and group leaders (10). The begin
// call takes a snapshot; each next call hands out one record (2200), then
// 121; a query that matched nothing answers 2 on its first next call.
#include "agents/common/zpmapi.h"
#include "standin/api/ApiState.h"
#include "standin/api/NameMatch.h"

#include <cstring>
#include <ctime>

using namespace vrx;

namespace {

// A session without an owner sees the objects of every owner, one with an owner only exact
// matches. Callers test this apart from the owner given in the query, so that filter can narrow
// the result but not widen it.
bool ownerVisible(const Session &s, const std::string &objOwner) {
    return s.owner.empty() || s.owner == objOwner;
}

// Each name part is matched on its own, so a wildcard in hl cannot reach into ll. Type 0 and
// ZPM_OBJ_ANY_TYPE both switch the type filter off.
bool nameMatches(const ObjectKey &k, const ObjectRow &r) {
    if (!wildcardMatch(k.fs, r.fs) || !wildcardMatch(k.hl, r.hl) || !wildcardMatch(k.ll, r.ll))
        return false;
    if (k.objType != 0 && k.objType != ZPM_OBJ_ANY_TYPE && k.objType != r.objType) return false;
    return true;
}

// State as of the point in time pit (0: now).
bool stateMatches(int selector, const ObjectRow &r, int64_t pit) {
    // With a point in time the state is worked out from the dates, not taken from r.state. For an
    // object inserted at 100 and deactivated at 200, pit 150 gives active, pit 200 gives inactive,
    // and pit 50 gives no match even for ZPM_ANY_MATCH, as the object did not exist yet.
    int state = r.state;
    if (pit > 0) {
        if (r.insDate > pit) return false;
        state = (r.deactDate == 0 || r.deactDate > pit) ? ZPM_ACTIVE : ZPM_INACTIVE;
    }
    if (selector == ZPM_ANY_MATCH) return true;
    return selector == state;
}

// A filespace named without wildcards must be known to the server.
int checkFilespace(const Session &s, const ObjectKey &k) {
    // Makes a query on an unknown filespace fail at once instead of returning an empty result. A
    // pattern is let through, and if it matches nothing the query is merely empty.
    if (hasWildcard(k.fs)) return ZPM_RC_OK;
    FsRow fs;
    return loadFs(processState().db, s.node, k.fs, fs) ? ZPM_RC_OK : ZPM_RC_FS_NOT_KNOWN;
}

// Comparing the five words from out[0] on gives the restore order: fixed media before other media,
// then ascending ids, high half before low half. Object 7 on fixed media becomes 1, 0, 0, 0, 7.
void restoreOrder(const ObjectRow &r, dsUint32_t out[5]) {
    // Disk volume first, then the insert order.
    out[0] = r.mediaClass == ZPM_MEDIA_FIXED ? 1 : 2;
    out[1] = 0;
    out[2] = 0;
    dsStruct64_t id = toDs64(r.id);
    out[3] = id.hi;
    out[4] = id.lo;
}

void fillName(S_zpmObjName &n, const ObjectRow &r) {
    copyField(n.fs, sizeof n.fs, r.fs);
    copyField(n.hl, sizeof n.hl, r.hl);
    copyField(n.ll, sizeof n.ll, r.ll);
    n.objType = static_cast<dsUint8_t>(r.objType);
}

// The fields that the backup and the active-backup answers share.
template <typename Resp>
void fillCommon(Resp *q, const ObjectRow &r) {
    // A template, because the two answer records are separate types that merely use the same
    // member names. A field added here must exist in both.
    fillName(q->objName, r);
    q->copyGroup = static_cast<dsUint32_t>(r.copyGroup);
    copyField(q->mcName, sizeof q->mcName, r.mcName);
    copyField(q->owner, sizeof q->owner, r.owner);
    q->objId = toDs64(r.id);
    q->sizeEstimate = toDs64(r.sizeEstimate);
    q->objState = static_cast<dsUint8_t>(r.state);
    // decltype takes the member's own type, so the records need not agree on it.
    q->mediaClass = static_cast<decltype(q->mediaClass)>(r.mediaClass);
    q->insDate = toDsmDate(r.insDate);
    restoreOrder(r, q->restoreOrderExt);
}

// Like the other record builders, fills a zeroed byte buffer of exactly the size of its answer
// struct. That lets one result list hold every kind of record and zpmGetNextQObj copy each with a
// single memcpy. Members not set here reach the caller as 0.
std::vector<char> backupRecord(const ObjectRow &r) {
    std::vector<char> buf(sizeof(S_qryRespBackupData), 0);
    auto *q = reinterpret_cast<S_qryRespBackupData *>(buf.data());
    q->stVersion = qryRespBackupDataVersion;
    fillCommon(q, r);
    q->isGroupLeader = static_cast<dsUint8_t>(r.isGroupLeader);
    q->isOpenGroup = static_cast<dsUint8_t>(r.isOpenGroup);
    q->copyType = 1;
    q->objTypeCopy = static_cast<dsUint8_t>(r.objType);
    q->expDate = toDsmDate(r.expDate);
    // Info longer than the array is cut, and objInfolen gives the cut length, so the length never
    // points past the array. The copy is skipped for empty info, whose data pointer may be null.
    size_t n = r.objInfo.size() < sizeof q->objInfo ? r.objInfo.size() : sizeof q->objInfo;
    q->objInfolen = static_cast<dsUint16_t>(n);
    if (n) std::memcpy(q->objInfo, r.objInfo.data(), n);
    q->compressType = static_cast<dsUint8_t>(r.compressType);
    q->encrType = static_cast<dsUint8_t>(r.encrType);
    q->deactDate = toDsmDate(r.deactDate);
    q->baseObjId = toDs64(r.groupLeaderId);
    q->clientDeduplicated = static_cast<dsUint32_t>(r.dedup);
    return buf;
}

std::vector<char> activeRecord(const ObjectRow &r) {
    std::vector<char> buf(sizeof(S_qryARespBackupData), 0);
    auto *q = reinterpret_cast<S_qryARespBackupData *>(buf.data());
    q->stVersion = qryARespBackupDataVersion;
    // An active-backup answer gets only the shared fields and its version; dates of expiry and
    // deactivation, group data and object info appear in backupRecord alone.
    fillCommon(q, r);
    return buf;
}

std::vector<char> fsRecord(const FsRow &f) {
    std::vector<char> buf(sizeof(S_qryRespFSData), 0);
    auto *q = reinterpret_cast<S_qryRespFSData *>(buf.data());
    q->stVersion = qryRespFSDataVersion;
    copyField(q->fsName, sizeof q->fsName, f.name);
    copyField(q->fsType, sizeof q->fsType, f.type);
    q->occupancy = toDs64(f.occupancy);
    q->capacity = toDs64(f.capacity);
    // Cut to the array in the same way as objInfo in backupRecord.
    size_t n = f.info.size() < sizeof q->fsAttr.fsInfo ? f.info.size() : sizeof q->fsAttr.fsInfo;
    q->fsAttr.fsInfoLength = static_cast<dsUint16_t>(n);
    if (n) std::memcpy(q->fsAttr.fsInfo, f.info.data(), n);
    q->backStartDate = toDsmDate(f.backStart);
    q->backCompleteDate = toDsmDate(f.backComplete);
    q->fsId = static_cast<dsUint32_t>(f.fsId);
    q->dbSize = toDs64(f.dbSize);
    return buf;
}

std::vector<char> mcRecord(const McRow &m) {
    std::vector<char> buf(sizeof(S_qryRespMCDetailData), 0);
    auto *q = reinterpret_cast<S_qryRespMCDetailData *>(buf.data());
    q->stVersion = qryRespMCDetailDataVersion;
    copyField(q->mcName, sizeof q->mcName, m.name);
    copyField(q->mcDesc, sizeof q->mcDesc, m.description);
    copyField(q->bcgName, sizeof q->bcgName, m.cgName);
    q->bcgFrequency = static_cast<dsUint16_t>(m.frequency);
    q->bcgVerDataExst = static_cast<dsUint16_t>(m.verExists);
    q->bcgVerDataDltd = static_cast<dsUint16_t>(m.verDeleted);
    q->bcgRetXtraVers = static_cast<dsUint16_t>(m.retExtra);
    q->bcgRetOnlyVers = static_cast<dsUint16_t>(m.retOnly);
    q->bcgCopyMode = static_cast<dsUint8_t>(m.copyMode);
    copyField(q->bcgDestName, sizeof q->bcgDestName, m.destination);
    return buf;
}

// Checks the request first and then adds one finished record per object that passes all filters:
// name, session owner, requested owner and state. As the records are copies, later changes in the
// store do not alter a running query.
int queryBackup(Session &s, const qryBackupData *q, Call &c) {
    if (q->stVersion < 1 || q->stVersion > qryBackupDataVersion) return ZPM_RC_UNKNOWN_VERSION;
    ObjectKey k;
    if (q->objName == nullptr) return ZPM_RC_NULL_OBJNAME;
    if (!keyFromObjName(q->objName, k)) return ZPM_RC_NAME_TOO_LONG;
    std::string owner = q->owner ? q->owner : "";
    // pitDate is read only from records of version 2 or later; an older record counts as 0, which
    // stateMatches takes as now.
    int64_t pit = q->stVersion >= 2 ? fromDsmDate(q->pitDate) : 0;
    c.args += " state=" + std::to_string(q->objState) + " owner=" + owner + nameArgs(k) +
              (pit ? " pit=" + std::to_string(pit) : "");
    if (int rc = checkFilespace(s, k)) return rc;
    for (const ObjectRow &r : listObjects(processState().db, s.node)) {
        if (!nameMatches(k, r) || !ownerVisible(s, r.owner)) continue;
        // The requested owner may hold wildcards here, unlike in queryGroups, and an empty one
        // switches this filter off.
        if (!owner.empty() && !wildcardMatch(owner, r.owner)) continue;
        if (!stateMatches(q->objState, r, pit)) continue;
        s.results.push_back(backupRecord(r));
    }
    return ZPM_RC_OK;
}

int queryActive(Session &s, const qryABackupData *q, Call &c) {
    if (q->stVersion != qryABackupDataVersion) return ZPM_RC_UNKNOWN_VERSION;
    ObjectKey k;
    if (q->objName == nullptr) return ZPM_RC_NULL_OBJNAME;
    if (!keyFromObjName(q->objName, k)) return ZPM_RC_NAME_TOO_LONG;
    c.args += nameArgs(k);
    if (int rc = checkFilespace(s, k)) return rc;
    // Goes by the current state alone: this query takes neither an owner filter nor a point in
    // time from its record.
    for (const ObjectRow &r : listObjects(processState().db, s.node))
        if (r.state == ZPM_ACTIVE && nameMatches(k, r) && ownerVisible(s, r.owner))
            s.results.push_back(activeRecord(r));
    return ZPM_RC_OK;
}

int queryFilespaces(Session &s, const qryFSData *q, Call &c) {
    if (q->stVersion != qryFSDataVersion) return ZPM_RC_UNKNOWN_VERSION;
    // A null or empty name becomes the pattern that matches every filespace of the node.
    std::string pattern = q->fsName && *q->fsName ? q->fsName : "*";
    c.args += " fs=" + pattern;
    for (const FsRow &f : listFs(processState().db, s.node))
        if (wildcardMatch(pattern, f.name)) s.results.push_back(fsRecord(f));
    return ZPM_RC_OK;
}

int queryClasses(Session &s, const qryMCData *q, Call &c) {
    if (q->stVersion != qryMCDataVersion) return ZPM_RC_UNKNOWN_VERSION;
    // The name is passed through upperName before matching, so a lower-case request can find a
    // class stored in upper case. Null or empty lists every class, and the node plays no part in
    // the selection.
    std::string name = q->mcName ? upperName(q->mcName) : "";
    c.args += " mc=" + name;
    for (const McRow &m : listMcs(processState().db))
        if (name.empty() || wildcardMatch(name, m.name)) s.results.push_back(mcRecord(m));
    return ZPM_RC_OK;
}

int queryGroups(Session &s, const qryGroupData *q, Call &c) {
    if (q->stVersion != qryGroupDataVersion) return ZPM_RC_UNKNOWN_VERSION;
    ObjectKey k;
    if (q->objName == nullptr) return ZPM_RC_NULL_OBJNAME;
    if (!keyFromObjName(q->objName, k)) return ZPM_RC_NAME_TOO_LONG;
    std::string owner;
    // owner is an array inside this record, not a pointer as in qryBackupData, so it is read with
    // a bound and may be refused as too long.
    if (!boundedText(q->owner, sizeof q->owner, owner)) return ZPM_RC_NAME_TOO_LONG;
    c.args += nameArgs(k) + " owner=" + owner;
    if (int rc = checkFilespace(s, k)) return rc;
    for (const ObjectRow &r : listObjects(processState().db, s.node)) {
        if (!r.isGroupLeader || !nameMatches(k, r) || !ownerVisible(s, r.owner)) continue;
        if (!owner.empty() && owner != r.owner) continue;
        // Only ZPM_GROUP_SELECT_OPEN narrows the result; with other selector values both open and
        // closed groups are returned.
        if (q->groupSelector == ZPM_GROUP_SELECT_OPEN && !r.isOpenGroup) continue;
        s.results.push_back(backupRecord(r));
    }
    return ZPM_RC_OK;
}

}  // namespace

extern "C" {

dsInt16_t zpmBeginQuery(dsUint32_t zpmHandle, zpmQueryType queryType, void *queryBuffer) {
    return static_cast<dsInt16_t>(apiCall("zpmBeginQuery", zpmHandle, kPlain, [&](Call &c) -> int {
        c.args = "type=" + std::to_string(queryType);
        Session *s = nullptr;
        if (int rc = usableSession(zpmHandle, s)) return rc;
        if (s->state != SessState::Idle) return ZPM_RC_BAD_CALL_SEQUENCE;
        if (queryBuffer == nullptr) return ZPM_RC_NULL_BUFFER;
        // Clears what an earlier query may have left. firstFetch later tells zpmGetNextQObj
        // whether an empty list means no match or just the end.
        s->results.clear();
        s->nextResult = 0;
        s->firstFetch = true;
        int rc;
        switch (queryType) {
            case qtBackup:
                // The cast relies on queryType to say which record the untyped pointer refers to,
                // so the two must agree. Each query function tests stVersion before it uses any
                // other member.
                rc = queryBackup(*s, static_cast<qryBackupData *>(queryBuffer), c);
                break;
            case qtBackupActive:
                rc = queryActive(*s, static_cast<qryABackupData *>(queryBuffer), c);
                break;
            case qtFilespace:
                rc = queryFilespaces(*s, static_cast<qryFSData *>(queryBuffer), c);
                break;
            case qtMC: rc = queryClasses(*s, static_cast<qryMCData *>(queryBuffer), c); break;
            case qtBackupGroups:
                rc = queryGroups(*s, static_cast<qryGroupData *>(queryBuffer), c);
                break;
            default: rc = ZPM_RC_NOT_SUPPORTED; break;
        }
        // Drops whatever was collected and leaves the state at Idle, so a failed begin needs no
        // zpmEndQuery and a new query can start at once.
        if (rc != ZPM_RC_OK) {
            s->results.clear();
            return rc;
        }
        // A query without matches gets here too. The caller learns of it from the first
        // zpmGetNextQObj and still has to call zpmEndQuery to bring the session back to Idle.
        s->state = SessState::Querying;
        c.args += " matches=" + std::to_string(s->results.size());
        return ZPM_RC_OK;
    }));
}

dsInt16_t zpmGetNextQObj(dsUint32_t zpmHandle, DataBlk *dataBlkPtr) {
    return static_cast<dsInt16_t>(apiCall("zpmGetNextQObj", zpmHandle, kPlain, [&](Call &) -> int {
        Session *s = nullptr;
        if (int rc = usableSession(zpmHandle, s)) return rc;
        if (s->state != SessState::Querying) return ZPM_RC_BAD_CALL_SEQUENCE;
        if (dataBlkPtr == nullptr || dataBlkPtr->bufferPtr == nullptr) return ZPM_RC_NULL_DATABLK;
        dataBlkPtr->numBytes = 0;
        // With two matches the calls answer 2200, 2200 and then 121. With none the first call
        // answers 2 and later ones 121, because the flag is cleared on the first call.
        bool first = s->firstFetch;
        s->firstFetch = false;
        if (s->nextResult >= s->results.size())
            return (first && s->results.empty()) ? ZPM_RC_NO_MATCH : ZPM_RC_FINISHED;
        const std::vector<char> &rec = s->results[s->nextResult];
        // A buffer that is too small fails before nextResult moves, so the same record can be
        // fetched again with a larger one.
        if (dataBlkPtr->bufferLen < rec.size()) return ZPM_RC_INVALID_PARM;
        ++s->nextResult;
        std::memcpy(dataBlkPtr->bufferPtr, rec.data(), rec.size());
        dataBlkPtr->numBytes = static_cast<dsUint32_t>(rec.size());
        return ZPM_RC_MORE_DATA;
    }));
}

dsInt16_t zpmEndQuery(dsUint32_t zpmHandle) {
    return static_cast<dsInt16_t>(apiCall("zpmEndQuery", zpmHandle, kOwnFault, [&](Call &c) -> int {
        Session *s = nullptr;
        if (int rc = usableSession(zpmHandle, s)) return endCallAnswer(c, rc);
        if (s->state != SessState::Querying) return endCallAnswer(c, ZPM_RC_BAD_CALL_SEQUENCE);
        // The query may end before all records were fetched; the rest is dropped. This happens
        // before endCallAnswer, so the session is Idle again whatever code that function returns.
        s->results.clear();
        s->state = SessState::Idle;
        return endCallAnswer(c, ZPM_RC_OK);
    }));
}

}  // extern "C"
