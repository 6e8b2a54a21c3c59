// RcText.h - texts of the client library's return codes (zpmRCMsg).
#ifndef STANDIN_API_RCTEXT_H
#define STANDIN_API_RCTEXT_H

#include <string>

namespace vrx {

// "VRX<code>E text" (severity letter I, W or E); a code without an entry of
// its own gets the general text, so every code has an answer.
std::string rcText(int code);
// The same head with a text of the answer's own cause in place of the code's.
std::string rcText(int code, const std::string &cause);
bool rcKnown(int code);

}  // namespace vrx

#endif
