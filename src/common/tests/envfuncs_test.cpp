/*
 * Checks which environment variables the lookup functions use and what they give when these are
 * unset. The tests change the environment of the whole process and do not put the old values back,
 * so each sets or removes the variables it depends on before calling a lookup.
 */
#include "common/envfuncs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets or (for none) removes an environment variable.
void SetVar(const char* name, const char* value) {
    if (value) {
        // The last argument makes setenv replace an existing value; without it a value left by an
        // earlier row would stay.
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

TEST(EnvQueryTempDir, TempThenTmpThenTmpdir) {
    struct {
        const char* temp;
        const char* tmp;
        const char* tmpdir;
        const char* want;  // none: no directory
    } cases[] = {
        {"C:\\TEMP", "C:\\TMP", "C:\\TMPDIR", "C:\\TEMP"},
        {nullptr, "C:\\TMP", "C:\\TMPDIR", "C:\\TMP"},
        {nullptr, nullptr, "C:\\TMPDIR", "C:\\TMPDIR"},
        {nullptr, nullptr, nullptr, nullptr},
        {"", "C:\\TMP", nullptr, ""},  // a set variable counts, even empty
    };
    // All three variables are set or removed for each row, so nothing carries over from the row
    // before.
    for (const auto& c : cases) {
        SetVar("TEMP", c.temp);
        SetVar("TMP", c.tmp);
        SetVar("TMPDIR", c.tmpdir);
        const char* got = EnvQueryTempDir();
        if (c.want == nullptr) {
            EXPECT_EQ(got, nullptr);
        } else {
            // Stops here on null, since the text comparison needs a real string.
            ASSERT_NE(got, nullptr) << c.want;
            EXPECT_STREQ(got, c.want);
        }
    }
}

TEST(EnvNames, VariableElseDefault) {
    SetVar("HOSTNAME", "ripper.example");
    SetVar("USERNAME", "joe");
    EXPECT_STREQ(EnvHostNameOrDefault(), "ripper.example");
    EXPECT_STREQ(EnvUserNameOrDefault(), "joe");
    SetVar("HOSTNAME", nullptr);
    SetVar("USERNAME", nullptr);
    EXPECT_STREQ(EnvHostNameOrDefault(), "localhost");
    EXPECT_STREQ(EnvUserNameOrDefault(), "anonymous");
}

}  // namespace
