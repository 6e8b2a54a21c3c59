// Fixture of the string tests that need a multibyte or a single-byte locale.
#ifndef COMMON_STRING_TESTS_STRTESTLOCALE_H
#define COMMON_STRING_TESTS_STRTESTLOCALE_H

#include <gtest/gtest.h>

#include <clocale>

#include "common/unx/tests/psLocaleTestLocales.h"

// Switches the process to a fixed locale before each test and back to "C" afterwards, so that one
// test's encoding cannot leak into the next; when setlocale fails, the fatal assertion keeps the
// test body from running.
class Utf8Locale : public ::testing::Test {
protected:
    void SetUp() override {
        QELO_REQUIRE_TEST_LOCALES();
        ASSERT_NE(setlocale(LC_ALL, "en_US.UTF-8"), nullptr);
    }
    void TearDown() override { setlocale(LC_ALL, "C"); }
};

class Latin1Locale : public ::testing::Test {
protected:
    void SetUp() override {
        QELO_REQUIRE_TEST_LOCALES();
        ASSERT_NE(setlocale(LC_ALL, "de_DE.ISO-8859-1"), nullptr);
    }
    void TearDown() override { setlocale(LC_ALL, "C"); }
};

#endif
