// BuiltLibrary.cpp - a library of the build tree beside the running program.
#include "tools/sbtdrive/BuiltLibrary.h"

#include <limits.h>
#include <unistd.h>

std::string builtLibrary(const std::string &name) {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return name;
    self[n] = '\0';
    std::string dir(self);
    return dir.substr(0, dir.rfind('/')) + "/../lib/" + name;
}
