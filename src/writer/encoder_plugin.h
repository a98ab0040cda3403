// The encoder plug-in interface: the records and entry points that cross
// between the program and an MP3 encoder library. The library is not ours
// to trust or to shape; this header binds whatever library takes the
// plug-in's place, so it names only fixed-width types and byte-packed,
// little-endian records whose offsets are asserted.
//
// A plug-in library exports these plain functions by name:
//   beInitStream, beEncodeChunk, beDeinitStream, beCloseStream, beVersion,
//   beWriteVBRHeader, bePortInformation.
// A library built for this platform may call the platform's Dos* services
// (for beWriteVBRHeader, which is given an OS/2 path); they resolve against
// the program that loads it.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Configuration (beInitStream) -----------------------------------------

inline constexpr uint32_t BE_CONFIG_MP3 = 0;
inline constexpr uint32_t BE_CONFIG_LAME = 256;
inline constexpr uint32_t BE_LAME_STRUCT_VERSION = 1;
// What the LAME form's size word says; the record itself is 332 bytes.
inline constexpr uint32_t BE_LAME_STRUCT_SIZE = 331;
inline constexpr uint32_t BE_CONFIG_SIZE = 332;

// Channel modes. The plain form names joint stereo 2, the LAME form 1.
inline constexpr uint32_t BE_MODE_STEREO = 0;
inline constexpr uint32_t BE_MODE_LAME_JOINT = 1;
inline constexpr uint32_t BE_MODE_PLAIN_JOINT = 2;
inline constexpr uint32_t BE_MODE_MONO = 3;

inline constexpr uint32_t BE_MPEG1 = 1;

#pragma pack(push, 1)

struct EncoderConfigPlain {
    uint32_t kind;        // BE_CONFIG_MP3
    uint32_t sampleRate;  // 44,100
    uint8_t mode;         // BE_MODE_MONO, BE_MODE_STEREO or BE_MODE_PLAIN_JOINT
    uint32_t bitrate;     // kbps; 0 asks for a variable bitrate
    uint32_t privateBit;
    uint32_t crc;
    uint32_t copyright;
    uint32_t original;
};
static_assert(sizeof(EncoderConfigPlain) == 29);
static_assert(offsetof(EncoderConfigPlain, mode) == 8 && offsetof(EncoderConfigPlain, bitrate) == 9);
static_assert(offsetof(EncoderConfigPlain, copyright) == 21 && offsetof(EncoderConfigPlain, original) == 25);

struct EncoderConfigLame {
    uint32_t kind;          // BE_CONFIG_LAME
    uint32_t version;       // BE_LAME_STRUCT_VERSION
    uint32_t size;          // BE_LAME_STRUCT_SIZE
    uint32_t sampleRate;    // 44,100
    uint32_t resampleRate;  // 0: the encoder decides
    uint32_t mode;          // BE_MODE_MONO, BE_MODE_STEREO or BE_MODE_LAME_JOINT
    uint32_t bitrate;       // kbps: the fixed bitrate, or the smallest VBR bitrate
    uint32_t maxBitrate;    // the largest VBR bitrate
    uint32_t quality;       // 0 (best) to 9
    uint32_t mpegVersion;   // BE_MPEG1
    uint32_t psyModel;
    uint32_t emphasis;
    uint32_t privateBit;
    uint32_t crc;
    uint32_t copyright;
    uint32_t original;
    uint32_t writeVbrHeader;  // 1: write the Xing/Info header (beWriteVBRHeader)
    uint32_t vbrOn;
    uint32_t vbrQuality;  // 0 (best) to 9
};
static_assert(sizeof(EncoderConfigLame) == 76);
static_assert(offsetof(EncoderConfigLame, mode) == 20 && offsetof(EncoderConfigLame, quality) == 32);
static_assert(offsetof(EncoderConfigLame, copyright) == 56 && offsetof(EncoderConfigLame, vbrQuality) == 72);

// Every byte that neither form names is 0.
union EncoderConfig {
    EncoderConfigPlain plain;
    EncoderConfigLame lame;
    uint8_t bytes[BE_CONFIG_SIZE];
};
static_assert(sizeof(EncoderConfig) == BE_CONFIG_SIZE);

// ---- Port and version information ----------------------------------------

inline constexpr size_t BE_PORT_NAME_SIZE = 65;
inline constexpr size_t BE_PORT_TEXT_SIZE = 257;
// The name that selects the LAME configuration form (whole, case-sensitive).
inline constexpr char BE_PORT_NAME_LAME[] = "LAME";

struct PluginPortInfo {
    uint32_t reserved;
    uint32_t vbrSupported;  // non-zero: the library encodes with a variable bitrate
    char name[BE_PORT_NAME_SIZE];
    char secondText[BE_PORT_TEXT_SIZE];  // shown second under the port heading
    char firstText[BE_PORT_TEXT_SIZE];   // shown first
};
static_assert(sizeof(PluginPortInfo) == 587);
static_assert(offsetof(PluginPortInfo, name) == 8 && offsetof(PluginPortInfo, secondText) == 73);
static_assert(offsetof(PluginPortInfo, firstText) == 330);

inline constexpr size_t BE_HOMEPAGE_SIZE = 258;

// The fields the program reads. A library may write more behind them (the
// published encoder version record has more), so callers hand over a
// zeroed block of BE_VERSION_BUFFER_SIZE bytes.
struct PluginVersionInfo {
    uint8_t dllMajor;
    uint8_t dllMinor;
    uint8_t encoderMajor;
    uint8_t encoderMinor;
    uint8_t day;
    uint8_t month;
    uint32_t year;
    char homepage[BE_HOMEPAGE_SIZE];
};
static_assert(sizeof(PluginVersionInfo) == 268);
static_assert(offsetof(PluginVersionInfo, year) == 6 && offsetof(PluginVersionInfo, homepage) == 10);
inline constexpr size_t BE_VERSION_BUFFER_SIZE = 512;

#pragma pack(pop)

// ---- Entry points ----------------------------------------------------------

using BE_ERR = uint32_t;  // 0: done
using HBE_STREAM = uint32_t;

inline constexpr BE_ERR BE_ERR_SUCCESSFUL = 0;
inline constexpr BE_ERR BE_ERR_INVALID_FORMAT = 1;
inline constexpr BE_ERR BE_ERR_INVALID_FORMAT_PARAMETERS = 2;
inline constexpr BE_ERR BE_ERR_NO_MORE_HANDLES = 3;
inline constexpr BE_ERR BE_ERR_INVALID_HANDLE = 4;
inline constexpr BE_ERR BE_ERR_BUFFER_TOO_SMALL = 5;

// samples: out, 16-bit samples per chunk (interleaved stereo, so a chunk is
// 2 x samples bytes); bufferSize: out, the least output buffer in bytes.
using BEINITSTREAM = BE_ERR (*)(EncoderConfig* config, uint32_t* samples, uint32_t* bufferSize,
                                HBE_STREAM* stream);
// samples 16-bit samples (at most one chunk) in, MP3 bytes out.
using BEENCODECHUNK = BE_ERR (*)(HBE_STREAM stream, uint32_t samples, const int16_t* pcm, uint8_t* output,
                                 uint32_t* outputBytes);
// Flushes the encoder: the last MP3 bytes.
using BEDEINITSTREAM = BE_ERR (*)(HBE_STREAM stream, uint8_t* output, uint32_t* outputBytes);
using BECLOSESTREAM = BE_ERR (*)(HBE_STREAM stream);
using BEVERSION = void (*)(PluginVersionInfo* version);
// Writes the VBR header of the stream finished last into the closed file.
using BEWRITEVBRHEADER = BE_ERR (*)(const char* mp3Path);
using BEPORTINFORMATION = void (*)(PluginPortInfo* port);
