// Every result code of the CD-ROM module has its message, with the same
// id, in the program's message table: the status line and the boxes show
// a code's text by its number. The codes of the track writer that the
// same type carries have none, and show "<null>".
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "cdrom/cdutils.h"
#include "os2/pmres.h"
#include "resources/program_resources.h"

namespace {

struct CodeText {
    const char* name;
    CduResult code;
    const char* text;  // none: no message
};

#define CODE(name) #name, name
const CodeText kCodes[] = {
    {CODE(ERR_CDU_NO_DISC), "Error CDU001: No CD disk in drive"},
    {CODE(ERR_CDU_BAD_DRIVE), "Error CDU002: Invalid disk"},
    {CODE(ERR_CDU_BAD_TRACK), "Error CDU003: Invalid track"},
    {CODE(ERR_CDU_NO_AUDIO), "Error CDU004: No audio in disk"},
    {CODE(ERR_CDU_NO_MEMORY), "Error CDU005: Out of memory!"},
    {CODE(ERR_CDU_NO_TOC), "Error CDU006: CD-ROM helper Module not initialized!?"},
    {CODE(ERR_CDU_BUSY), "Error CDU008: CD-ROM Device is already in use"},
    {CODE(ERR_CDU_NO_DEVICE), "Error CDU009: Can not find any CD-ROM device!\n Click OK to Exit Ripwell!"},
    {CODE(ERR_CDU_NO_SECTOR), "Error CDU010: Can not find demand sector"},
    {CODE(ERR_CDU_INTERNAL), "Error CDU011: Oopps. Internal error"},
    {CODE(ERR_CDU_NOT_INIT), "Error CDU012: CD-ROM Module not initialized!?"},
    {CODE(ERR_CDU_NO_CDDA), "Error CDU013: Your CD-ROM dont accept CD-DA format!\nClick OK to Exit Ripwell!"},
    {CODE(ERR_CDU_ENCODER_INIT), nullptr},
    {CODE(ERR_CDU_PLUGIN_LOAD), nullptr},
    {CODE(ERR_CDU_PLUGIN_ENTRY), nullptr},
    {CODE(ERR_CDU_DISC_CHANGED), nullptr},
    {CODE(ERR_CDU_CANCELLED), nullptr},
};
#undef CODE

TEST(CduMessages, EveryResultCodeHasItsText) {
    ASSERT_EQ(ResRegisterProgramResources(), 0u);
    for (const CodeText& c : kCodes) {
        char text[512] = "untouched";
        LONG n = WinLoadMessage(0, NULLHANDLE, static_cast<ULONG>(c.code), sizeof text, text);
        if (c.text) {
            EXPECT_EQ(std::string(text), c.text) << c.name;
            EXPECT_EQ(n, LONG(std::strlen(c.text))) << c.name;
        } else {
            EXPECT_EQ(n, 0) << c.name << " has a text: " << text;
        }
    }
}

TEST(CduMessages, TheTableAboveNamesEveryCodeTheModuleDefines) {
    // Read from the header itself, so a code added there without a text
    // (or without a decision that it has none) fails here.
    std::ifstream in(CDUTILS_HEADER);
    ASSERT_TRUE(in) << CDUTILS_HEADER;
    std::stringstream header;
    header << in.rdbuf();
    std::string src = header.str();
    std::map<std::string, long> defined;
    const std::regex code(R"((ERR_CDU_[A-Z0-9_]+)\s*=\s*(-?[0-9]+))");
    for (auto it = std::sregex_iterator(src.begin(), src.end(), code); it != std::sregex_iterator(); ++it)
        defined[(*it)[1]] = std::stol((*it)[2]);
    ASSERT_FALSE(defined.empty());
    std::map<std::string, long> tested;
    for (const CodeText& c : kCodes) tested[c.name] = c.code;
    EXPECT_EQ(defined, tested);
}

}  // namespace
