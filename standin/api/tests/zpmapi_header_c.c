// zpmapi_header_c.c - the contract header compiles as C (C11) and gives the
// same record sizes there as in C++.
#include "agents/common/zpmapi.h"

/* Called from library_test.cpp. */
size_t vrxCSizeOf(int which);

size_t vrxCSizeOf(int which) {
    switch (which) {
        case 0: return sizeof(S_qryRespBackupData);
        case 1: return sizeof(ApiSessInfo);
        case 2: return sizeof(zpmInitExIn_t);
        case 3: return sizeof(S_zpmFSUpd);
        default: return 0;
    }
}

/* Every pointer type exists and matches its function (not evaluated, so no
 * function is referenced: the library is only ever loaded at run time). */
#define ZPM_API_FN(name, ret, params, args) \
    _Static_assert(_Generic((name), name##_t : 1, default : 0), #name " and " #name "_t differ");
#include "agents/common/zpmApiFunctions.def"
#undef ZPM_API_FN
