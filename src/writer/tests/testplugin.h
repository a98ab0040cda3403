// The test encoder plug-in: a library with the plug-in's entry points whose
// answers a test sets and whose calls it can inspect. Its "encoding" copies
// the PCM through, so an MP3 file it makes holds exactly the samples the
// engine fed it, then "FLUSH" from beDeinitStream, then the tag.
//
// Built as TESTPLUG.DLL (every entry point) and as NOENC.DLL (no
// beEncodeChunk), NOPORT.DLL (no bePortInformation) and NOVER.DLL (no
// beVersion). A test loads the library itself to reach the control block;
// loads are counted, so the engine's load finds the same block.
#pragma once

#include <cstdint>

#include "writer/encoder_plugin.h"

inline constexpr char TEST_PLUGIN_FLUSH[] = "FLUSH";

struct TestPluginControl {
    // Set by the test.
    char portName[BE_PORT_NAME_SIZE];
    uint32_t vbrSupported;
    bool unterminatedTexts;  // fill the port and version texts to the end of their fields
    BE_ERR initResult;
    uint32_t chunkSamples;   // what beInitStream answers (0 is passed on)
    uint32_t bufferSize;     // what beInitStream answers; 0: two bytes per sample
    uint32_t extraOutput;    // beEncodeChunk claims this many bytes more than it wrote
    uint32_t encodeFailsAt;  // this call of beEncodeChunk (from 1) answers encodeResult; 0: none
    BE_ERR encodeResult;
    BE_ERR deinitResult;

    // Seen by the plug-in.
    uint8_t lastConfig[BE_CONFIG_SIZE];
    uint32_t inits, encodes, deinits, closes, vbrHeaders;
    uint32_t lastSamples;            // of the last beEncodeChunk
    int niceMin, niceMax;            // of the thread during beEncodeChunk
    char vbrHeaderPath[260];         // given to beWriteVBRHeader
    int64_t fileSizeAtVbrHeader;     // -1: the file could not be read
    int64_t openHandlesAtVbrHeader;  // the file's open descriptors in the process
};

// Resets the block to its defaults (port "Test", VBR supported, chunks of
// 1,000 samples).
extern "C" void TestPluginReset();
extern "C" TestPluginControl* TestPluginControlBlock();
