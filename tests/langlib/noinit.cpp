// YY.DLL: the same tables as XX.DLL but no "resInit", so it does not count
// as a language library (see langlib_ids.h).
#include "langlib_ids.h"
#include "os2/pmres.h"

namespace {

constexpr Os2ResourceTable kResources = {
    .strings = TestLangStrings,
    .messages = TestLangMessages,
};

}  // namespace

extern "C" const Os2ResourceTable* Os2ModuleResources(void) {
    return &kResources;
}
