// ServerModel.h - the server's records in the store: nodes, management
// classes with their backup copy group, filespaces, objects, activity log.
// Shared by the client library and the admin tool. Names are bound as
// values; wildcard selection happens in code (NameMatch.h).
#ifndef STANDIN_API_SERVERMODEL_H
#define STANDIN_API_SERVERMODEL_H

#include "standin/api/PasswordStore.h"
#include "standin/api/StoreDb.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vrx {

struct NodeRow {
    std::string name;
    PasswordHash password;
    bool expired = false;
    int maxObjs = 256;
    bool locked = false;
};

struct McRow {
    std::string name;
    std::string description;
    std::string cgName = "STANDARD";
    int64_t copyGroup = 0;
    int frequency = 0, verExists = 2, verDeleted = 1, retExtra = 30, retOnly = 60, copyMode = 1;
    std::string destination = "DISKPOOL";
    int mediaClass = 0x10;
};

struct FsRow {
    std::string node, name, type;
    std::vector<unsigned char> info;
    int64_t occupancy = 0, capacity = 0, dbSize = 0, backStart = 0, backComplete = 0, fsId = 0;
};

struct ObjectRow {
    int64_t id = 0;
    std::string node, fs, hl, ll;
    int objType = 1;
    std::string owner;
    int64_t copyGroup = 0;
    std::string mcName;
    int state = 1;  // 1 active, 2 inactive
    int64_t insDate = 0, deactDate = 0, expDate = 0;
    int64_t sizeEstimate = 0, bytes = 0;
    std::vector<unsigned char> objInfo;
    int mediaClass = 0x10, compressType = 0, encrType = 0, dedup = 0;
    std::string dataFile;
    int isGroupLeader = 0, isOpenGroup = 0;
    int64_t groupLeaderId = 0;
};

struct ActlogRow {
    int64_t ts = 0, pid = 0;
    std::string node;
    int severity = 0;
    std::string msgId, appName, platform, version, text;
};

std::string upperName(const std::string &s);

// Lookups answer Found (a store that cannot be read is never "no such row");
// lists and changes answer false when the store could not be read or written.

// PBKDF2 iterations of the hashes the store makes from now on.
bool kdfIterations(StoreDb &db, int &out);
bool setKdfIterations(StoreDb &db, int iterations);
bool addNode(StoreDb &db, const std::string &name, const std::string &password, int maxObjs,
             bool expired, std::string &err);
Found loadNode(StoreDb &db, const std::string &name, NodeRow &out);
// Sets a new password. With current, only while the node still has that hash
// (checked and set in one statement): no when the node is gone or another
// change came first. made: the hash it set.
Found setNodePassword(StoreDb &db, const std::string &name, const std::string &password,
                      bool expired, const PasswordHash *current = nullptr,
                      PasswordHash *made = nullptr);
// Undoes a change: the node gets back its hash and expiry from before, only
// while it still has the hash that the change made.
Found restoreNodePassword(StoreDb &db, const std::string &name, const PasswordHash &previous,
                          bool expired, const PasswordHash &made);

bool addMc(StoreDb &db, McRow mc, std::string &err);
Found loadMc(StoreDb &db, const std::string &name, McRow &out);
bool defaultMcName(StoreDb &db, std::string &out);

Found loadFs(StoreDb &db, const std::string &node, const std::string &name, FsRow &out);
// 0, or ZPM_RC_FS_ALREADY_REGED / ZPM_RC_STORE_ERROR
int registerFs(StoreDb &db, const FsRow &fs);

// The columns of each kind of row, in the order its reader takes them.
extern const char *const kObjectCols;
ObjectRow objectFrom(const Stmt &s);
extern const char *const kFsCols;
FsRow fsFrom(const Stmt &s);
extern const char *const kMcCols;
McRow mcFrom(const Stmt &s);
// Every object of the node (all when node is empty), in id order.
bool listObjects(StoreDb &db, const std::string &node, std::vector<ObjectRow> &out);
Found loadObject(StoreDb &db, int64_t id, ObjectRow &out);
// Inside the caller's write transaction: new id, the row, and the older
// active objects of the same name made inactive.
bool insertObject(StoreDb &db, ObjectRow &row, int64_t now);
bool deactivateObject(StoreDb &db, int64_t id, int64_t now);
// Inside the caller's write transaction: the row goes, and its data file is
// noted for removal unless another row names it too.
bool deleteObjectRow(StoreDb &db, int64_t id);

bool appendActlog(StoreDb &db, const ActlogRow &row);
bool listActlog(StoreDb &db, std::vector<ActlogRow> &out);

}  // namespace vrx

#endif
