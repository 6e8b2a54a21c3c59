// Converters between the API's object-name and backup-query records and
// their program-side copies (QELSRecords.h).
#include "agents/common/QELSRecords.h"

#include <string.h>

#include "agents/common/agtMemory.h"
#include "common/string/StrLib.h"

namespace {

// A heap copy of a fixed text field; false when the field holds no
// terminator or no memory is left.
bool dupField(char *&out, const char *field, size_t size) {
    out = nullptr;
    // The search stays within the field's size, so a field filled to its last byte without a
    // terminator is refused before StrDup could run past its end.
    if (memchr(field, '\0', size) == nullptr) return false;
    out = StrDup(field);
    return out != nullptr;
}

// Copies text into a fixed field; false when it does not fit.
bool putField(char *field, size_t size, const char *text) {
    // A null text counts as success and writes nothing; the field keeps the zeros its caller put
    // there.
    if (text == nullptr) return true;
    size_t n = strlen(text);
    // The terminator needs a byte too: a field of 30 bytes takes at most 29 characters.
    if (n >= size) return false;
    memcpy(field, text, n + 1);
    return true;
}

// A null source gives true with a null output, so true alone does not prove that a text is
// present.
bool dupText(char *&out, const char *text) {
    out = nullptr;
    if (text == nullptr) return true;
    out = StrDup(text);
    return out != nullptr;
}

// Every member but the five texts, one for one.
template <class To, class From>
void copyPlainMembers(To *out, const From *in) {
    // Works in both directions because the two record forms use the same member names. A member
    // added to them needs a line here, or it stays zero in the converted record.
    out->stVersion = in->stVersion;
    out->objName.objType = in->objName.objType;
    out->copyGroup = in->copyGroup;
    out->objId = in->objId;
    out->mediaClass = in->mediaClass;
    out->isGroupLeader = in->isGroupLeader;
    out->isOpenGroup = in->isOpenGroup;
    out->copyType = in->copyType;
    out->reserved1 = in->reserved1;
    out->objTypeCopy = in->objTypeCopy;
    out->objState = in->objState;
    out->insDate = in->insDate;
    out->expDate = in->expDate;
    out->objInfolen = in->objInfolen;
    memcpy(out->objInfo, in->objInfo, sizeof out->objInfo);
    memcpy(out->restoreOrderExt, in->restoreOrderExt, sizeof out->restoreOrderExt);
    out->sizeEstimate = in->sizeEstimate;
    out->compressType = in->compressType;
    out->retentionInitiated = in->retentionInitiated;
    out->objHeld = in->objHeld;
    out->encrType = in->encrType;
    out->deactDate = in->deactDate;
    out->baseObjId = in->baseObjId;
    memcpy(out->reserved, in->reserved, sizeof out->reserved);
    out->reserved2 = in->reserved2;
    out->clientDeduplicated = in->clientDeduplicated;
}

}  // namespace

int CopyApiObjNameToQelObjName(QELS_zpmObjName *out, const S_zpmObjName *in) {
    if (out == nullptr || in == nullptr) return 0;
    // What the output held is overwritten, not freed, so it must own no texts on entry. The zeros
    // also let the failure path free just the names copied so far.
    memset(out, 0, sizeof *out);
    if (!dupField(out->fs, in->fs, sizeof in->fs) || !dupField(out->hl, in->hl, sizeof in->hl) ||
        !dupField(out->ll, in->ll, sizeof in->ll)) {
        // The free routine gets the record by value, so the pointers in the output still hold
        // freed addresses until the memset that follows.
        Free_qel_zpmObjName(*out);
        memset(out, 0, sizeof *out);
        return 0;
    }
    out->objType = in->objType;
    return 1;
}

int CopyQelObjNameToApiObjName(S_zpmObjName *out, const QELS_zpmObjName *in) {
    if (out == nullptr || in == nullptr) return 0;
    memset(out, 0, sizeof *out);
    // A name cut to its field would name another object: refused.
    if (!putField(out->fs, sizeof out->fs, in->fs) || !putField(out->hl, sizeof out->hl, in->hl) ||
        !putField(out->ll, sizeof out->ll, in->ll)) {
        memset(out, 0, sizeof *out);
        return 0;
    }
    out->objType = in->objType;
    return 1;
}

int CopyApiQryRespBackupData(QELS_qryRespBackupData *out, const S_qryRespBackupData *in) {
    if (out == nullptr || in == nullptr) return 0;
    memset(out, 0, sizeof *out);
    // No cleanup is needed here: the name converter has cleared its part and the rest is still
    // zero.
    if (!CopyApiObjNameToQelObjName(&out->objName, &in->objName)) return 0;
    if (!dupField(out->mcName, in->mcName, sizeof in->mcName) ||
        !dupField(out->owner, in->owner, sizeof in->owner)) {
        Free_qel_qryRespBackupData(*out);
        memset(out, 0, sizeof *out);
        return 0;
    }
    copyPlainMembers(out, in);
    return 1;
}

int CopyApiQryRespBackupData(S_qryRespBackupData *out, const QELS_qryRespBackupData *in) {
    if (out == nullptr || in == nullptr) return 0;
    memset(out, 0, sizeof *out);
    if (!CopyQelObjNameToApiObjName(&out->objName, &in->objName) ||
        !putField(out->mcName, sizeof out->mcName, in->mcName) ||
        !putField(out->owner, sizeof out->owner, in->owner)) {
        // An earlier text may already be in its field when a later one proves too long; clearing
        // keeps a half-filled record from being used.
        memset(out, 0, sizeof *out);
        return 0;
    }
    copyPlainMembers(out, in);
    return 1;
}

int Copy_qel_qryRespBackupData(QELS_qryRespBackupData *out, const QELS_qryRespBackupData *in) {
    if (out == nullptr || in == nullptr) return 0;
    // After this byte copy the five pointers still refer to the source's texts. Each dupText below
    // must therefore run even when an earlier one failed, which is why it stands before the test
    // of all; a skipped one would leave both records owning the same block.
    memcpy(out, in, sizeof *out);
    bool all = dupText(out->objName.fs, in->objName.fs) && out->objName.fs != nullptr;
    all = dupText(out->objName.hl, in->objName.hl) && out->objName.hl != nullptr && all;
    all = dupText(out->objName.ll, in->objName.ll) && out->objName.ll != nullptr && all;
    all = dupText(out->mcName, in->mcName) && out->mcName != nullptr && all;
    all = dupText(out->owner, in->owner) && out->owner != nullptr && all;
    // On 102 the output still owns the copies that were made: a null owner alone gives 102 with
    // the other four texts allocated.
    return all ? 0 : 102;
}

// The record comes by value, so AGT_FREE clears only the local pointers and the caller's copy must
// not be used or freed again. The null tests avoid the error line agtFree would trace.
void Free_qel_zpmObjName(QELS_zpmObjName name) {
    if (name.fs != nullptr) AGT_FREE(name.fs);
    if (name.hl != nullptr) AGT_FREE(name.hl);
    if (name.ll != nullptr) AGT_FREE(name.ll);
}

void Free_qel_qryRespBackupData(QELS_qryRespBackupData record) {
    Free_qel_zpmObjName(record.objName);
    if (record.mcName != nullptr) AGT_FREE(record.mcName);
    if (record.owner != nullptr) AGT_FREE(record.owner);
}
