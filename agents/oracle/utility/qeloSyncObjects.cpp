// The server objects of a date range: the listing, the Query and DELETE
// commands and the print of one object.
#include "agents/oracle/utility/qeloSyncObjects.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <functional>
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
#include "common/nls/nlsText.h"
#include "qeloMessages.h"

namespace {

// Lists a date range of server objects and passes each one to a sink, which either gathers it for
// the pick list or prints it at once. listRange is the common path: it opens a backup query
// bounded by the to-date, drops answers older than the from-date or known to the tree, and
// converts the rest into utRvkObj_s records. The gathering callers own their list and free it,
// while Query keeps nothing between answers. Every step uses the session handle in the context, so
// the session must be open before a command runs.
const char kListFn[] = "utGetFileList()";

// The handles of the range, written while TR_ORCLEVEL2 is on; closed when
// the listing ends, kept afterwards.
class ListFile {
public:
    ListFile() {
        if (!TR_ORCLEVEL2) return;
        std::string name = psqeloTempDir() + "/RVKOXXXXXX";
        // mkstemp replaces the X's inside the string itself, so name afterwards holds the real
        // path that the messages and the trace show.
        int fd = mkstemp(&name[0]);
        if (fd >= 0) m_file = fdopen(fd, "w+");
        // Covers both failures: no descriptor at all, or a descriptor that fdopen could not wrap
        // and that must be closed here. The listing goes on without its file.
        if (m_file == nullptr) {
            if (fd >= 0) close(fd);
            nlprintf(MSG_FILE_NOT_CREATED, name.c_str());
            nlprintf(MSG_BLANK_LINE);
            return;
        }
        QEL_TRACE(TR_ORCLEVEL2, " %s: handles of the range in %s\n", kListFn, name.c_str());
    }
    ~ListFile() {
        if (m_file) fclose(m_file);
    }
    // A copy would share m_file, and the second destructor would close it again.
    ListFile(const ListFile &) = delete;
    ListFile &operator=(const ListFile &) = delete;
    void add(const char *handle) {
        if (m_file) fprintf(m_file, "%s\n", handle);
    }

private:
    // Null while the trace level is off or the file could not be made; add and the destructor then
    // do nothing.
    FILE *m_file = nullptr;
};

// The server's record as the list keeps it.
void fillItem(const S_qryRespBackupData &resp, const ApiSessInfo &info, utRvkObj_s *item) {
    // Zeroing also sets picked to 0, so no object starts out marked for deletion.
    memset(item, 0, sizeof *item);
    // item->name has room for the three longest parts and the terminator, so the joined name fits
    // whole.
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
    nlprintf(MSG_BLANK_LINE);
    nlprintf(MSG_BLANK_LINE);
    nlprintf(MSG_NO_OBJECTS);
    nlprintf(MSG_BLANK_LINE);
    nlprintf(MSG_BLANK_LINE);
}

// Text of a yes/no/none word, or the fixed word.
std::string word(int msgNum, const char *fallback) {
    nlsText text = nlText(msgNum);
    return text ? text.get() : fallback;
}

// Takes each object of a listing: 0, or the code that ends the listing.
typedef std::function<short(const utRvkObj_s &item)> ItemSink;

}  // namespace

// The test of *text before strchr matters, because strchr also finds the terminating zero and
// would run past the end of an empty text. Blanks inside stay: "  a b \n" becomes "a b". The
// result may point past the start of the buffer, so callers must go on with the returned pointer.
char *utTrimHandle(char *text) {
    static const char blanks[] = " \t\r\n";
    while (*text && strchr(blanks, *text)) ++text;
    size_t len = strlen(text);
    while (len > 0 && strchr(blanks, text[len - 1])) text[--len] = '\0';
    return text;
}

// Trimming writes into its argument, hence the local copy of the const name. Just one leading '/'
// is dropped: "/ab_1 " gives "ab_1".
void utPieceHandle(const char *lowLevelName, char *out) {
    char copy[ZPM_MAX_LL_LENGTH + 1];
    qeloCopyText(copy, sizeof copy, lowLevelName[0] == '/' ? lowLevelName + 1 : lowLevelName);
    qeloCopyText(out, ZPM_MAX_LL_LENGTH + 1, utTrimHandle(copy));
}

namespace {

// The objects of the range, each handed to take as the server answers it.
// 0, also when nothing is left (message 2599 then); otherwise the failure
// has been reported and the result is the API's code, or take's.
short listRange(const nfDate *fromDate, const nfDate *toDate, orcObj_t *ctx, dsBPlusTree *tree,
                const ItemSink &take) {
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", kListFn);
    int taken = 0;
    ListFile listFile;
    // Its failure goes to the error log only.
    ApiSessInfo info;
    memset(&info, 0, sizeof info);
    info.stVersion = ApiSessInfoVersion;
    short rc = gZpmApiObjP->dzpmQuerySessInfo(ZpmApiStatusObjP, ctx->zpmHandle, &info);
    if (rc != 0) {
        QEL_TRACE(TR_ORCLEVEL0, " %s: ZPMQUERYSESSINFO() failed rc = %d\n", kListFn, rc);
        char text[QELO_API_TEXT_SIZE];
        qeloTakeApiText(ctx, rc, text);
        return rc;
    }

    // query holds only a pointer to name, so name must stay alive and unchanged until the query
    // has begun.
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
    // The query takes a point in time, so the last second of the to-date brings in objects stored
    // during that whole day. It sets no lower bound; the loop applies the from-date.
    query.pitDate.hour = 23;
    query.pitDate.minute = 59;
    query.pitDate.second = 59;

    rc = gZpmApiObjP->dzpmBeginQuery(ZpmApiStatusObjP, ctx->zpmHandle, qtBackup, &query);
    if (rc != 0) {
        QEL_TRACE(TR_ORCLEVEL0, " %s: ZPMBEGINQUERY() failed rc = %d\n", kListFn, rc);
        qeloReportApiFailure(ctx, rc);
        nlprintf(MSG_BLANK_LINE);
        return rc;
    }

    qeloBackupAnswer answer;
    const S_qryRespBackupData &resp = answer.resp;
    while ((rc = answer.next(ctx->zpmHandle)) == ZPM_RC_MORE_DATA) {
        // Older objects are skipped before anything else, so they reach neither the list file nor
        // the count.
        if (beforeRange(resp.insDate, fromDate)) continue;
        char handle[ZPM_MAX_LL_LENGTH + 1];
        utPieceHandle(resp.objName.ll, handle);
        // Written before the tree is asked, so the list file also shows the handles that the
        // catalogue knows and the listing leaves out.
        listFile.add(handle);
        if (tree != nullptr && tree->SearchItem(handle, utFindFilename) != nullptr) continue;
        utRvkObj_s item;
        fillItem(resp, info, &item);
        short added = take(item);
        ++taken;
        // A sink that refuses an object ends the listing. The sink that can fail here is the one
        // appending to the list, which is why the message speaks of memory.
        if (added != 0) {
            // The query is still open on the session at this point and has to be ended before the
            // early return.
            gZpmApiObjP->dzpmEndQuery(ZpmApiStatusObjP, ctx->zpmHandle);
            nlsText text = nlText(MSG_NO_MEMORY);
            if (text) {
                qeloErrorMsg(text.get());
                nlprintf(MSG_BLANK_LINE);
                nlprintf(MSG_TEXT_LINE, text.get());
                nlprintf(MSG_BLANK_LINE);
            }
            return added;
        }
    }

    // The result of this call is not stored, so rc still holds the code that ended the loop and
    // the tests below judge that one.
    gZpmApiObjP->dzpmEndQuery(ZpmApiStatusObjP, ctx->zpmHandle);
    if (rc == ZPM_RC_FINISHED || rc == ZPM_RC_NO_MATCH) {
        // An empty answer counts as success; its API text goes to the error log and not to the
        // screen.
        if (rc == ZPM_RC_NO_MATCH) {
            char text[QELO_API_TEXT_SIZE];
            qeloTakeApiText(ctx, rc, text);
        }
        // taken counts the objects handed on, not those answered, so the message also appears when
        // the from-date or the tree filtered out everything.
        if (taken == 0) printNoObjects();
        QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - %d objects\n\n", kListFn, taken);
        return 0;
    }
    // The listing broke off: what was gathered is not the range, and
    // offering it would hide the objects not read yet.
    QEL_TRACE(TR_ORCLEVEL0, " %s: ZPMGETNEXTQOBJ() failed rc = %d\n", kListFn, rc);
    qeloReportApiFailure(ctx, rc);
    nlprintf(MSG_BLANK_LINE);
    return rc;
}

}  // namespace

short utGetFileList(const nfDate *fromDate, const nfDate *toDate, orcObj_t *ctx, utRvkList_t *list,
                    dsBPlusTree *tree) {
    short rc = listRange(fromDate, toDate, ctx, tree, [list](const utRvkObj_s &item) {
        return static_cast<short>(list->addTail(item));
    });
    // Objects gathered before a failure are dropped, so a caller cannot offer part of a range for
    // deletion.
    if (rc != 0) list->freeAll();
    return rc;
}

namespace {

// The words of the item lines, formatted once for a whole listing.
struct ItemWords {
    const std::string yes = word(MSG_WORD_YES, "Yes"), no = word(MSG_WORD_NO, "No"),
                      none = word(MSG_WORD_NONE, "None");
};

void printItem(const utRvkObj_s *item, const ItemWords &words) {
    char size[36];
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // sizeHi 1 and sizeLo 5 give 4294967301 bytes.
    const uint64_t bytes = (static_cast<uint64_t>(item->sizeHi) << 32) + item->sizeLo;
    if (numFormatUint64ToString(bytes, size, sizeof size) == nullptr) size[0] = '\0';
    // The bits are tested in this order and the first one set decides the word; with none of the
    // three set, the word for none is shown.
    const char *encryption = (item->encryption & ZPM_ENCRYPT_AES_128BIT)   ? "AES_128BIT"
                             : (item->encryption & ZPM_ENCRYPT_AES_256BIT) ? "AES_256BIT"
                             : (item->encryption & ZPM_ENCRYPT_DES_56BIT)  ? "DES_56BIT"
                                                                           : words.none.c_str();
    nfDate stored;
    dateDsdateToNfdate(&item->insDate, &stored);
    char date[DATE_TEXT_SIZE], time[DATE_TEXT_SIZE];
    dateFmt(&stored, date, time);
    nlprintf(MSG_QUERY_OBJECT_HEADER);
    nlprintf(MSG_QUERY_OBJECT, item->name, item->owner, date, time, size,
             item->compressed ? words.yes.c_str() : words.no.c_str(), encryption,
             item->deduplicated ? words.yes.c_str() : words.no.c_str());
    nlprintf(MSG_BLANK_LINE);
}

}  // namespace

void utPrintBackupItem(const utRvkObj_s *item) {
    printItem(item, ItemWords());
}

// Each object is printed as the server answers it: the listing holds none
// of them, whatever the range's size.
short utQueryRvk(orcObj_t *ctx, qeloOptionsInfo_t &, const nfDate *toDate, const nfDate *fromDate) {
    const ItemWords words;
    return listRange(fromDate, toDate, ctx, nullptr, [&words](const utRvkObj_s &item) {
        printItem(&item, words);
        return static_cast<short>(0);
    });
}

// The pick list runs only after a complete listing, and it is also called when the range turned
// out empty. The list is freed on every path once the picking is over.
short utDeleteFromRvk(orcObj_t *ctx, qeloOptionsInfo_t &, const nfDate *toDate,
                      const nfDate *fromDate) {
    utRvkList_t list;
    short rc = utGetFileList(fromDate, toDate, ctx, &list, nullptr);
    if (rc == 0) rc = utProcessPickList(ctx, &list);
    list.freeAll();
    return rc;
}
