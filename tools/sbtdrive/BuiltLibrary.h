// BuiltLibrary.h - a library of the build tree, found from the running
// program: <build>/bin/<program> -> <build>/lib/<name>.
#ifndef TOOLS_SBTDRIVE_BUILTLIBRARY_H
#define TOOLS_SBTDRIVE_BUILTLIBRARY_H

#include <string>

// The path of name in the lib folder beside this program's folder; the
// bare name when the program's own path is not known.
std::string builtLibrary(const std::string &name);

#endif
