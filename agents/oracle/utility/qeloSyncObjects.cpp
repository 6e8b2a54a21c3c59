// The server objects of a date range: the listing, the Query and DELETE
// commands and the print of one object.
#include "agents/oracle/utility/qeloSyncObjects.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloObjName.h"
#include "agents/oracle/common/qeloText.h"
#include "agents/oracle/unx/psqeloSqlTool.h"
#include "agents/oracle/utility/dsBPlusTree.h"
#include "agents/oracle/utility/qeloSyncCatalog.h"
#include "agents/oracle/utility/qeloSyncDelete.h"
#include "agents/oracle/utility/qeloUtilCalls.h"
#include "common/cu/cuByteOrder.h"
#include "common/cu/cuNumber.h"
#include "common/nls/nlsMessage.h"

namespace {

const char kListFn[] = "utGetFileList()";
const int kMsgNoObjects = 2599;

// The handles of the range, written while TR_ORCLEVEL2 is on; closed when
// the listing ends, kept afterwards.
class ListFile {
public:
    ListFile() {
        if (!TR_ORCLEVEL2) return;
        std::string name = psqeloTempDir() + "/RVKOXXXXXX";
        int fd = mkstemp(&name[0]);
        if (fd >= 0) m_file = fdopen(fd, "w+");
        if (m_file == nullptr) {
            if (fd >= 0) close(fd);
            nlprintf(2575, name.c_str());
            nlprintf(131);
            return;
        }
        QEL_TRACE(TR_ORCLEVEL2, " %s: handles of the range in %s\n", kListFn, name.c_str());
    }
    ~ListFile() {
        if (m_file) fclose(m_file);
    }
    ListFile(const ListFile &) = delete;
    ListFile &operator=(const ListFile &) = delete;
    void add(const char *handle) {
        if (m_file) fprintf(m_file, "%s\n", handle);
    }

private:
    FILE *m_file = nullptr;
};

// The server's record as the list keeps it.
void fillItem(const S_qryRespBackupData &resp, const ApiSessInfo &info, utRvkObj_s *item) {
    memset(item, 0, sizeof *item);
    snprintf(item->name, sizeof item->name, "%s%s%s", resp.objName.fs, resp.objName.hl,
             resp.objName.ll);
    qeloCopyText(item->node, sizeof item->node, info.id);
    qeloCopyText(item->owner, sizeof item->owner, info.owner);
    item->objId = resp.objId;
    item->insDate.year = resp.insDate.year;
    item->insDate.mon = resp.insDate.month;
    item->insDate.day = resp.insDate.day;
    item->insDate.hour = resp.insDate.hour;
    item->insDate.min = resp.insDate.minute;
    item->insDate.sec = resp.insDate.second;
    item->sizeHi = resp.sizeEstimate.hi;
    item->sizeLo = resp.sizeEstimate.lo;
    item->compressed = resp.compressType == 1 ? 1 : 0;
    item->encryption = resp.encrType;
    item->deduplicated = resp.clientDeduplicated;
}

// True when the object was stored before the from-date's day.
bool beforeRange(const dsmDate &stored, const nfDate *fromDate) {
    const unsigned year = GetTwo(fromDate->year);
    if (stored.year != year) return stored.year < year;
    if (stored.month != fromDate->mon) return stored.month < fromDate->mon;
    return stored.day < fromDate->day;
}

void printNoObjects() {
    nlprintf(131);
    nlprintf(131);
    nlprintf(kMsgNoObjects);
    nlprintf(131);
    nlprintf(131);
}

// Text of a yes/no/none word, or the fixed word.
std::string word(int msgNum, const char *fallback) {
    char *text = nullptr;
    nlsprintf(text, msgNum);
    std::string w = text ? text : fallback;
    free(text);
    return w;
}

}  // namespace

char *utTrimHandle(char *text) {
    static const char blanks[] = " \t\r\n";
    while (*text && strchr(blanks, *text)) ++text;
    size_t len = strlen(text);
    while (len > 0 && strchr(blanks, text[len - 1])) text[--len] = '\0';
    return text;
}

void utPieceHandle(const char *lowLevelName, char *out) {
    char copy[ZPM_MAX_LL_LENGTH + 1];
    qeloCopyText(copy, sizeof copy, lowLevelName[0] == '/' ? lowLevelName + 1 : lowLevelName);
    qeloCopyText(out, ZPM_MAX_LL_LENGTH + 1, utTrimHandle(copy));
}

short utGetFileList(const nfDate *fromDate, const nfDate *toDate, orcObj_t *ctx, utRvkList_t *list,
                    dsBPlusTree *tree) {
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", kListFn);
    ListFile listFile;
    ApiSessInfo info;
    short rc = qeloCommandSessInfo(ctx, kListFn, &info);
    if (rc != 0) return rc;

    S_zpmObjName name;
    memset(&name, 0, sizeof name);
    qeloCopyText(name.fs, sizeof name.fs, ORC_OPT(ctx, OPT_QELO_FS));
    qeloCopyText(name.hl, sizeof name.hl, "/*");
    qeloCopyText(name.ll, sizeof name.ll, "/*");
    name.objType = ZPM_OBJ_FILE;
    qryBackupData query;
    memset(&query, 0, sizeof query);
    query.stVersion = qryBackupDataVersion;
    query.objName = &name;
    query.owner = ORC_OPT(ctx, OPT_QELO_OWNER);
    query.objState = ZPM_ACTIVE;
    query.pitDate.year = GetTwo(toDate->year);
    query.pitDate.month = toDate->mon;
    query.pitDate.day = toDate->day;
    query.pitDate.hour = 23;
    query.pitDate.minute = 59;
    query.pitDate.second = 59;

    rc = gZpmApiObjP->dzpmBeginQuery(ZpmApiStatusObjP, ctx->zpmHandle, qtBackup, &query);
    if (rc != 0) {
        QEL_TRACE(TR_ORCLEVEL0, " %s: ZPMBEGINQUERY() failed rc = %d\n", kListFn, rc);
        qeloReportApiFailure(ctx, rc);
        nlprintf(131);
        return rc;
    }

    qeloBackupAnswer answer;
    const S_qryRespBackupData &resp = answer.resp;
    while ((rc = answer.next(ctx->zpmHandle)) == ZPM_RC_MORE_DATA) {
        if (beforeRange(resp.insDate, fromDate)) continue;
        char handle[ZPM_MAX_LL_LENGTH + 1];
        utPieceHandle(resp.objName.ll, handle);
        listFile.add(handle);
        if (tree != nullptr && tree->SearchItem(handle, utFindFilename) != nullptr) continue;
        utRvkObj_s item;
        fillItem(resp, info, &item);
        short added = static_cast<short>(list->addTail(item));
        if (added != 0) {
            gZpmApiObjP->dzpmEndQuery(ZpmApiStatusObjP, ctx->zpmHandle);
            list->freeAll();
            char *text = nullptr;
            nlsprintf(text, 2522);
            if (text) {
                qeloErrorMsg(text);
                nlprintf(131);
                nlprintf(2, text);
                nlprintf(131);
            }
            free(text);
            return added;
        }
    }

    gZpmApiObjP->dzpmEndQuery(ZpmApiStatusObjP, ctx->zpmHandle);
    if (rc == ZPM_RC_FINISHED || rc == ZPM_RC_NO_MATCH) {
        if (rc == ZPM_RC_NO_MATCH) {
            char text[QELO_API_TEXT_SIZE];
            qeloTakeApiText(ctx, rc, text);
        }
        if (list->getCount() == 0) printNoObjects();
        QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - %d objects\n\n", kListFn, list->getCount());
        return 0;
    }
    // The listing broke off: what was gathered is not the range, and
    // offering it would hide the objects not read yet.
    QEL_TRACE(TR_ORCLEVEL0, " %s: ZPMGETNEXTQOBJ() failed rc = %d\n", kListFn, rc);
    list->freeAll();
    qeloReportApiFailure(ctx, rc);
    nlprintf(131);
    return rc;
}

void utPrintBackupItem(const utRvkObj_s *item) {
    char size[36];
    const uint64_t bytes = (static_cast<uint64_t>(item->sizeHi) << 32) + item->sizeLo;
    if (numFormatUint64ToString(bytes, size, sizeof size) == nullptr) size[0] = '\0';
    const std::string yes = word(507, "Yes"), no = word(508, "No"), none = word(2528, "None");
    const char *encryption = (item->encryption & ZPM_ENCRYPT_AES_128BIT)   ? "AES_128BIT"
                             : (item->encryption & ZPM_ENCRYPT_AES_256BIT) ? "AES_256BIT"
                             : (item->encryption & ZPM_ENCRYPT_DES_56BIT)  ? "DES_56BIT"
                                                                           : none.c_str();
    nfDate stored;
    dateDsdateToNfdate(&item->insDate, &stored);
    char date[DATE_TEXT_SIZE], time[DATE_TEXT_SIZE];
    dateFmt(&stored, date, time);
    nlprintf(2608);
    nlprintf(2609, item->name, item->owner, date, time, size,
             item->compressed ? yes.c_str() : no.c_str(), encryption,
             item->deduplicated ? yes.c_str() : no.c_str());
    nlprintf(131);
}

short utQueryRvk(orcObj_t *ctx, qeloOptionsInfo_t &, const nfDate *toDate, const nfDate *fromDate) {
    utRvkList_t list;
    short rc = utGetFileList(fromDate, toDate, ctx, &list, nullptr);
    if (rc == 0)
        for (const utRvkObj_s *e = list.getFirst(); e; e = list.getNext(e)) utPrintBackupItem(e);
    list.freeAll();
    return rc;
}

short utDeleteFromRvk(orcObj_t *ctx, qeloOptionsInfo_t &, const nfDate *toDate,
                      const nfDate *fromDate) {
    utRvkList_t list;
    short rc = utGetFileList(fromDate, toDate, ctx, &list, nullptr);
    if (rc == 0) rc = utProcessPickList(ctx, &list);
    list.freeAll();
    return rc;
}
