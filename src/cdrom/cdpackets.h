// Parameter and data packets of the requests the CD-ROM module sends to
// the CD-ROM driver, the device manager, TESTCFG$ and the ASPI router,
// byte for byte (little-endian; SCSI command blocks big-endian).
#pragma once

#include <cstddef>

#include "os2/types.h"

// Categories and functions.
enum : ULONG {
    CDU_CAT_DISK = 0x08,
    CDU_CAT_CDROM = 0x80,
    CDU_CAT_AUDIO = 0x81,
    CDU_CAT_MANAGER = 0x82,
    CDU_CAT_ASPI = 0x92,

    CDU_DSK_LOCKVOLUME = 0x00,
    CDU_DSK_REMOVABLE = 0x20,
    CDU_DSK_EJECTLOAD = 0x40,
    CDU_DSK_DEVICEPARAMS = 0x63,

    CDU_CD_SEEK = 0x50,
    CDU_CD_DOORLOCK = 0x46,
    CDU_CD_DEVICESTATUS = 0x60,
    CDU_CD_INQUIRY = 0x63,
    CDU_CD_HEADLOCATION = 0x70,
    CDU_CD_READLONG = 0x72,
    CDU_CD_VOLUMESIZE = 0x78,

    CDU_AU_PLAY = 0x50,
    CDU_AU_STOP = 0x51,
    CDU_AU_DISCINFO = 0x61,
    CDU_AU_TRACKINFO = 0x62,
    CDU_AU_SESSIONINFO = 0x66,  // the stand-in driver's own: where the last session begins

    CDU_MGR_DRIVECOUNT = 0x60,
    CDU_MGR_DISCPROBLEM = 0x6F,  // the stand-in driver's own: why a drive's disc cannot be read

    CDU_ASPI_SENDSRB = 0x02,
    CDU_ASPI_REGISTERSEM = 0x03,
    CDU_ASPI_LOCKBUFFER = 0x04,
};

// Driver answers the module branches on.
enum : APIRET {
    CDU_RC_SECTOR_NOT_FOUND = 8,
    CDU_RC_BUSY = 13,
    CDU_RC_BAD_PARAMETER = 19,  // also a sector whose absolute frame passes 32 bits
};

enum : BYTE { CDU_ADDR_HSG = 0, CDU_ADDR_REDBOOK = 1 };
enum : BYTE { CDU_EJECT = 2, CDU_LOAD = 3 };

#pragma pack(push, 1)

struct CduSigParm {  // 80h/60h, 80h/78h, 81h/51h, 81h/61h, 81h/66h
    char sig[4];
};
static_assert(sizeof(CduSigParm) == 4);

struct CduReadLongParm {  // 80h/72h
    char sig[4];
    BYTE addrMode;
    USHORT sectors;
    ULONG start;
    BYTE reserved;
    BYTE interleaveSize;
    BYTE interleaveSkip;
};
static_assert(sizeof(CduReadLongParm) == 14);
static_assert(offsetof(CduReadLongParm, addrMode) == 4 && offsetof(CduReadLongParm, sectors) == 5 &&
              offsetof(CduReadLongParm, start) == 7 && offsetof(CduReadLongParm, reserved) == 11);

struct CduSeekParm {  // 80h/50h
    char sig[4];
    BYTE addrMode;
    ULONG sector;
};
static_assert(sizeof(CduSeekParm) == 9 && offsetof(CduSeekParm, sector) == 5);

struct CduDoorLockParm {  // 80h/46h
    char sig[4];
    BYTE lock;  // 1 lock, 0 unlock
};
static_assert(sizeof(CduDoorLockParm) == 5);

struct CduHeadLocationParm {  // 80h/70h
    char sig[4];
    BYTE addrMode;
    BYTE zero[2];
};
static_assert(sizeof(CduHeadLocationParm) == 7);

struct CduPlayParm {  // 81h/50h
    char sig[4];
    BYTE addrMode;
    BYTE start[4];  // frame, second, minute, 0
    BYTE end[4];
};
static_assert(sizeof(CduPlayParm) == 13 && offsetof(CduPlayParm, start) == 5 &&
              offsetof(CduPlayParm, end) == 9);

struct CduTrackInfoParm {  // 81h/62h
    char sig[4];
    BYTE track;  // 1-based
};
static_assert(sizeof(CduTrackInfoParm) == 5);

struct CduDiscInfoData {  // 81h/61h
    BYTE lowestTrack;
    BYTE highestTrack;
    BYTE leadOut[4];  // frame, second, minute, reserved
};
static_assert(sizeof(CduDiscInfoData) == 6 && offsetof(CduDiscInfoData, leadOut) == 2);

struct CduTrackInfoData {  // 81h/62h
    BYTE start[4];
    BYTE control;
};
static_assert(sizeof(CduTrackInfoData) == 5);

struct CduSessionInfoData {  // 81h/66h
    BYTE multisession;       // 1: the disc has more than one session
    BYTE lastSession[4];     // start of the last session's first track: frame, second, minute, reserved
};
static_assert(sizeof(CduSessionInfoData) == 5 && offsetof(CduSessionInfoData, lastSession) == 1);

struct CduUnitParm {  // 08h/63h, 08h/20h, 08h/40h on handle -1
    BYTE command;
    BYTE unit;  // 0 = A:
};
static_assert(sizeof(CduUnitParm) == 2);

struct CduDeviceParamsData {  // 08h/63h: BIOS parameter block, cylinders, type, attributes
    BYTE bpbHead[13];
    USHORT sectorsPerTrack;
    USHORT heads;
    BYTE bpbTail[14];
    USHORT cylinders;
    BYTE deviceType;
    USHORT deviceAttributes;
};
static_assert(sizeof(CduDeviceParamsData) == 36);
static_assert(offsetof(CduDeviceParamsData, sectorsPerTrack) == 13 &&
              offsetof(CduDeviceParamsData, heads) == 15 && offsetof(CduDeviceParamsData, deviceType) == 33 &&
              offsetof(CduDeviceParamsData, deviceAttributes) == 34);

struct CduManagerCountData {  // 82h/60h on "CD-ROM2$"
    USHORT driveCount;
    USHORT firstDrive;  // 0 = A:
};
static_assert(sizeof(CduManagerCountData) == 4);

struct CduDiscProblemParm {  // 82h/6Fh on "CD-ROM2$"; the data packet takes the text
    char sig[4];
    BYTE unit;  // 0 = A:
};
static_assert(sizeof(CduDiscProblemParm) == 5);

struct CduTestcfgParm {  // 80h/63h on "TESTCFG$"
    ULONG zero;
    USHORT deviceType;  // 5: SCSI CD-ROM
};
static_assert(sizeof(CduTestcfgParm) == 6);

struct CduInquiryRecord {  // standard SCSI INQUIRY data, first 36 bytes
    BYTE head[8];
    char vendor[8];
    char product[16];
    char revision[4];
};
static_assert(sizeof(CduInquiryRecord) == 36 && offsetof(CduInquiryRecord, vendor) == 8 &&
              offsetof(CduInquiryRecord, product) == 16 && offsetof(CduInquiryRecord, revision) == 32);

constexpr ULONG CDU_TESTCFG_DATA = 200;
constexpr ULONG CDU_TESTCFG_FIRST = 2;  // offset of the first inquiry record
constexpr ULONG CDU_TESTCFG_RECORDS = (CDU_TESTCFG_DATA - CDU_TESTCFG_FIRST) / sizeof(CduInquiryRecord);
static_assert(CDU_TESTCFG_RECORDS == 5);

struct CduAspiSrb {  // 92h/02h: both parameter and data packet
    BYTE command;    // 0 host adapter inquiry, 2 execute SCSI command
    BYTE status;     // written by the router
    BYTE hostAdapter;
    BYTE flags;
    ULONG reserved;
    BYTE target;
    BYTE lun;
    ULONG dataLength;
    BYTE senseLength;
    BYTE dataPointerAndLink[8];
    BYTE cdbLength;
    BYTE routerArea[40];
    BYTE cdb[128];
};
static_assert(sizeof(CduAspiSrb) == 192);
static_assert(offsetof(CduAspiSrb, target) == 8 && offsetof(CduAspiSrb, lun) == 9 &&
              offsetof(CduAspiSrb, dataLength) == 10 && offsetof(CduAspiSrb, senseLength) == 14 &&
              offsetof(CduAspiSrb, dataPointerAndLink) == 15 && offsetof(CduAspiSrb, cdbLength) == 23 &&
              offsetof(CduAspiSrb, cdb) == 64);

#pragma pack(pop)

enum : BYTE {
    CDU_SRB_HA_INQUIRY = 0,
    CDU_SRB_EXEC_SCSI = 2,
    CDU_SRB_DONE = 1,
    CDU_SRB_DONE_ERROR = 4,
    CDU_SRB_FLAGS_DATA_IN = 0x09,  // post, data in
    CDU_SRB_FLAGS_NO_DATA = 0x19,  // post, no data transfer
    CDU_SENSE_LENGTH = 18,
    CDU_SCSI_TEST_UNIT_READY = 0x00,
    CDU_SCSI_INQUIRY = 0x12,
    CDU_SCSI_READ_CDDA = 0xD8,
};

// Every CD-ROM request of categories 80h to 82h begins with this.
inline constexpr char CDU_SIGNATURE[4] = {'C', 'D', '0', '1'};
