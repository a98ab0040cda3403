/*
 * Loads a real shared object through the Dos module calls, looks up its functions by name and
 * ordinal, and calls them to prove that the right code was reached. Handles are counted per load,
 * and a counter inside the module shows whether it stayed in memory or was loaded afresh. The
 * tests also change state of the whole process, namely OS2_LIBPATH, the current directory and the
 * diagnostics sink, and each puts back what it changed so that the next one is not affected.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/diag.h"
#include "kernel/paths.h"
#include "kernel_test_util.h"
#include "os2/dosmodule.h"

namespace {

const std::string kModule = TESTMOD_PATH;  // a real shared object named TESTMOD.DLL

// RTLD_NOLOAD only finds a module that is already loaded. A hit adds a reference of its own, which
// must be given back or the module would never unload.
bool IsMapped() {
    void* h = ::dlopen(kModule.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) ::dlclose(h);
    return h != nullptr;
}

// Ordinal 0 means look up by name. F is not checked against the real function, so the caller must
// give its exact signature.
template <class F>
F Proc(HMODULE h, const char* name) {
    PFN pfn = nullptr;
    EXPECT_EQ(DosQueryProcAddr(h, 0, name, &pfn), NO_ERROR) << name;
    return reinterpret_cast<F>(reinterpret_cast<void*>(pfn));
}

TEST(Module, LoadsAreCountedAndTheLastFreeUnloads) {
    std::string os2 = os2::kernel::MapPathFromLinux(kModule).value();
    char fail[64] = "untouched";
    HMODULE a = 0, b = 0;
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, os2.c_str(), &a), NO_ERROR);
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, os2.c_str(), &b), NO_ERROR);
    EXPECT_EQ(a, b);
    EXPECT_STREQ(fail, "untouched");

    auto twice = Proc<int (*)(int)>(a, "TestModTwice");
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice(21), 42);
    auto count = Proc<int (*)()>(a, "TestModCount");
    // The count lives in the module: it goes on to 3 after the first free and is back at 1 after
    // the reload.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count(), 2);
    PFN pfn = nullptr;
    EXPECT_EQ(DosQueryProcAddr(a, 0, "beEncodeChunk", &pfn), ERROR_PROC_NOT_FOUND);
    // By ordinal the name may be null; the function at ordinal 4 returns 4, which shows the right
    // one was found.
    ASSERT_EQ(DosQueryProcAddr(a, 4, nullptr, &pfn), NO_ERROR);
    EXPECT_EQ(reinterpret_cast<int (*)()>(pfn)(), 4);
    EXPECT_EQ(DosQueryProcAddr(a, 5, nullptr, &pfn), ERROR_INVALID_ORDINAL);

    char name[300];
    ASSERT_EQ(DosQueryModuleName(a, sizeof name, name), NO_ERROR);
    // "TESTMOD.DLL" is 11 characters long; the directory before it is not checked.
    EXPECT_EQ(std::string(name).substr(std::string(name).size() - 11), "TESTMOD.DLL");
    EXPECT_EQ(DosQueryModuleName(a, 5, name), ERROR_BAD_LENGTH);

    // The first free leaves the module to the other user.
    ASSERT_EQ(DosFreeModule(a), NO_ERROR);
    EXPECT_TRUE(IsMapped());
    EXPECT_EQ(count(), 3);
    // From here on the code behind twice and count is gone, so neither may be called again.
    ASSERT_EQ(DosFreeModule(b), NO_ERROR);
    EXPECT_FALSE(IsMapped());
    EXPECT_EQ(DosFreeModule(b), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosQueryProcAddr(b, 0, "TestModTwice", &pfn), ERROR_INVALID_HANDLE);

    // Loaded afresh, its state starts over.
    HMODULE c = 0;
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, os2.c_str(), &c), NO_ERROR);
    EXPECT_EQ(Proc<int (*)()>(c, "TestModCount")(), 1);
    DosFreeModule(c);
}

TEST(Module, BareNamesAreFoundAlongTheLibraryPath) {
    std::string dir = kModule.substr(0, kModule.find_last_of('/'));
    ::setenv("OS2_LIBPATH", ("/nonexistent;" + dir).c_str(), 1);
    char fail[64] = "";
    HMODULE h = 0;
    // ".DLL" is added, and the file's case does not matter.
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "testmod", &h), NO_ERROR);
    HMODULE same = 0;
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "TESTMOD.DLL", &same), NO_ERROR);
    EXPECT_EQ(h, same);
    DosFreeModule(h);
    DosFreeModule(same);

    // On failure the buffer receives the name of the module that was not found.
    EXPECT_EQ(DosLoadModule(fail, sizeof fail, "RIPLANG.DLL", &h), ERROR_MOD_NOT_FOUND);
    EXPECT_STREQ(fail, "RIPLANG.DLL");
    ::unsetenv("OS2_LIBPATH");
}

// A name with a drive but no directory is in the current directory, and
// that file is the one loaded, not one of the same name elsewhere.
TEST(Module, ANameRelativeToTheCurrentDirectoryLoadsThatFile) {
    auto dir = kerneltest::FreshDir();
    std::filesystem::create_directories(dir / "sub");
    std::filesystem::copy_file(kModule, dir / "FOO.DLL");
    std::filesystem::copy_file(kModule, dir / "sub" / "FOO.DLL");
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    for (const char* name : {"C:FOO.DLL", ".\\FOO.DLL", "C:sub\\FOO.DLL", "sub/FOO.DLL"}) {
        SCOPED_TRACE(name);
        char fail[64] = "";
        HMODULE h = 0;
        APIRET rc = DosLoadModule(fail, sizeof fail, name, &h);
        EXPECT_EQ(rc, NO_ERROR);
        // Goes on to the next name instead of leaving the test, so the old current directory is
        // restored below.
        if (rc != NO_ERROR) continue;
        EXPECT_EQ(Proc<int (*)(int)>(h, "TestModTwice")(4), 8);
        DosFreeModule(h);
    }
    std::filesystem::current_path(old);
}

TEST(Module, FailuresNameTheModuleWithinTheBuffer) {
    auto dir = kerneltest::FreshDir();
    std::ofstream(dir / "BAD.DLL") << "not an ELF file";
    std::string bad = kerneltest::Os2Path(dir / "BAD.DLL");
    std::string missing = kerneltest::Os2Path(dir / "LAME.DLL");
    // Room for 7 characters and the NUL, less than any full path used here.
    char fail[8];
    HMODULE h = 0;
    // Static because the sink is a lambda without captures, which can reach no local variable of
    // the test.
    static std::vector<std::string> reports;
    reports.clear();
    os2::diag::SetSinkForTests([](std::string_view line) { reports.emplace_back(line); });
    EXPECT_EQ(DosLoadModule(fail, sizeof fail, bad.c_str(), &h), ERROR_BAD_FORMAT);
    // Taken out right after the one call, so the failures below add no reports to the count.
    os2::diag::SetSinkForTests(nullptr);
    EXPECT_EQ(std::string(fail), bad.substr(0, 7));  // cut at the buffer, terminated
    // The loader's reason goes to standard error.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("BAD.DLL"), std::string::npos) << reports[0];
    EXPECT_EQ(DosLoadModule(fail, sizeof fail, missing.c_str(), &h), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosLoadModule(fail, sizeof fail, "E:\\X.DLL", &h), ERROR_INVALID_DRIVE);
    // A caller that does not want the name may pass no buffer and still gets the error.
    EXPECT_EQ(DosLoadModule(nullptr, 0, missing.c_str(), &h), ERROR_FILE_NOT_FOUND);
}

}  // namespace
