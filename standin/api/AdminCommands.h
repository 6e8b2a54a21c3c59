// AdminCommands.h - the commands of the vaultrix-admin tool, callable from
// tests without a process of their own.
#ifndef STANDIN_API_ADMINCOMMANDS_H
#define STANDIN_API_ADMINCOMMANDS_H

#include <ostream>
#include <string>
#include <vector>

namespace vrx {

// args: the command line without the program name. Returns the exit status
// (0 success, 1 failure, 2 usage error).
int runAdmin(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
extern const char *const kAdminUsage;

// Hex SHA-256 of a file's content, or "-" when it cannot be read.
std::string fileSha256(const std::string &path);

}  // namespace vrx

#endif
