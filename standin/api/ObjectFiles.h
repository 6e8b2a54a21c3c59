// ObjectFiles.h - object data in files of the store directory.
//
// An object's data is written to tmp/p<pid>-<unique>.part while it is sent
// and made durable (fsync) when the object ends. Inside the commit, before
// the commit is recorded, the file gets its second name objects/o<pid>-
// <unique>.dat (a hard link, which never replaces a file; directory synced),
// the name its row keeps. <unique> is 128 random bits, so that no two data
// files ever get one name, whatever the process, the load of the library or
// the clock. The temporary name goes once the commit's outcome is known:
// when it is recorded, or when it is known not to be (then the data name goes
// too). A commit whose outcome is not known (its sync failed: the database
// may still replay it) keeps both names; the sweep settles it later by the
// rows. So a data file without a row only exists beside its temporary name,
// and a row never without its data file.
//
// A data file whose row a committed deletion removed is noted in the table
// unlinks in the same transaction, and removed after the commit, by the
// deleting process or by the next sweep, never while another row names it.
#ifndef STANDIN_API_OBJECTFILES_H
#define STANDIN_API_OBJECTFILES_H

#include "standin/api/StoreDb.h"

#include <cstdint>
#include <string>
#include <vector>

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
// An object that was never published: its temporary file goes.
void discardTemp(TempObjectFile &f);
// Gives the data file its final name (failing when that name exists) and
// syncs objects/; the temporary name stays.
bool publishObject(const std::string &storeDir, const TempObjectFile &f);
// The commit is known not to have been recorded: both names go.
void unpublishObject(const std::string &storeDir, TempObjectFile &f);
// The commit is recorded: the temporary name goes.
void retireTemp(TempObjectFile &f);
std::string objectPath(const std::string &storeDir, const std::string &finalName);
// The data file name of a temporary name (p<pid>-<u>.part), or empty.
std::string finalNameOf(const std::string &tempName);

// Removes the data files of committed deletions (names from the table
// unlinks) that no row names, and their notes.
void dropUnlinked(StoreDb &db, const std::vector<std::string> &names);

// Settles what processes that are gone left: a temporary file whose data
// name a row keeps loses its temporary name, any other goes with its data
// name; and the noted data files of committed deletions go. Reads only tmp/
// and the notes, never all of objects/. Returns the number of files removed.
int sweepLeftovers(StoreDb &db);

}  // namespace vrx

#endif
