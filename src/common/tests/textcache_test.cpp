#include "common/textcache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "langlib_ids.h"
#include "os2/dosmodule.h"
#include "resources/program_resources.h"
#include "resources/text_ids.h"
#include "support/testdir.h"

namespace {

// The program's own texts, as the cache must hand them out.
struct IdText {
    ULONG id;
    BOOL isString;
    const char* text;
};
const IdText kOwnTexts[] = {
    {3003, TRUE, "~File"},
    {3004, TRUE, "~Settings"},
    {3006, TRUE, "~Exit"},
    {3007, TRUE, "~Help"},
    {3008, TRUE, "Help ~index"},
    {3009, TRUE, "~Product information..."},
    {3101, TRUE, "Title:"},
    {3102, TRUE, "Artist:"},
    {301, FALSE, "Error CDU001: No CD disk in drive"},
    {302, FALSE, "Error CDU002: Invalid disk"},
    {303, FALSE, "Error CDU003: Invalid track"},
    {304, FALSE, "Error CDU004: No audio in disk"},
    {305, FALSE, "Error CDU005: Out of memory!"},
    {306, FALSE, "Error CDU006: CD-ROM helper Module not initialized!?"},
    {308, FALSE, "Error CDU008: CD-ROM Device is already in use"},
    {309, FALSE, "Error CDU009: Can not find any CD-ROM device!\n Click OK to Exit Ripwell!"},
    {310, FALSE, "Error CDU010: Can not find demand sector"},
    {311, FALSE, "Error CDU011: Oopps. Internal error"},
    {312, FALSE, "Error CDU012: CD-ROM Module not initialized!?"},
    {313, FALSE, "Error CDU013: Your CD-ROM dont accept CD-DA format!\nClick OK to Exit Ripwell!"},
    {2001, FALSE, "Ripwell Error!!!"},
    {2013, FALSE, "Can not create message queue!"},
    {2014, FALSE, "Can not register window class!"},
    {2015, FALSE, "Can not create window!"},
    {2018, FALSE, "Can not initialize CD-ROM module!"},
    {2019, FALSE, "Another copy of Ripwell is runing!"},
    {2043, FALSE, "Error querying drag item."},
};

class TextCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(ResRegisterProgramResources(), 0u);
        dir_ = rwtest::FreshTestDir("common");
    }
    void TearDown() override {
        if (cache_) {
            EXPECT_EQ(MsgTableDestroy(cache_), 0u);
            EXPECT_EQ(cache_->head, nullptr);
            EXPECT_EQ(cache_->module, 0u);
            std::free(cache_);
        }
    }
    // The language library is looked for along OS2_LIBPATH, named by the
    // locale's language.
    void UseLocale(const char* lang, const std::string& libPath) {
        setenv("LANG", lang, 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("OS2_LIBPATH", libPath.c_str(), 1);
    }

    std::filesystem::path dir_;
    TextCache* cache_ = nullptr;
};

TEST_F(TextCacheTest, OwnTablesWithoutLanguageLibrary) {
    UseLocale("C", dir_.string());  // "EN.DLL", which is nowhere
    cache_ = MsgTableCreate();
    ASSERT_NE(cache_, nullptr);
    EXPECT_EQ(cache_->module, 0u);
    for (const IdText& t : kOwnTexts) {
        const char* text = MsgTableGet(cache_, t.id, t.isString);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, t.text) << t.id;
        // the same object every time, and nobody else's copy
        EXPECT_EQ(MsgTableGet(cache_, t.id, t.isString), text) << t.id;
        EXPECT_EQ(MsgTableFind(cache_, t.id), text) << t.id;
    }
    // entries are kept in the order of first use
    ULONG i = 0;
    for (TextCacheEntry* e = cache_->head; e != nullptr; e = e->next, ++i) {
        ASSERT_LT(i, std::size(kOwnTexts));
        EXPECT_EQ(e->id, kOwnTexts[i].id);
    }
    EXPECT_EQ(i, std::size(kOwnTexts));
    // one id space: a string cached under an id answers a message request
    EXPECT_STREQ(MsgTableGet(cache_, IDS_MENU_FILE, FALSE), "~File");
}

TEST_F(TextCacheTest, MissingTextsAreNullAndLoadedAgain) {
    UseLocale("C", dir_.string());
    cache_ = MsgTableCreate();
    ASSERT_NE(cache_, nullptr);
    for (ULONG id : {307u, 315u, 316u, 317u, 0xFFFFFFFFu}) {
        EXPECT_STREQ(MsgTableGet(cache_, id, FALSE), "<null>") << id;
        EXPECT_EQ(MsgTableFind(cache_, id), nullptr) << id;  // not cached
    }
    EXPECT_STREQ(MsgTableGet(cache_, 301, TRUE), "<null>");  // 301 is a message, not a string
    EXPECT_EQ(cache_->head, nullptr);
    // a text added meanwhile is what the next request finds
    const char* added = MsgTableAdd(cache_, 307, "seven");
    EXPECT_STREQ(added, "seven");
    EXPECT_EQ(MsgTableGet(cache_, 307, FALSE), added);
}

TEST_F(TextCacheTest, NoCache) {
    EXPECT_EQ(MsgTableGet(nullptr, 3003, TRUE), nullptr);
    EXPECT_EQ(MsgTableFind(nullptr, 3003), nullptr);
    EXPECT_EQ(MsgTableAdd(nullptr, 3003, "x"), nullptr);
    EXPECT_EQ(MsgTableDestroy(nullptr), 1u);
}

TEST_F(TextCacheTest, ModuleWithoutResInitIsNotUsed) {
    UseLocale("yy_YY.UTF-8", TESTLANG_DIR);
    // the module is there and loads; it only lacks "resInit"
    HMODULE probe = 0;
    ASSERT_EQ(DosLoadModule(nullptr, 0, TestLangNoInitName, &probe), 0u);
    DosFreeModule(probe);
    cache_ = MsgTableCreate();
    ASSERT_NE(cache_, nullptr);
    EXPECT_EQ(cache_->module, 0u);
    EXPECT_STREQ(MsgTableGet(cache_, 301, FALSE), "Error CDU001: No CD disk in drive");
    EXPECT_STREQ(MsgTableGet(cache_, 3003, TRUE), "~File");
}

TEST_F(TextCacheTest, LanguageLibraryServesEveryText) {
    UseLocale("xx_XX.UTF-8", TESTLANG_DIR);
    cache_ = MsgTableCreate();
    ASSERT_NE(cache_, nullptr);
    ASSERT_NE(cache_->module, 0u);
    for (const StringTableEntry& e : TestLangStrings) {
        const char* want = e.id == TestLangEmptyString ? "<null>" : e.text;
        EXPECT_STREQ(MsgTableGet(cache_, e.id, TRUE), want) << e.id;
    }
    for (const MessageTableEntry& e : TestLangMessages) {
        std::string want = e.text;
        if (e.id == TestLangLongMessage) want.resize(255);  // a 300-character text is cut
        EXPECT_EQ(std::string(MsgTableGet(cache_, e.id, FALSE)), want) << e.id;
    }
    // what the library lacks is missing, never taken from the program's tables
    for (ULONG id : TestLangMissingStrings) EXPECT_STREQ(MsgTableGet(cache_, id, TRUE), "<null>") << id;
    for (ULONG id : TestLangMissingMessages) EXPECT_STREQ(MsgTableGet(cache_, id, FALSE), "<null>") << id;
}

TEST_F(TextCacheTest, LocaleNamesWithPathsLoadNoLibrary) {
    // XX.DLL lies one directory up from the search path and under a drive
    // path: a locale name must never reach it through a path of its own
    std::filesystem::path search = dir_ / "libs";
    std::filesystem::create_directories(search);
    std::filesystem::copy_file(std::filesystem::path(TESTLANG_DIR) / TestLangLibraryName,
                               dir_ / TestLangLibraryName);
    for (const char* lang : {"../xx_XX", "..\\xx_XX", "libs/../xx_XX", "C:xx_XX", "/xx_XX"}) {
        UseLocale(lang, search.string());
        TextCache* cache = MsgTableCreate();
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->module, 0u) << lang;
        EXPECT_STREQ(MsgTableGet(cache, 301, FALSE), "Error CDU001: No CD disk in drive") << lang;
        MsgTableDestroy(cache);
        std::free(cache);
    }
}

}  // namespace
