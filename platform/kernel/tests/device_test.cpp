/*
 * Registers fake drivers and checks that the Dos calls on names, drives and handles end up in
 * them. An opener records how it was called and hands out a FakeDevice, which notes its requests
 * in a Seen that the test owns and inspects afterwards. Other tests cover handles without a
 * driver, the handler behind HFILE_BY_UNIT and the file system name reported for a drive.
 * Registrations and the unit handler outlast a single call and point at locals of a test, so a
 * test has to take them back before it ends.
 */
#include "kernel/device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "kernel_test_util.h"
#include "os2/dosdev.h"
#include "os2/dosfile.h"

namespace {

using namespace os2::kernel;

// Records what reached it and answers with a fixed packet.
struct Seen {
    std::string openedAs;
    ULONG openMode = 0;
    ULONG category = 0, function = 0;
    // Number of FakeDevice objects now alive: the constructor adds one and the destructor takes
    // one away, so a leaked device shows as a count above 0.
    int live = 0;
};

// Overrides IoCtl and Read but no write call, which the DosWrite check below relies on. The Seen
// is borrowed and must outlive the device.
class FakeDevice : public Device {
  public:
    explicit FakeDevice(Seen* s) : seen_(s) { ++seen_->live; }
    ~FakeDevice() override { --seen_->live; }
    APIRET IoCtl(ULONG category, ULONG function, void* parm, ULONG, ULONG* parmLen, void* data, ULONG dataMax,
                 ULONG* dataLen) override {
        // Noted before the length check, so a request that is refused can still be seen by the
        // test.
        seen_->category = category;
        seen_->function = function;
        if (parmLen) *parmLen = parm ? 4 : 0;
        // Returning here also keeps the copy below away from a null or one-byte buffer.
        if (dataMax < 2) return 0xFF03;  // the driver's own "bad length"
        std::memcpy(data, "OK", 2);
        if (dataLen) *dataLen = 2;
        return NO_ERROR;
    }
    APIRET Read(void* buf, ULONG len, ULONG* actual) override {
        std::memset(buf, 'r', len);
        *actual = len;
        return NO_ERROR;
    }

  private:
    Seen* seen_;
};

// The returned opener holds the bare pointer, so seen must live until the name is unregistered and
// the devices are closed.
DeviceOpener OpenerFor(Seen* seen) {
    return [seen](std::string_view name, ULONG mode, std::unique_ptr<Device>* out) {
        // The view is copied, as the characters it points at may be gone after the call.
        seen->openedAs = std::string(name);
        seen->openMode = mode;
        *out = std::make_unique<FakeDevice>(seen);
        return NO_ERROR;
    };
}

TEST(Devices, OpensOfDeviceNamesAndDrivesReachTheirDriver) {
    Seen dev, drive;
    RegisterDevice("FAKE$", OpenerFor(&dev));
    RegisterDevice("R:", OpenerFor(&drive));
    HFILE h = 0, d = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen("fake$", &h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr),
              NO_ERROR);
    // Lookup ignores case, but the driver gets a device name as the caller typed it. A drive
    // differs: "r:" arrives as "R:".
    EXPECT_EQ(dev.openedAs, "fake$");
    ASSERT_EQ(DosOpen("r:", &d, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS, 0xE040, nullptr),
              NO_ERROR);
    EXPECT_EQ(drive.openedAs, "R:");
    EXPECT_EQ(drive.openMode, 0xE040u);

    char data[8] = {};
    // Both lengths go in as the room available and come back as the bytes used: dataLen falls from
    // 8 to 2.
    ULONG parmLen = 4, dataLen = sizeof data;
    BYTE parm[4] = {'C', 'D', '0', '1'};
    ASSERT_EQ(DosDevIOCtl(d, 0x80, 0x60, parm, 4, &parmLen, data, sizeof data, &dataLen), NO_ERROR);
    EXPECT_EQ(drive.category, 0x80u);
    EXPECT_EQ(drive.function, 0x60u);
    EXPECT_EQ(dataLen, 2u);
    EXPECT_EQ(std::string(data, 2), "OK");
    // The driver's own codes come back unchanged.
    EXPECT_EQ(DosDevIOCtl(h, 0x82, 0x61, nullptr, 0, nullptr, data, 1, nullptr), 0xFF03u);
    EXPECT_EQ(dev.category, 0x82u);

    ULONG n = 0;
    ASSERT_EQ(DosRead(d, data, 3, &n), NO_ERROR);
    EXPECT_EQ(n, 3u);
    // The fake has no write of its own, so this is the answer for an operation that a driver does
    // not offer.
    EXPECT_EQ(DosWrite(d, data, 3, &n), ERROR_INVALID_FUNCTION);

    EXPECT_EQ(DosClose(h), NO_ERROR);
    EXPECT_EQ(DosClose(d), NO_ERROR);
    EXPECT_EQ(dev.live + drive.live, 0);  // the device objects are gone
    // The handle must be refused before a driver is looked for, since its device no longer exists.
    EXPECT_EQ(DosDevIOCtl(d, 0x80, 0x60, nullptr, 0, nullptr, nullptr, 0, nullptr), ERROR_INVALID_HANDLE);
    UnregisterDevice("FAKE$");
    UnregisterDevice("R:");
    // With its registration gone the letter counts as no drive at all, and the opener must not run
    // again.
    EXPECT_EQ(DosOpen("R:", &d, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS, 0xE040, nullptr),
              ERROR_INVALID_DRIVE);
}

TEST(Devices, PlainFilesAndTheUnitHandle) {
    auto dir = kerneltest::FreshDir();
    std::ofstream(dir / "plain") << "x";
    HFILE f = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen(kerneltest::Os2Path(dir / "plain").c_str(), &f, &action, 0, FILE_NORMAL,
                      OPEN_ACTION_OPEN_IF_EXISTS, OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr),
              NO_ERROR);
    // The handle is valid but has no driver behind it, hence a different code from that of a
    // closed handle.
    EXPECT_EQ(DosDevIOCtl(f, 0x80, 0x60, nullptr, 0, nullptr, nullptr, 0, nullptr), ERROR_INVALID_FUNCTION);
    DosClose(f);
    // A DASD open of C: is not a device here.
    EXPECT_EQ(DosOpen("C:", &f, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS, 0xE040, nullptr),
              ERROR_ACCESS_DENIED);

    // This holds only while no unit handler is installed, so it comes before
    // SetUnitRequestHandler.
    EXPECT_EQ(DosDevIOCtl(HFILE_BY_UNIT, 0x08, 0x20, nullptr, 0, nullptr, nullptr, 0, nullptr),
              ERROR_INVALID_HANDLE);
    ULONG unitCategory = 0;
    // The lambda captures unitCategory by reference and echoes the function number into the data
    // byte, which is why out must become 0x20.
    SetUnitRequestHandler(
        [&](ULONG category, ULONG function, void*, ULONG, ULONG*, void* data, ULONG, ULONG*) {
            unitCategory = category;
            *static_cast<BYTE*>(data) = static_cast<BYTE>(function);
            return NO_ERROR;
        });
    BYTE out = 0;
    EXPECT_EQ(DosDevIOCtl(HFILE_BY_UNIT, 0x08, 0x20, nullptr, 0, nullptr, &out, 1, nullptr), NO_ERROR);
    EXPECT_EQ(unitCategory, 0x08u);
    EXPECT_EQ(out, 0x20);
    // Removes the handler before the local it refers to goes out of scope.
    SetUnitRequestHandler(nullptr);
}

TEST(Devices, FileSystemAttachmentOfDrives) {
    Seen seen;
    RegisterDevice("S:", OpenerFor(&seen));
    SetDriveFsName('s', "CDFS");
    // Plain bytes, aligned for the structure laid over them, so that the packed names can be
    // checked by offset.
    alignas(4) BYTE buf[792] = {};
    auto* q = reinterpret_cast<PFSQBUFFER2>(buf);
    ULONG len = sizeof buf;
    ASSERT_EQ(DosQueryFSAttach("S:", 0, FSAIL_QUERYNAME, q, &len), NO_ERROR);
    EXPECT_EQ(q->iType, FSAT_LOCALDRV);
    EXPECT_STREQ(reinterpret_cast<char*>(buf + 8), "S:");
    EXPECT_EQ(q->cbFSDName, 4u);
    // Names are packed with their NULs: "S:" starts at 8 and takes 3 bytes, so the file system
    // name starts at 8 + 2 + 1 = 11 and the total is 16.
    EXPECT_STREQ(reinterpret_cast<char*>(buf + 8 + q->cbName + 1), "CDFS");
    EXPECT_EQ(len, 8u + 3u + 5u);

    len = 15;  // one byte short
    EXPECT_EQ(DosQueryFSAttach("S:", 0, FSAIL_QUERYNAME, q, &len), ERROR_BUFFER_OVERFLOW);
    // The length is both input and output, so it is set to the full room again.
    len = sizeof buf;
    ASSERT_EQ(DosQueryFSAttach("C:", 0, FSAIL_QUERYNAME, q, &len), NO_ERROR);
    EXPECT_GT(q->cbFSDName, 0u);  // the Linux type of "/", in upper case
    EXPECT_EQ(DosQueryFSAttach("T:", 0, FSAIL_QUERYNAME, q, &len), ERROR_INVALID_DRIVE);
    SetDriveFsName('S', "");
    // The drive is still registered here, so it is not ready rather than invalid. It becomes
    // invalid once it is unregistered.
    EXPECT_EQ(DosQueryFSAttach("S:", 0, FSAIL_QUERYNAME, q, &len), ERROR_NOT_READY);
    UnregisterDevice("S:");
    EXPECT_EQ(DosQueryFSAttach("S:", 0, FSAIL_QUERYNAME, q, &len), ERROR_INVALID_DRIVE);
}

}  // namespace
