// The secret owners: the bytes are zero once the owner is gone, and an
// owner cannot be copied.
#include <gtest/gtest.h>

#include <string.h>

#include <new>
#include <type_traits>

#include "common/ut/utSecret.h"
#include "tests/support/SecretWipes.h"

namespace {

// Checks that the secret owners leave zeros behind, in place and on the heap. In-place owners are
// built in storage that the test itself holds, so the bytes can be read after destruction. A freed
// heap block may not be read, so those tests ask a SecretWipes recorder that is created before the
// block. The static assertions fix at compile time which owners can be copied or moved.
struct Login {
    char user[16];
    char password[16];
    int flag;
};

bool allZero(const unsigned char *b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0) return false;
    return true;
}

static_assert(!std::is_copy_constructible<utSecret<char[65]>>::value, "no copies");
static_assert(!std::is_copy_assignable<utSecret<char[65]>>::value, "no copies");
static_assert(!std::is_move_constructible<utSecret<Login>>::value, "stays in place");
static_assert(!std::is_copy_constructible<utSecretHeap>::value, "no copies");
static_assert(std::is_move_constructible<utSecretHeap>::value, "handed on by moving");
// Equal size means that the owner adds no member of its own, so sizeof and layout stay those of
// the bare array.
static_assert(sizeof(utSecret<char[65]>) == 65, "a drop-in for the plain buffer");

}  // namespace

TEST(Secret, InPlaceBytesAreZeroAfterDestruction) {
    // The storage outlives the owner, so the bytes it left can be read.
    alignas(utSecret<Login>) unsigned char text[sizeof(utSecret<char[65]>)];
    alignas(utSecret<Login>) unsigned char record[sizeof(utSecret<Login>)];
    // Filled with a non-zero pattern first, so that zeros found later come from the owner and not
    // from fresh memory.
    memset(text, 0x5a, sizeof text);
    memset(record, 0x5a, sizeof record);

    auto *pw = new (text) utSecret<char[65]>();
    EXPECT_STREQ(pw->get(), "");
    strcpy(pw->get(), "correct horse battery staple");
    // get() yields the array itself and not a pointer, so sizeof at the call site still gives the
    // full buffer size.
    EXPECT_EQ(sizeof pw->get(), 65u);
    // Objects made by placement new are not destroyed at the end of the scope, so the destructor
    // is called by hand.
    pw->~utSecret();

    auto *login = new (record) utSecret<Login>();
    EXPECT_EQ(login->get().flag, 0);
    strcpy(login->get().user, "scott");
    strcpy(login->get().password, "tiger");
    login->get().flag = 1;
    login->~utSecret();

    EXPECT_TRUE(allZero(text, sizeof text));
    EXPECT_TRUE(allZero(record, sizeof record));
}

TEST(Secret, WipeEmptiesAndKeepsTheOwnerUsable) {
    utSecret<char[16]> pw;
    strcpy(pw.get(), "secret");
    pw.wipe();
    EXPECT_TRUE(allZero(reinterpret_cast<const unsigned char *>(pw.get()), sizeof pw.get()));
    strcpy(pw.get(), "again");
    EXPECT_STREQ(pw.get(), "again");
}

TEST(Secret, HeapBlockIsWipedBeforeItIsFreed) {
    qelotest::SecretWipes wipes;
    const void *where = nullptr;
    {
        utSecretHeap block = utSecretAlloc(32);
        ASSERT_TRUE(block);
        EXPECT_TRUE(allZero(reinterpret_cast<unsigned char *>(block.get()), 32));
        strcpy(block.get(), "user/password@db");
        where = block.get();
        utSecretHeap moved = std::move(block);  // one owner, one wipe
        // The source of the move must be empty, or two owners would wipe and free the same block.
        EXPECT_FALSE(block);
    }
    EXPECT_TRUE(wipes.wiped(where, 32));
}

TEST(Secret, CopyOfATextWipesItsWholeLength) {
    qelotest::SecretWipes wipes;
    const void *where = nullptr;
    {
        utSecretHeap copy = utSecretDup("tiger");
        ASSERT_TRUE(copy);
        EXPECT_STREQ(copy.get(), "tiger");
        where = copy.get();
        // A null text gives an empty owner, which differs from the owner of an empty string.
        EXPECT_FALSE(utSecretDup(nullptr));
    }
    // Five letters and the terminator make 6 bytes.
    EXPECT_TRUE(wipes.wiped(where, 6));
}
