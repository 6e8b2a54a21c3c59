// RandomName.h - the random part of a name that must not repeat (data files,
// pending password files): across processes, library loads and clocks.
#ifndef STANDIN_API_RANDOMNAME_H
#define STANDIN_API_RANDOMNAME_H

#include <stddef.h>

#include <string>

namespace vrx {

// bytes random bytes from the system's generator as lower-case hex into
// out; false when the generator fails.
bool randomHex(size_t bytes, std::string &out);

}  // namespace vrx

#endif
