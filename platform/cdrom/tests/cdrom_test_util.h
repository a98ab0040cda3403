// Helpers of the driver's tests: a private directory per test under the
// build tree, disc images made with the image writer, and the device
// requests sent the way the program sends them (DosOpen, DosDevIOCtl).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cdrom/cdrom_control.h"
#include "cdrom/packets.h"
#include "kernel/diag.h"
#include "os2/dosdev.h"
#include "os2/dosfile.h"
#include "support/discs.h"
#include "support/testdir.h"

namespace cdtest {

namespace fs = std::filesystem;
using namespace os2::cdrom;
using discwriter::SourceKind;
using os2test::Data;
using os2test::DiscSpec;
using os2test::InNextSession;
using os2test::Pattern;
using os2test::TrackSpec;

inline fs::path TestDir() {
    return rwtest::FreshTestDir("cdrom");
}

inline std::string MakeDisc(const fs::path& dir, const DiscSpec& spec, const std::string& name = "disc.cue") {
    return os2test::WriteDisc(dir, spec, name);
}

// Drives configured for one test and dropped after it.
struct DriveScope {
    // A constructor cannot use gtest's ASSERT macros, which return from the function. A spec that
    // fails is therefore reported and the test runs on.
    explicit DriveScope(const std::string& spec) { EXPECT_EQ(ConfigureDrives(spec), ""); }
    // The reset also clears the device manager's faults, so a test that sets one inside the scope
    // need not undo it. Declare this scope before any OpenDrive: locals are destroyed in reverse
    // order, and the handle is then closed while its drive is still configured.
    ~DriveScope() { ResetForTests(); }
};

// The lines the platform writes to standard error, while one lives.
struct DiagLines {
    static std::vector<std::string>& Lines() {
        // The sink is a lambda without captures, so it reaches the lines through this static list.
        // All DiagLines objects share it: a second one clears the lines of the first, and
        // whichever ends first takes the sink away from both.
        static std::vector<std::string> lines;
        return lines;
    }
    DiagLines() {
        Lines().clear();
        os2::diag::SetSinkForTests([](std::string_view line) { Lines().emplace_back(line); });
    }
    ~DiagLines() { os2::diag::SetSinkForTests(nullptr); }
    // The exchange leaves an empty list behind, so the next Take returns just the lines written
    // since this one.
    std::vector<std::string> Take() { return std::exchange(Lines(), {}); }
};

constexpr ULONG kDriveOpenMode = 0xE040;

inline APIRET OpenDevice(const char* name, HFILE* h, ULONG mode = kDriveOpenMode) {
    ULONG action = 0;
    return DosOpen(name, h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, mode, nullptr);
}

inline APIRET Ioctl(HFILE h, ULONG cat, ULONG fn, void* parm, ULONG parmLen, void* data, ULONG dataLen) {
    // DosDevIOCtl takes these lengths by pointer, so it gets copies. What it writes back is
    // dropped, and callers see the return code alone.
    ULONG pl = parmLen, dl = dataLen;
    return DosDevIOCtl(h, cat, fn, parm, parmLen, &pl, data, dataLen, &dl);
}

// An open drive, closed at the end of the scope.
struct OpenDrive {
    // Must stay declared before rc. Members are initialised in declaration order, and rc's
    // initialiser calls OpenDevice, which writes the handle here; the other way round, the 0 would
    // overwrite it.
    HFILE h = 0;
    APIRET rc;
    explicit OpenDrive(const char* name = "E:") : rc(OpenDevice(name, &h)) {}
    ~OpenDrive() {
        if (rc == NO_ERROR) DosClose(h);
    }
    APIRET Status(uint32_t* st) {
        SigParm p{{'C', 'D', '0', '1'}};
        return Ioctl(h, kCatCdrom, kCdDeviceStatus, &p, sizeof p, st, sizeof *st);
    }
    APIRET ReadHsg(uint32_t sector, uint16_t count, std::vector<uint8_t>* out) {
        ReadLongParm p{{'C', 'D', '0', '1'}, kAddrHsg, count, sector, 0, 0, 0};
        // The buffer is filled with 0xEE first, so bytes that the request left alone can be told
        // from sectors it delivered.
        out->assign(size_t(count) * kRawSectorBytes, 0xEE);
        return Ioctl(h, kCatCdrom, kCdReadLong, &p, sizeof p, out->data(), static_cast<ULONG>(out->size()));
    }
    APIRET DoorLock(uint8_t lock) {
        DoorLockParm p{{'C', 'D', '0', '1'}, lock};
        return Ioctl(h, kCatCdrom, kCdDoorLock, &p, sizeof p, nullptr, 0);
    }
    APIRET TrackInfo(uint8_t track, TrackInfoData* out) {
        TrackInfoParm p{{'C', 'D', '0', '1'}, track};
        return Ioctl(h, kCatAudio, kAudioTrackInfo, &p, sizeof p, out, sizeof *out);
    }
    APIRET DiscInfo(DiscInfoData* out) {
        SigParm p{{'C', 'D', '0', '1'}};
        return Ioctl(h, kCatAudio, kAudioDiscInfo, &p, sizeof p, out, sizeof *out);
    }
};

inline APIRET UnitRequest(ULONG fn, uint8_t command, char letter, void* data = nullptr, ULONG dataLen = 0) {
    // The unit counts from A: as 0, so 'E' gives 4. The letter must be a capital.
    UnitParm p{command, static_cast<uint8_t>(letter - 'A')};
    return Ioctl(HFILE_BY_UNIT, kCatDisk, fn, &p, sizeof p, data, dataLen);
}

inline std::vector<uint8_t> PatternBytes(uint32_t track, uint32_t absFrame, uint32_t count) {
    std::vector<uint8_t> v(size_t(count) * kRawSectorBytes);
    // absFrame counts absolute frames, while ReadHsg counts from frame 150. Data read from HSG
    // sector 10 is thus compared with the pattern from frame 160.
    for (uint32_t i = 0; i < count; ++i)
        discwriter::PatternFrame(track, absFrame + i, v.data() + size_t(i) * kRawSectorBytes);
    return v;
}

}  // namespace cdtest
