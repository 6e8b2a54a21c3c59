// ApiState.h - the stand-in library's process-wide state and its sessions.
//
// One ProcessState per process, guarded by one recursive mutex that every
// exported function takes for its whole call (the product calls from one
// thread at a time; the lock keeps other callers safe too). A process that
// forks does not inherit the parent's environment: the child must call
// zpmSetUp itself.
#ifndef STANDIN_API_APISTATE_H
#define STANDIN_API_APISTATE_H

#include "agents/common/zpmapi.h"
#include "standin/api/CallRules.h"
#include "standin/api/ClientOptions.h"
#include "standin/api/FaultRules.h"
#include "standin/api/ObjectFiles.h"
#include "standin/api/OpenQuery.h"
#include "standin/api/ServerModel.h"
#include "standin/api/StoreDb.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vrx {

enum class SessState { Idle, InTxn, Sending, Querying, Getting, GettingObj };

struct ObjectKey {
    std::string fs, hl, ll;
    int objType = ZPM_OBJ_FILE;
};

struct PendingObject {
    TempObjectFile file;
    ObjectRow row;  // everything but the id and the insert date
};

struct PendingDelete {
    int type = dtBackupID;
    int64_t id = 0;
    ObjectKey key;
    int64_t copyGroup = 0;
};

struct GroupAction {
    int action = 0;
    int64_t leaderId = 0;  // 0 on a close: the open leader of the name
    ObjectKey key;
    int memberType = 0;
    std::vector<int64_t> members;
};

struct Session {
    uint32_t handle = 0;
    std::string node, owner, appType;
    bool expiredOnly = false;  // only zpmChangePW works until the password is changed
    ClientOptions opts;        // the client options with the session's overrides
    int maxObjs = 0;
    SessState state = SessState::Idle;
    std::string boundMc;  // class of the last zpmBindMC

    // transaction
    std::vector<PendingObject> objects;
    std::vector<PendingDelete> deletes;
    std::vector<GroupAction> groupActions;
    int doomReason = 0;  // non-zero: the commit answers 2302 with it
    bool nextIsLeader = false;
    int64_t nextMemberOf = 0;
    bool haveCurrent = false;
    PendingObject current;

    // query
    OpenQuery query;

    // get
    std::vector<int64_t> getList;
    size_t getIndex = 0;
    int getFd = -1;
    int64_t getRemaining = 0;
    int64_t getDelivered = 0;
};

struct ProcessState {
    std::recursive_mutex mu;
    pid_t pid = 0;        // the process that made this state
    bool forked = false;  // set in a child of fork, until the child forgets the parent
    bool setUp = false;
    ClientOptions opts;
    StoreDb db;
    CallRules rules;  // of db
    std::string apiDir, logDir, logName;
    std::map<uint32_t, Session> sessions;
    uint32_t nextHandle = 1;
    bool cleanUpAfterCall = false;  // set by zpmCleanUp, done after its journal row
    // The cause behind the code that the last call answered (0: none known),
    // which zpmRCMsg(Ex) then gives as that code's text.
    int causeRc = 0;
    std::string cause;
};

ProcessState &processState();

// The frame of every exported function: lock, fault rules, body, journal;
// no exception leaves it (an unexpected one answers ZPM_RC_STORE_ERROR).
struct Call {
    const char *func = "";
    uint32_t handle = 0;
    std::string args;  // key arguments for the journal
    bool faultFired = false;
    FaultRule fault;
};

enum CallFlags : unsigned {
    kPlain = 0,
    kDataCall = 1,      // the rule may wait for the current object's bytes
    kOwnFault = 2,      // the body applies a fired rule itself
    kKeepsCause = 4,    // the call tells the cause of the last answer (zpmRCMsg)
    kNeedsNoStore = 8,  // runs even when the store's rules cannot be read
};

// The call answers rc for this cause: the text of rc that zpmRCMsg gives
// next (after the message number) names what failed and why.
int answerWithCause(int rc, const std::string &cause);

int apiCall(const char *func, uint32_t handle, unsigned flags,
            const std::function<int(Call &)> &body);

// The answer of an end call (kOwnFault): a fired rule changes only the code,
// what the call ends is ended all the same, as a server frees it either way.
inline int endCallAnswer(const Call &c, int rc) {
    return c.faultFired ? c.fault.rc : rc;
}

Session *findSession(uint32_t handle);
// 0 when the session may work, else ZPM_RC_INVALID_HANDLE or ZPM_RC_PASSWORD_EXPIRED.
int usableSession(uint32_t handle, Session *&s);

// Ends whatever the session has open: a transaction leaves no trace.
void resetTransaction(Session &s);
void closeGetObject(Session &s);  // the object being read; the get list stays
void closeGet(Session &s);
void endSession(Session &s);

// Text helpers for fixed fields.
void copyField(char *dst, size_t size, const std::string &src);
bool boundedText(const char *p, size_t size, std::string &out);  // false: no NUL within size
bool keyFromObjName(const S_zpmObjName *n, ObjectKey &out);
std::string nameArgs(const ObjectKey &k);  // " fs=.. hl=.. ll=.." for the call journal

// The options record of zpmQueryCliOptions and zpmQuerySessOptions.
void fillOptionsRecord(const ClientOptions &o, const std::string &node, optStruct *p);

dsStruct64_t toDs64(int64_t v);
int64_t fromDs64(const dsStruct64_t &v);
dsmDate toDsmDate(int64_t unixSeconds);  // 0 gives an all-zero date
int64_t fromDsmDate(const dsmDate &d);   // all-zero gives 0

}  // namespace vrx

#endif
