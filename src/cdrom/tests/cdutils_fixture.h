// Helpers of the CD-ROM module's tests: a private directory per test under
// the build tree, disc images made with the image writer, and drives
// configured for one test and dropped after it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cdrom/cdrom_control.h"
#include "cdrom/cdutils.h"
#include "kernel/clock.h"
#include "kernel/device.h"
#include "os2/errors.h"
#include "support/discs.h"
#include "support/testdir.h"

namespace cdutest {

namespace fs = std::filesystem;
using discwriter::SourceKind;
using os2test::Data;
using os2test::Disc;
using os2test::DiscSpec;
using os2test::InNextSession;
using os2test::Pattern;
using os2test::TrackSpec;

inline fs::path TestDir() {
    return rwtest::FreshTestDir("cdutils");
}

// One device request as a fake drive sees it; the handler may write the
// data packet.
struct FakeRequest {
    ULONG category;
    ULONG function;
    std::vector<BYTE> parm;
    BYTE* data;
    ULONG dataMax;
};

// Takes the place of a drive letter's device for the requests that the
// driver stand-in cannot be made to answer (a table that cannot be a
// disc's, a refused status or seek), and logs every request. The device
// manager and the unit requests still come from the driver stand-in.
class FakeDrive {
  public:
    using Handler = std::function<APIRET(FakeRequest&)>;

    FakeDrive(char letter, Handler handler) : state_(std::make_shared<State>()) {
        state_->handler = std::move(handler);
        auto state = state_;
        os2::kernel::RegisterDevice(
            std::string(1, letter) + ":",
            [state](std::string_view, ULONG, std::unique_ptr<os2::kernel::Device>* out) {
                *out = std::make_unique<Handle>(state);
                return APIRET(0);
            });
    }

    // The requests of a category and function, in order.
    std::vector<std::vector<BYTE>> Requests(ULONG category, ULONG function) const {
        std::lock_guard lk(state_->mu);
        std::vector<std::vector<BYTE>> out;
        for (const auto& r : state_->log)
            if (r.category == category && r.function == function) out.push_back(r.parm);
        return out;
    }

  private:
    struct State {
        std::mutex mu;
        Handler handler;
        std::vector<FakeRequest> log;
    };
    class Handle : public os2::kernel::Device {
      public:
        explicit Handle(std::shared_ptr<State> s) : s_(std::move(s)) {}
        APIRET IoCtl(ULONG category, ULONG function, void* parm, ULONG parmMax, ULONG*, void* data,
                     ULONG dataMax, ULONG*) override {
            FakeRequest r{category, function, {}, static_cast<BYTE*>(data), data ? dataMax : 0};
            if (parm) r.parm.assign(static_cast<BYTE*>(parm), static_cast<BYTE*>(parm) + parmMax);
            std::lock_guard lk(s_->mu);
            APIRET rc = s_->handler(r);
            r.data = nullptr;
            s_->log.push_back(std::move(r));
            return rc;
        }

      private:
        std::shared_ptr<State> s_;
    };
    std::shared_ptr<State> state_;
};

// A table of contents as a drive answers it: per track frame, second,
// minute, reserved and control byte.
struct FakeToc {
    BYTE lowest = 1;
    BYTE highest = 0;
    std::array<BYTE, 4> leadOut{};
    std::vector<std::array<BYTE, 5>> tracks;

    static std::array<BYTE, 4> Addr(ULONG frame) {
        return {BYTE(frame % 75), BYTE(frame / 75 % 60), BYTE(frame / 4500), 0};
    }
    // Tracks at the given absolute frames (audio unless in dataTracks).
    static FakeToc Of(std::vector<ULONG> starts, ULONG leadOutFrame, std::vector<ULONG> dataTracks = {}) {
        FakeToc t;
        t.highest = BYTE(starts.size());
        t.leadOut = Addr(leadOutFrame);
        for (size_t i = 0; i < starts.size(); ++i) {
            auto a = Addr(starts[i]);
            BYTE control = 0;
            for (ULONG d : dataTracks) control = d == i + 1 ? 0x40 : control;
            t.tracks.push_back({a[0], a[1], a[2], a[3], control});
        }
        return t;
    }
};

// Answers the table-of-contents requests from toc, the status request
// with a drive that delivers CD-DA, and every other request with 0.
inline FakeDrive::Handler TocHandler(FakeToc toc) {
    return [toc](FakeRequest& r) -> APIRET {
        if (r.category == 0x81 && r.function == 0x61 && r.dataMax >= 6) {
            BYTE d[6] = {toc.lowest,     toc.highest,    toc.leadOut[0],
                         toc.leadOut[1], toc.leadOut[2], toc.leadOut[3]};
            std::memcpy(r.data, d, sizeof d);
        } else if (r.category == 0x81 && r.function == 0x62 && r.dataMax >= 5 && r.parm.size() >= 5) {
            ULONG t = r.parm[4];
            if (t < 1 || t > toc.tracks.size()) return 19;
            std::memcpy(r.data, toc.tracks[t - 1].data(), 5);
        } else if (r.category == 0x80 && r.function == 0x60 && r.dataMax >= 4) {
            ULONG status = CDU_ST_CDDA | CDU_ST_DOOR_UNLOCKED;
            std::memcpy(r.data, &status, sizeof status);
        }
        return 0;
    };
}

// Every test starts with no drive and leaves none, with the module
// terminated and the device manager's faults undone.
class CduTest : public ::testing::Test {
  protected:
    void TearDown() override {
        _CduTerminate();
        os2::cdrom::ResetForTests();
        if (os2::kernel::ClockIsVirtual()) os2::kernel::ClockUseReal();
        // The images of a failed test stay for a look.
        if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
    }

    std::string MakeDisc(const DiscSpec& spec, const std::string& name = "disc.cue") {
        if (dir_.empty()) dir_ = TestDir();
        return os2test::WriteDisc(dir_, spec, name);
    }

    // Configures the drives and initialises the module over them.
    void Drives(const std::string& spec) {
        ASSERT_EQ(os2::cdrom::ConfigureDrives(spec), "");
        ASSERT_EQ(_CduInit(), 0);
    }

    // One drive E: with the disc, its table of contents loaded.
    void LoadDisc(const DiscSpec& spec, const std::string& options = "") {
        Drives("image:" + MakeDisc(spec) + options);
        ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
    }

    fs::path dir_;
};

}  // namespace cdutest
