// Resources of loaded modules: the test language library found by bare
// name along OS2_LIBPATH, and modules whose tables must be refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "langlib_ids.h"
#include "os2/dosmodule.h"
#include "os2/errors.h"
#include "os2/pmres.h"
#include "pm/resources/registry.h"

namespace {

// The program's own texts under ids the language library lacks: a miss in
// the library must never fall through to these.
constexpr StringTableEntry kProgramStrings[] = {{3006, "~Exit"}, {3008, "Help ~index"}, {3003, "~File"}};
constexpr MessageTableEntry kProgramMessages[] = {{302, "Error CDU002: Invalid disk"}};
constexpr Os2ResourceTable kProgram = {.strings = kProgramStrings, .messages = kProgramMessages};

class Modules : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Os2RegisterProgramResources(&kProgram), NO_ERROR); }

    void TearDown() override {
        if (hmod_ != NULLHANDLE) {
            EXPECT_EQ(DosFreeModule(hmod_), NO_ERROR);
        }
    }

    // Loads a module by bare name from `dir`, as the program loads its
    // language library.
    HMODULE Load(const char* dir, const char* name) {
        setenv("OS2_LIBPATH", dir, 1);
        char failName[64] = "";
        const APIRET rc = DosLoadModule(failName, sizeof failName, name, &hmod_);
        EXPECT_EQ(rc, NO_ERROR) << name << " from " << dir;
        return rc == NO_ERROR ? hmod_ : NULLHANDLE;
    }

    HMODULE hmod_ = NULLHANDLE;
};

bool ExportsResInit(HMODULE hmod) {
    PFN resInit = nullptr;
    return DosQueryProcAddr(hmod, 0, "resInit", &resInit) == NO_ERROR && resInit != nullptr;
}

TEST_F(Modules, LanguageLibraryTextsComeFromItsOwnTables) {
    const HMODULE hmod = Load(TESTLANG_DIR, TestLangLibraryName);
    ASSERT_NE(hmod, NULLHANDLE);
    EXPECT_TRUE(ExportsResInit(hmod));

    char buffer[256];
    for (const StringTableEntry& entry : TestLangStrings) {
        SCOPED_TRACE("string " + std::to_string(entry.id));
        EXPECT_EQ(WinLoadString(0, hmod, entry.id, sizeof buffer, buffer), LONG(std::strlen(entry.text)));
        EXPECT_STREQ(buffer, entry.text);
    }
    for (ULONG id : TestLangMissingStrings) {
        EXPECT_EQ(WinLoadString(0, hmod, id, sizeof buffer, buffer), 0) << "string " << id;
        EXPECT_STREQ(buffer, "");
    }
    for (ULONG id : TestLangMissingMessages) {
        EXPECT_EQ(WinLoadMessage(0, hmod, id, sizeof buffer, buffer), 0) << "message " << id;
    }
    // Conversions in a text are only characters to us.
    EXPECT_EQ(WinLoadMessage(0, hmod, TestLangFormatMessage, sizeof buffer, buffer), 16);
    EXPECT_STREQ(buffer, "XX %s%s%n%d copy");
    // The program's table stays its own.
    EXPECT_EQ(WinLoadString(0, NULLHANDLE, 3003, sizeof buffer, buffer), 5);
    EXPECT_STREQ(buffer, "~File");
}

TEST_F(Modules, LongLibraryTextIsCutToTheBuffer) {
    const HMODULE hmod = Load(TESTLANG_DIR, TestLangLibraryName);
    ASSERT_NE(hmod, NULLHANDLE);
    char buffer[300];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(WinLoadMessage(0, hmod, TestLangLongMessage, 256, buffer), 255);
    EXPECT_EQ(std::string(buffer), std::string(TestLangMessages[4].text, 255));
    EXPECT_EQ(buffer[256], '#');
}

TEST_F(Modules, LibraryWithoutResInitStillCarriesItsTables) {
    const HMODULE hmod = Load(TESTLANG_DIR, TestLangNoInitName);
    ASSERT_NE(hmod, NULLHANDLE);
    EXPECT_FALSE(ExportsResInit(hmod));
    char buffer[64];
    EXPECT_EQ(WinLoadString(0, hmod, 3003, sizeof buffer, buffer), 8);
    EXPECT_STREQ(buffer, "XX ~File");
}

// Each faulty module loads (its code is fine) but its table is refused:
// no text, no template, no pointer, and no crash.
TEST_F(Modules, MalformedTablesAreRefused) {
    for (const char* name : {"RESVER.DLL", "RESCB.DLL", "RESNULL.DLL", "RESLIST.DLL", "RESNONE.DLL"}) {
        SCOPED_TRACE(name);
        const HMODULE hmod = Load(RESMOD_DIR, name);
        ASSERT_NE(hmod, NULLHANDLE);
        char buffer[64] = "sentinel";
        EXPECT_EQ(WinLoadString(0, hmod, 1, sizeof buffer, buffer), 0);
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(WinLoadPointer(1, hmod, 7), NULLHANDLE);
        EXPECT_EQ(Os2ResourceTableOf(hmod), nullptr);
        EXPECT_EQ(DosFreeModule(hmod), NO_ERROR);
        hmod_ = NULLHANDLE;
    }
}

TEST_F(Modules, PointerOutlivesItsModuleAndFreedHandleFindsNothing) {
    const HMODULE hmod = Load(RESMOD_DIR, "RESOK.DLL");
    ASSERT_NE(hmod, NULLHANDLE);
    char buffer[64];
    EXPECT_EQ(WinLoadString(0, hmod, 1, sizeof buffer, buffer), 11);
    EXPECT_STREQ(buffer, "module text");
    const HPOINTER hptr = WinLoadPointer(1, hmod, 7);
    ASSERT_NE(hptr, NULLHANDLE);

    ASSERT_EQ(DosFreeModule(hmod), NO_ERROR);
    hmod_ = NULLHANDLE;
    EXPECT_EQ(WinLoadString(0, hmod, 1, sizeof buffer, buffer), 0);
    Os2Image image;
    ASSERT_TRUE(QueryPointerImage(hptr, &image));
    EXPECT_EQ(image.argb[0], 0xFF112233u);
    EXPECT_EQ(image.argb[1], 0u);
    EXPECT_TRUE(WinDestroyPointer(hptr));
}

}  // namespace
