// Whole-file reads and writes, and texts split into lines and fields.
#ifndef TESTS_SUPPORT_FILES_H
#define TESTS_SUPPORT_FILES_H

#include <string>
#include <vector>

namespace qelotest {

// The bytes of a file; empty when it cannot be read.
std::string readFile(const std::string &path);
// Creates or replaces a file with text.
void writeFile(const std::string &path, const std::string &text);
// Whether the name exists (a dangling symbolic link counts).
bool fileExists(const std::string &path);
// Bytes of a file; 0 when it is missing.
long fileSize(const std::string &path);

// The lines of text without their newlines; a last line without one counts.
std::vector<std::string> splitLines(const std::string &text);
// Lines joined back into one text, each ended by a newline.
std::string joinLines(const std::vector<std::string> &lines);
// The lines of a file after byte offset from (the whole file when from is
// 0 or past its end): logs that several tests share keep older lines.
std::vector<std::string> readLinesFrom(const std::string &path, long from = 0);
// The fields of a line between separators; an empty line is one empty field.
std::vector<std::string> splitFields(const std::string &line, char separator);
// Occurrences of what in text, not overlapping.
size_t count(const std::string &text, const std::string &what);

}  // namespace qelotest

#endif
