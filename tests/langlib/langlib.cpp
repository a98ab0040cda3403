// XX.DLL: the test language library (see langlib_ids.h).
#include "langlib_ids.h"
#include "os2/pmres.h"

namespace {

constexpr Os2ResourceTable kResources = {
    .strings = TestLangStrings,
    .messages = TestLangMessages,
};

}  // namespace

// The mark of a language library; the program only looks for it.
extern "C" ULONG resInit(void) {
    return 0;
}

extern "C" const Os2ResourceTable* Os2ModuleResources(void) {
    return &kResources;
}
