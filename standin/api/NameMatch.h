// NameMatch.h - the server's name patterns: '*' matches any run of
// characters (also none), '?' exactly one; everything else stands for itself.
// Matching is done here, in code, never by the database.
#ifndef STANDIN_API_NAMEMATCH_H
#define STANDIN_API_NAMEMATCH_H

#include <string>

namespace vrx {

bool hasWildcard(const std::string &pattern);
bool wildcardMatch(const std::string &pattern, const std::string &text, bool caseSensitive = true);

}  // namespace vrx

#endif
