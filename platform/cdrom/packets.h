// Parameter and data packets of the CD-ROM driver, the device manager,
// TESTCFG$ and the ASPI router, byte for byte. Multi-byte values are
// little-endian unless a field says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os2::cdrom {

// Categories and functions the driver answers.
enum : uint32_t {
    kCatDisk = 0x08,
    kCatCdrom = 0x80,
    kCatAudio = 0x81,
    kCatManager = 0x82,
    kCatAspi = 0x92,
};
enum : uint32_t {
    kDiskLockVolume = 0x00,
    kDiskRemovable = 0x20,
    kDiskEjectLoad = 0x40,
    kDiskDeviceParams = 0x63,

    kCdSeek = 0x50,
    kCdDoorLock = 0x46,
    kCdDeviceStatus = 0x60,
    kCdInquiry = 0x63,  // on TESTCFG$
    kCdHeadLocation = 0x70,
    kCdReadLong = 0x72,
    kCdVolumeSize = 0x78,

    kAudioPlay = 0x50,
    kAudioStop = 0x51,
    kAudioDiscInfo = 0x61,
    kAudioTrackInfo = 0x62,
    // This driver's own request (no OS/2 driver has it): where the disc's
    // last session begins, so that the gap between the sessions of an
    // enhanced CD can be told from audio.
    kAudioSessionInfo = 0x66,

    kManagerDriveCount = 0x60,
    // This driver's own request (no OS/2 driver has it), on CD-ROM2$: why
    // the disc in a drive cannot be read, in words, so that a program can
    // say more than that there is no disc. It goes to the device manager
    // because a drive without a readable disc does not open.
    kManagerDiscProblem = 0x6F,

    kAspiSendSrb = 0x02,
    kAspiRegisterSem = 0x03,
    kAspiLockBuffer = 0x04,
};

// The driver's answers as the program branches on them. They come back as
// DosDevIOCtl's return value unchanged.
enum : uint32_t {
    kRcOk = 0,
    kRcNotReady = 2,        // READ LONG without a readable disc
    kRcAccessDenied = 5,    // the host refuses us the device
    kRcUnknownCommand = 3,  // function not known, or audio read on a drive without CD-DA
    kRcSectorNotFound = 8,
    kRcGeneralFailure = 12,  // a load with the tray already closed: nothing to move
    kRcBusy = 13,            // a busy drive (stop, play)
    kRcUncertainMedia = 16,  // the first request of the medium after the disc was changed
    kRcBadParameter = 19,    // packet too short, no "CD01", bad addressing mode or count
    kRcInUse = 20,
    kRcInvalidDrive = 15,   // unit requests for a unit that is no CD-ROM drive
    kRcDriveNotReady = 21,  // open, seek and the other requests without a disc
    kRcDriveLocked = 108,   // eject while the door is locked
};

enum : uint8_t { kAddrHsg = 0, kAddrRedBook = 1 };

constexpr uint32_t kRawSectorBytes = 2352;
constexpr uint32_t kLeadInFrames = 150;
constexpr uint32_t kFramesPerSecond = 75;

// Device status word bits (80h/60h).
enum : uint32_t {
    kStDoorOpen = 1u << 0,
    kStDoorUnlocked = 1u << 1,
    kStRawCooked = 1u << 2,
    kStPlaysAudio = 1u << 4,
    kStRedBook = 1u << 9,
    kStNoDisc = 1u << 11,
    kStPlaying = 1u << 12,
    kStCdda = 1u << 30,
};

inline constexpr char kSignature[4] = {'C', 'D', '0', '1'};

#pragma pack(push, 1)

struct RedBookAddr {
    uint8_t frame;
    uint8_t second;
    uint8_t minute;
    uint8_t reserved;
};
static_assert(sizeof(RedBookAddr) == 4);

struct SigParm {  // 80h/60h, 80h/78h, 81h/51h, 81h/61h, 81h/66h
    char sig[4];
};
static_assert(sizeof(SigParm) == 4);

struct ReadLongParm {  // 80h/72h
    char sig[4];
    uint8_t addrMode;
    uint16_t sectors;
    uint32_t start;  // HSG sector, or a RedBookAddr in Red Book mode
    uint8_t reserved;
    uint8_t interleaveSize;
    uint8_t interleaveSkip;
};
static_assert(sizeof(ReadLongParm) == 14);
static_assert(offsetof(ReadLongParm, sectors) == 5 && offsetof(ReadLongParm, start) == 7);

struct SeekParm {  // 80h/50h
    char sig[4];
    uint8_t addrMode;
    uint32_t start;
};
static_assert(sizeof(SeekParm) == 9);

struct DoorLockParm {  // 80h/46h
    char sig[4];
    uint8_t lock;  // 1 lock, 0 unlock
};
static_assert(sizeof(DoorLockParm) == 5);

struct HeadLocationParm {  // 80h/70h; the program sends two more zero bytes
    char sig[4];
    uint8_t addrMode;
};
static_assert(sizeof(HeadLocationParm) == 5);

struct PlayParm {  // 81h/50h
    char sig[4];
    uint8_t addrMode;
    uint32_t start;
    uint32_t end;
};
static_assert(sizeof(PlayParm) == 13);
static_assert(offsetof(PlayParm, start) == 5 && offsetof(PlayParm, end) == 9);

struct TrackInfoParm {  // 81h/62h
    char sig[4];
    uint8_t track;  // 1-based
};
static_assert(sizeof(TrackInfoParm) == 5);

struct DiscInfoData {  // 81h/61h
    uint8_t lowestTrack;
    uint8_t highestTrack;
    RedBookAddr leadOut;
};
static_assert(sizeof(DiscInfoData) == 6);

struct TrackInfoData {  // 81h/62h
    RedBookAddr start;
    uint8_t control;  // 0x40: data track
};
static_assert(sizeof(TrackInfoData) == 5);

struct SessionInfoData {      // 81h/66h
    uint8_t multisession;     // 1: the disc has more than one session
    RedBookAddr lastSession;  // the start of the last session's first track (when multisession)
};
static_assert(sizeof(SessionInfoData) == 5 && offsetof(SessionInfoData, lastSession) == 1);

struct UnitParm {  // 08h/63h, 08h/20h, 08h/40h by unit
    uint8_t command;
    uint8_t unit;  // 0 = A:
};
static_assert(sizeof(UnitParm) == 2);

struct DeviceParamsData {  // 08h/63h: BIOS parameter block, cylinders, type, attributes
    uint16_t bytesPerSector;
    uint8_t sectorsPerCluster;
    uint16_t reservedSectors;
    uint8_t fatCount;
    uint16_t rootEntries;
    uint16_t sectors;
    uint8_t media;
    uint16_t sectorsPerFat;
    uint16_t sectorsPerTrack;
    uint16_t heads;
    uint32_t hiddenSectors;
    uint32_t largeSectors;
    uint8_t reserved[6];
    uint16_t cylinders;
    uint8_t deviceType;
    uint16_t deviceAttributes;
};
static_assert(sizeof(DeviceParamsData) == 36);
static_assert(offsetof(DeviceParamsData, sectorsPerTrack) == 13 && offsetof(DeviceParamsData, heads) == 15);
static_assert(offsetof(DeviceParamsData, deviceType) == 33 &&
              offsetof(DeviceParamsData, deviceAttributes) == 34);

struct ManagerCountData {  // 82h/60h on CD-ROM2$
    uint16_t driveCount;
    uint16_t firstDrive;  // 0 = A:
};
static_assert(sizeof(ManagerCountData) == 4);

struct DiscProblemParm {  // 82h/6Fh on CD-ROM2$; the data packet takes the text
    char sig[4];
    uint8_t unit;  // 0 = A:
};
static_assert(sizeof(DiscProblemParm) == 5);

struct TestcfgParm {  // 80h/63h on TESTCFG$
    uint32_t zero;
    uint16_t deviceType;  // 5: SCSI CD-ROM
};
static_assert(sizeof(TestcfgParm) == 6);

// Standard SCSI INQUIRY data, the first 36 bytes.
struct InquiryRecord {
    uint8_t peripheral;  // 5: CD-ROM
    uint8_t removable;   // 0x80
    uint8_t version;
    uint8_t responseFormat;
    uint8_t additionalLength;
    uint8_t flags[3];
    char vendor[8];
    char product[16];
    char revision[4];
};
static_assert(sizeof(InquiryRecord) == 36);
static_assert(offsetof(InquiryRecord, vendor) == 8 && offsetof(InquiryRecord, product) == 16 &&
              offsetof(InquiryRecord, revision) == 32);

constexpr uint32_t kTestcfgDataBytes = 200;
constexpr uint32_t kTestcfgRecords = (kTestcfgDataBytes - 2) / sizeof(InquiryRecord);  // 5

// ASPI request block (192 bytes, both parameter and data packet of 92h/02h).
struct AspiSrb {
    uint8_t command;  // 0 host adapter inquiry, 2 execute SCSI command
    uint8_t status;   // written by the router
    uint8_t hostAdapter;
    uint8_t flags;
    uint32_t reserved;
    uint8_t target;
    uint8_t lun;
    uint32_t dataLength;
    uint8_t senseLength;
    uint32_t dataPointer;
    uint32_t linkPointer;
    uint8_t cdbLength;
    uint8_t hostStatus;    // written by the router
    uint8_t targetStatus;  // written by the router
    uint8_t reserved2[38];
    uint8_t cdb[128];  // command block, then the sense data
};
static_assert(sizeof(AspiSrb) == 192);
static_assert(offsetof(AspiSrb, target) == 8 && offsetof(AspiSrb, dataLength) == 10);
static_assert(offsetof(AspiSrb, senseLength) == 14 && offsetof(AspiSrb, cdbLength) == 23);
static_assert(offsetof(AspiSrb, cdb) == 64);

// Host adapter inquiry answer, over the bytes after the header.
struct AspiHaInquiry {
    uint8_t command;
    uint8_t status;
    uint8_t hostAdapter;
    uint8_t flags;
    uint32_t reserved;
    uint8_t adapterCount;
    uint8_t adapterScsiId;
    char managerId[16];
    char adapterId[16];
    uint8_t unique[16];
};
static_assert(sizeof(AspiHaInquiry) == 58);

#pragma pack(pop)

enum : uint8_t {
    kSrbHaInquiry = 0,
    kSrbExecScsi = 2,
    kSrbPending = 0,
    kSrbDone = 1,
    kSrbInvalidAdapter = 0x81,
    kSrbDoneError = 4,
    kSrbFlagPost = 0x01,
    kSrbFlagDataIn = 0x08,
    kSrbFlagNoData = 0x18,
};

constexpr uint32_t kAspiBufferBytes = 65535;

constexpr uint32_t AbsFrame(const RedBookAddr& a) {
    return a.frame + kFramesPerSecond * a.second + 60 * kFramesPerSecond * a.minute;
}
constexpr RedBookAddr ToRedBook(uint32_t absFrame) {
    return RedBookAddr{static_cast<uint8_t>(absFrame % 75), static_cast<uint8_t>(absFrame / 75 % 60),
                       static_cast<uint8_t>(absFrame / 4500), 0};
}

}  // namespace os2::cdrom
