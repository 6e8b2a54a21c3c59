// Program-side copies of the API's object-name and backup-query records,
// with their texts on the heap, and the converters between both forms.
//
// The converters that return int give 1 for success and 0 for a null
// argument or a failed copy; a failed conversion leaves the output cleared
// with nothing allocated. Texts are released with agtFree.
#ifndef AGENTS_COMMON_QELSRECORDS_H
#define AGENTS_COMMON_QELSRECORDS_H

#include "agents/common/zpmapi.h"

// The object name: filespace, high-level and low-level names, object type.
struct QELS_zpmObjName {
    char *fs;
    char *hl;
    char *ll;
    dsUint8_t objType;
};

// S_qryRespBackupData with its five texts (the three names, the
// management class and the owner) on the heap; every other member as the
// API has it, in the API's order.
struct QELS_qryRespBackupData {
    dsUint16_t stVersion;
    QELS_zpmObjName objName;
    dsUint32_t copyGroup;
    char *mcName;
    char *owner;
    dsStruct64_t objId;
    dsUint32_t mediaClass;
    dsUint8_t isGroupLeader;
    dsUint8_t isOpenGroup;
    dsUint8_t copyType;
    dsUint8_t reserved1;
    dsUint8_t objTypeCopy;
    dsUint8_t objState;
    dsmDate insDate;
    dsmDate expDate;
    dsUint16_t objInfolen;
    char objInfo[ZPM_MAX_OBJINFO_LENGTH];
    dsUint32_t restoreOrderExt[5];
    dsStruct64_t sizeEstimate;
    dsUint8_t compressType;
    dsUint8_t retentionInitiated;
    dsUint8_t objHeld;
    dsUint8_t encrType;
    dsmDate deactDate;
    dsStruct64_t baseObjId;
    dsUint8_t reserved[304];
    dsUint32_t reserved2;
    dsUint32_t clientDeduplicated;
};

// API name to program-side name (heap copies of the three names).
int CopyApiObjNameToQelObjName(QELS_zpmObjName *out, const S_zpmObjName *in);
// Program-side name to API name: the record cleared, each name present
// copied into its field. A name that does not fit its field fails (0).
int CopyQelObjNameToApiObjName(S_zpmObjName *out, const QELS_zpmObjName *in);
// API response to program-side copy.
int CopyApiQryRespBackupData(QELS_qryRespBackupData *out, const S_qryRespBackupData *in);
// Program-side copy back to the API record (3064 bytes cleared first).
int CopyApiQryRespBackupData(S_qryRespBackupData *out, const QELS_qryRespBackupData *in);

// CLinkedList copy routine: byte copy with the five texts duplicated; 0
// when all five are present in the copy, else 102; null arguments 0.
int Copy_qel_qryRespBackupData(QELS_qryRespBackupData *out, const QELS_qryRespBackupData *in);

void Free_qel_zpmObjName(QELS_zpmObjName name);
// CLinkedList free routine: the names, the class and the owner.
void Free_qel_qryRespBackupData(QELS_qryRespBackupData record);

#endif
