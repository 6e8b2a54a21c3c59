// The product's message table: found by number and by catalogue name, and
// every built-in record takes the inserts of its row.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "common/nls/nlsMessageTable.h"
#include "common/nls/nlsObject.h"
#include "common/nls/nlsRecord.h"

namespace {

// The lookup goes by the last part of the name, so a language directory in front still finds the
// table, while "qelo.cat.old" counts as another catalogue.
TEST(MessageTable, BelongsToTheProductCatalogueOnly) {
    EXPECT_EQ(nlsMessageTableFor("qelo.cat"), &nlsProductMessages);
    EXPECT_EQ(nlsMessageTableFor("EN_US/qelo.cat"), &nlsProductMessages);
    EXPECT_EQ(nlsMessageTableFor("nlstest.cat"), nullptr);
    EXPECT_EQ(nlsMessageTableFor("qelo.cat.old"), nullptr);
    EXPECT_EQ(nlsMessageTableFor(nullptr), nullptr);
}

TEST(MessageTable, RowsAreFoundByNumber) {
    const nlsMessageTable_t &t = nlsProductMessages;
    // Stops the test before rows[0] and rows[count - 1] are used as indexes.
    ASSERT_GT(t.count, 100u);
    // The pointers are compared, so the lookup must return the row inside the table and not a
    // copy; first and last row are the edges of the search.
    EXPECT_EQ(nlsFindMessage(&t, t.rows[0].number), &t.rows[0]);
    EXPECT_EQ(nlsFindMessage(&t, t.rows[t.count - 1].number), &t.rows[t.count - 1]);
    const nlsMessageDef_t *r = nlsFindMessage(&t, 2522);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->inserts, "-");
    EXPECT_STREQ(nlsFindMessage(&t, 374)->inserts, "s,d,s");
    EXPECT_EQ(nlsFindMessage(&t, 0), nullptr);
    EXPECT_EQ(nlsFindMessage(&t, 2524), nullptr);
    // 68058 cut to 16 bits is 2522, a number the table has; the lookup must compare the whole
    // value.
    EXPECT_EQ(nlsFindMessage(&t, 65536 + 2522), nullptr);
    EXPECT_EQ(nlsFindMessage(nullptr, 2522), nullptr);
}

TEST(MessageTable, EveryBuiltInRecordTakesItsRowsInserts) {
    const nlsMessageTable_t &t = nlsProductMessages;
    for (size_t i = 0; i < t.count; ++i) {
        const nlsMessageDef_t &row = t.rows[i];
        if (i > 0) {
            // Strictly less, so a duplicate number fails as well as a wrong order.
            EXPECT_LT(t.rows[i - 1].number, row.number) << "rows out of order";
        }
        nlsMsg *msg = nullptr;
        // A hidden or corrupted record stops the test here, before msg is used.
        ASSERT_EQ(nlsDecodeRecord(row.record, row.number, nullptr, &msg), nlsDecodeOk)
            << "message " << row.number;
        char inserts[NLS_INSERTS_TEXT_SIZE];
        EXPECT_TRUE(nlsRecordInserts(msg, inserts)) << "message " << row.number;
        EXPECT_STREQ(inserts, row.inserts) << "message " << row.number;
        // The decoded record belongs to the caller and is released with free.
        free(msg);
    }
}

}  // namespace
