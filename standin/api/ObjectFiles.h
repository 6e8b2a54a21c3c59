// ObjectFiles.h - object data in files of the store directory.
//
// An object's data is written to tmp/p<pid>-<n>.part while it is sent, made
// durable (fsync) when the object ends, and renamed to objects/o<pid>-<n>.dat
// (directory synced) inside the commit, before the commit is recorded. Files
// that a dead process left behind (temporary files, and data files that no
// committed object names) are removed by sweepDeadFiles at the next set-up.
#ifndef STANDIN_API_OBJECTFILES_H
#define STANDIN_API_OBJECTFILES_H

#include "standin/api/StoreDb.h"

#include <cstdint>
#include <string>

namespace vrx {

struct TempObjectFile {
    std::string tempPath;   // absolute
    std::string finalName;  // relative to <store>/objects
    int fd = -1;
};

bool createTempObject(const std::string &storeDir, TempObjectFile &out);
bool writeAll(int fd, const void *data, size_t n);
// fsync and close; the descriptor is closed whatever happens.
bool syncAndClose(int &fd);
void discardTemp(TempObjectFile &f);
// Renames the temporary file to its final name and syncs the directory.
bool publishObject(const std::string &storeDir, const TempObjectFile &f);
std::string objectPath(const std::string &storeDir, const std::string &finalName);

bool processAlive(long pid);
// Removes what dead processes left; returns the number of files removed.
int sweepDeadFiles(StoreDb &db);

}  // namespace vrx

#endif
