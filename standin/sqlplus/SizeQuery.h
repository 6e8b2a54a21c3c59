// The stand-in SQL tool answering the one query of the media-management
// library: the database size in megabytes, printed as chosen by
// SQLPLUS_STANDIN_MODE and SQLPLUS_STANDIN_SIZE (see README.md).
#ifndef STANDIN_SQLPLUS_SIZEQUERY_H
#define STANDIN_SQLPLUS_SIZEQUERY_H

#include <string>

namespace sqlstandin {

// True for the size query's script.
bool isSizeQuery(const std::string &script);

// Prints the answer; the exit status.
int answerSizeQuery();

}  // namespace sqlstandin

#endif
