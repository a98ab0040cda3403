// libFuzzer target: any bytes given to the parser either are refused or
// give a profile that writes back to bytes that parse to the same profile.
#include <cstdlib>

#include "profile/profile_format.h"

namespace {

bool Same(const os2::profile::ProfileData& a, const os2::profile::ProfileData& b) {
    if (a.apps.size() != b.apps.size()) return false;
    for (size_t i = 0; i < a.apps.size(); ++i) {
        const auto& x = a.apps[i];
        const auto& y = b.apps[i];
        if (x.name != y.name || x.keys.size() != y.keys.size()) return false;
        for (size_t k = 0; k < x.keys.size(); ++k)
            if (x.keys[k].name != y.keys[k].name || x.keys[k].value != y.keys[k].value) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto parsed = os2::profile::ParseProfile({data, size});
    if (!parsed) return 0;
    auto bytes = os2::profile::SerializeProfile(*parsed);
    if (!bytes) std::abort();
    auto again = os2::profile::ParseProfile(*bytes);
    if (!again || !Same(*parsed, *again)) std::abort();
    return 0;
}
