// qelomsgshow: issues chosen messages by number through the real message
// system and shows which severity routine received each text.
//
//   qelomsgshow [-d DIR] [-c CATALOGUE] [-e] NUMBER [INSERT...] [NUMBER [INSERT...]]...
//
//   -d DIR        catalogue directory (DIR/<LANG>/CATALOGUE); default: the
//                 installation directory of this build
//   -c CATALOGUE  catalogue file name, default qelo.cat
//   -e            American English texts whatever the locale
//   INSERT        s:TEXT  w:WIDE-TEXT  d:INT  l:INT64  f:DOUBLE (at most four
//                 per message, in the order the message expects them)
//
// The language follows LANG. Exit status 0, or 1 when the catalogues cannot
// be opened or the arguments are wrong.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "common/nls/nlsMessage.h"
#include "common/nls/nlsObject.h"
#include "common/nls/nlsText.h"
#include "qelo_build_config.h"

namespace {

const char *const kLetters = "ZTRKIWESL";

template <int S>
void show(char *text) {
    printf("severity %d (%c): %s%s", S, kLetters[S], text,
           (*text && text[strlen(text) - 1] == '\n') ? "" : "\n");
}

struct Insert {
    char type;
    std::string text;
    std::wstring wide;
    long long number;
    double real;
};

struct Message {
    int number;
    std::vector<Insert> inserts;
};

bool english = false;

/* The American English text through the routine of its severity. */
void englishOut(int number, ...) {
    va_list args;
    va_start(args, number);
    unsigned char sev = 0;
    nlsGlobalObject.useEnglish = 1;
    nlsText text = nlvText(number, args, &sev);
    va_end(args);
    if (text) msgOut(sev, text.get());
}

template <typename... A>
void issue(int number, A... args) {
    if (english)
        englishOut(number, args...);
    else
        nlprintf(number, args...);
}

/* Passes the inserts with their own types, one level per insert. */
template <typename... A>
void dispatch(const Message &m, size_t i, A... args) {
    if constexpr (sizeof...(A) < 4) {
        if (i < m.inserts.size()) {
            const Insert &in = m.inserts[i];
            switch (in.type) {
                case 's': return dispatch(m, i + 1, args..., in.text.c_str());
                case 'w': return dispatch(m, i + 1, args..., in.wide.c_str());
                case 'd': return dispatch(m, i + 1, args..., static_cast<int>(in.number));
                case 'l': return dispatch(m, i + 1, args..., in.number);
                default: return dispatch(m, i + 1, args..., in.real);
            }
        }
    }
    issue(m.number, args...);
}

int usage() {
    fprintf(stderr,
            "usage: qelomsgshow [-d DIR] [-c CATALOGUE] [-e] NUMBER [s:|w:|d:|l:|f:VALUE]...\n");
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir = QELO_INSTALL_DIR;
    std::string cat = "qelo.cat";
    std::vector<Message> messages;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "-d" && i + 1 < argc) {
            dir = argv[++i];
        } else if (a == "-c" && i + 1 < argc) {
            cat = argv[++i];
        } else if (a == "-e") {
            english = true;
        } else if (a.size() > 2 && a[1] == ':' && strchr("swdlf", a[0]) && !messages.empty()) {
            if (messages.back().inserts.size() == 4) return usage();
            Insert in{a[0], a.substr(2), {}, 0, 0};
            in.wide.assign(in.text.begin(), in.text.end());
            in.number = strtoll(in.text.c_str(), nullptr, 10);
            in.real = strtod(in.text.c_str(), nullptr);
            messages.back().inserts.push_back(in);
        } else if (!a.empty() && a.find_first_not_of("0123456789") == std::string::npos) {
            messages.push_back({atoi(a.c_str()), {}});
        } else {
            return usage();
        }
    }
    if (messages.empty()) return usage();

    nlsOutRoutine_t routines[NLS_NUM_SEVERITIES] = {show<0>, show<1>, show<2>, show<3>, show<4>,
                                                    show<5>, show<6>, show<7>, show<8>};
    newNlsGlobalObject(routines, 1);
    nlsReturnInfo_t info;
    int rc = nlinit(cat.c_str(), 10, dir.c_str(), ctCLUtlAppl, 1, 1, 1, &info, cat.c_str());
    if (rc != 0) {
        fprintf(stderr, "qelomsgshow: the catalogues in %s could not be opened (%d)\n", dir.c_str(),
                rc);
        destroyNlsGlobalObject();
        return 1;
    }
    for (const Message &m : messages) dispatch(m, 0);
    nlterm();
    destroyNlsGlobalObject();
    return 0;
}
