// Directory listings, trees made with their parents, modes changed through
// a tree, trees removed.
#include "tests/support/DirectoryTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using qelotest::changeModes;
using qelotest::listDirectory;
using qelotest::makeDirectories;
using qelotest::removeTree;
using qelotest::TempDir;
using qelotest::writeFile;

mode_t modeOf(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool isDirectory(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(ListDirectory, EveryNameButTheDotsSorted) {
    TempDir t;
    for (const char *n : {"b", ".hidden", "a"}) writeFile(t.file(n), "");
    ASSERT_EQ(0, mkdir(t.file("c").c_str(), 0700));
    EXPECT_EQ((std::vector<std::string>{".hidden", "a", "b", "c"}), listDirectory(t.path()));
    EXPECT_TRUE(listDirectory(t.file("c")).empty());
    EXPECT_TRUE(listDirectory(t.file("missing")).empty());
    EXPECT_TRUE(listDirectory(t.file("a")).empty()) << "a file has no names";
}

TEST(MakeDirectories, MakesEveryMissingParent) {
    TempDir t;
    const std::string deep = t.file("one/two/three");
    EXPECT_TRUE(makeDirectories(deep));
    EXPECT_TRUE(isDirectory(deep));
    EXPECT_TRUE(makeDirectories(deep)) << "one that is there already";
    EXPECT_TRUE(makeDirectories(t.file("one/four/")));
    EXPECT_TRUE(isDirectory(t.file("one/four")));
    writeFile(t.file("file"), "x");
    EXPECT_FALSE(makeDirectories(t.file("file")));
    EXPECT_FALSE(makeDirectories(t.file("file/below")));
    EXPECT_FALSE(makeDirectories(""));
}

TEST(ChangeModes, TakesAndGivesRightsThroughTheTree) {
    TempDir t;
    ASSERT_TRUE(makeDirectories(t.file("tree/sub")));
    writeFile(t.file("tree/f"), "f");
    writeFile(t.file("tree/sub/g"), "g");
    chmod(t.file("tree/f").c_str(), 0664);
    chmod(t.file("tree/sub/g").c_str(), 0600);
    chmod(t.file("tree/sub").c_str(), 0775);
    // A link in the tree is not followed: what it names keeps its mode.
    writeFile(t.file("outside"), "o");
    chmod(t.file("outside").c_str(), 0644);
    ASSERT_EQ(0, symlink(t.file("outside").c_str(), t.file("tree/link").c_str()));

    EXPECT_TRUE(changeModes(t.file("tree"), 0, 0222));
    EXPECT_EQ(0444u, modeOf(t.file("tree/f")));
    EXPECT_EQ(0400u, modeOf(t.file("tree/sub/g")));
    EXPECT_EQ(0555u, modeOf(t.file("tree/sub")));
    EXPECT_EQ(0644u, modeOf(t.file("outside")));

    EXPECT_TRUE(changeModes(t.file("tree"), 0200, 0));
    EXPECT_EQ(0644u, modeOf(t.file("tree/f")));
    EXPECT_EQ(0600u, modeOf(t.file("tree/sub/g")));
    EXPECT_EQ(0755u, modeOf(t.file("tree/sub")));

    // Rights a directory needs to be read are taken last and given first.
    EXPECT_TRUE(changeModes(t.file("tree/sub"), 0, 0700));
    EXPECT_EQ(0055u, modeOf(t.file("tree/sub")));
    EXPECT_TRUE(changeModes(t.file("tree/sub"), 0700, 0));
    EXPECT_EQ(0755u, modeOf(t.file("tree/sub")));
    EXPECT_EQ(0700u, modeOf(t.file("tree/sub/g")));

    EXPECT_FALSE(changeModes(t.file("missing"), 0200, 0));
}

TEST(RemoveTree, RemovesWhatATestMadeUnwritable) {
    TempDir t;
    ASSERT_TRUE(makeDirectories(t.file("tree/sub")));
    writeFile(t.file("tree/sub/f"), "f");
    ASSERT_TRUE(changeModes(t.file("tree"), 0, 0777));
    removeTree(t.file("tree"));
    EXPECT_FALSE(qelotest::fileExists(t.file("tree")));
    removeTree(t.file("tree"));  // missing: nothing to do
    writeFile(t.file("plain"), "p");
    removeTree(t.file("plain"));
    EXPECT_FALSE(qelotest::fileExists(t.file("plain")));
}

}  // namespace
