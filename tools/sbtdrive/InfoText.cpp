// InfoText.cpp - sbtinfo2's typed entries turned into one line a piece.
#include "tools/sbtdrive/InfoText.h"

#include <inttypes.h>
#include <stdio.h>
#include <time.h>

namespace {

// An entry without a value reads as 0, which code() then shows as "0 (unknown)".
uint64_t number(const sbtItem_t &it) {
    return it.value ? *static_cast<const uint64_t *>(it.value) : 0;
}

const char *text(const sbtItem_t &it) {
    return it.value ? static_cast<const char *>(it.value) : "";
}

// "2 (random access)": the code and what it means; the meanings of 1 and 2.
std::string code(uint64_t value, const char *one, const char *two) {
    const char *meaning = value == 1 ? one : value == 2 ? two : "unknown";
    return std::to_string(value) + " (" + meaning + ")";
}

}  // namespace

std::string infoDate(int64_t seconds) {
    if (seconds == 0) return "none";
    time_t t = static_cast<time_t>(seconds);
    struct tm tm;
    char out[32];
    // localtime_r fails when the year does not fit struct tm, and strftime returns 0 when the text
    // does not fit out; the plain number of seconds is shown then.
    if (localtime_r(&t, &tm) == nullptr || strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &tm) == 0)
        return std::to_string(seconds);
    return out;
}

// The answer is a flat list: a NAME entry opens a piece and the entries after it belong to that
// piece until the next NAME or the end. A null answer gives two empty lists.
InfoText describeInfo(const sbtItem_t *answer) {
    InfoText out;
    std::string name, line;
    bool missing = false;
    // Files the piece collected so far under found or missing and resets the state for the next
    // one. For a missing piece only the name is kept.
    auto flush = [&] {
        if (name.empty()) return;
        if (missing)
            out.missing.push_back(name);
        else
            out.found.push_back(name + ":" + line);
        name.clear();
        line.clear();
        missing = false;
    };
    // Builds the part after the colon: two calls give " created none, method 1 (stream)", to which
    // flush puts "NAME:" in front.
    auto add = [&](const std::string &part) { line += (line.empty() ? " " : ", ") + part; };
    for (const sbtItem_t *it = answer; it && it->type != SBTBFINFO_END; ++it) {
        switch (it->type) {
            case SBTBFINFO_NAME:
                flush();
                name = text(*it);
                break;
            case SBTBFINFO_NOTFOUND: missing = true; break;
            case SBTBFINFO_CRETIME:
                add("created " +
                    infoDate(it->value ? *static_cast<const int64_t *>(it->value) : 0));
                break;
            case SBTBFINFO_EXPTIME:
                add("expires " +
                    infoDate(it->value ? *static_cast<const int64_t *>(it->value) : 0));
                break;
            case SBTBFINFO_METHOD:
                add("method " + code(number(*it), "stream", "not a stream"));
                break;
            case SBTBFINFO_SHARE:
                add("share " +
                    code(number(*it), "one reader at a time", "several readers at once"));
                break;
            case SBTBFINFO_ORDER:
                add("order " + code(number(*it), "sequential access", "random access"));
                break;
            case SBTBFINFO_LABEL: add(std::string("label ") + text(*it)); break;
            case SBTBFINFO_MGMTCLASS: add(std::string("class ") + text(*it)); break;
            // A type not listed here shows up by its number; its value is not read, since its
            // layout is not known.
            default: add("entry of type " + std::to_string(it->type));
        }
    }
    // No NAME entry follows the last piece, so without this call it would be lost.
    flush();
    return out;
}
