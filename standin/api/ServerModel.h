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

// PBKDF2 iterations of the hashes the store makes from now on.
int kdfIterations(StoreDb &db);
bool setKdfIterations(StoreDb &db, int iterations);
bool addNode(StoreDb &db, const std::string &name, const std::string &password, int maxObjs,
             bool expired, std::string &err);
bool loadNode(StoreDb &db, const std::string &name, NodeRow &out);
bool setNodePassword(StoreDb &db, const std::string &name, const std::string &password,
                     bool expired);

bool addMc(StoreDb &db, McRow mc, std::string &err);
bool loadMc(StoreDb &db, const std::string &name, McRow &out);
std::vector<McRow> listMcs(StoreDb &db);
std::string defaultMcName(StoreDb &db);

bool loadFs(StoreDb &db, const std::string &node, const std::string &name, FsRow &out);
std::vector<FsRow> listFs(StoreDb &db, const std::string &node);
// 0, or ZPM_RC_FS_ALREADY_REGED / ZPM_RC_STORE_ERROR
int registerFs(StoreDb &db, const FsRow &fs);

// Every object of the node (all when node is empty), in id order.
std::vector<ObjectRow> listObjects(StoreDb &db, const std::string &node);
bool loadObject(StoreDb &db, int64_t id, ObjectRow &out);
// Inside the caller's write transaction: new id, the row, and the older
// active objects of the same name made inactive.
bool insertObject(StoreDb &db, ObjectRow &row, int64_t now);
bool deactivateObject(StoreDb &db, int64_t id, int64_t now);
bool deleteObjectRow(StoreDb &db, int64_t id);

bool appendActlog(StoreDb &db, const ActlogRow &row);
std::vector<ActlogRow> listActlog(StoreDb &db);

}  // namespace vrx

#endif
