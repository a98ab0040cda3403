// Loading, probing and configuring the MP3 encoder plug-in named by
// "MP3"/"Plugin".
//
// The loader runs on the writer thread, once per MP3 file, and leaves the
// library in `PluginModule` for the grabbing engine, which frees it at the
// end of the grab. The probes run on the PM thread with module handles of
// their own; loads are counted, so a probe never unloads a running grab's
// library. Only a library named by an absolute path ("C:\dir\x.DLL") is
// loaded: a bare name would be searched for, and whatever was found would
// run its start-up code.
#pragma once

#include "cdrom/cdutils.h"
#include "os2/types.h"
#include "writer/encoder_plugin.h"

// The owner that shows no information box.
inline constexpr HWND MP3_NO_OWNER = 0xFFFFFFFF;
// The information text never exceeds this (its NUL included).
inline constexpr ULONG MP3_INFO_TEXT_SIZE = 1200;

// The entry points of the loaded library that the engine calls.
struct Mp3PluginEntries {
    BEINITSTREAM beInitStream;
    BEENCODECHUNK beEncodeChunk;
    BEDEINITSTREAM beDeinitStream;
    BECLOSESTREAM beCloseStream;
    BEWRITEVBRHEADER beWriteVBRHeader;
};

// The library of the running grab (0 when none) and its entry points.
extern HMODULE PluginModule;
extern Mp3PluginEntries PluginEntries;

// Loads the plug-in into `PluginModule` and fills config for beInitStream
// from the "MP3" settings (the LAME form when the port name is exactly
// "LAME"). bitrate is in kbps, 0 for VBR. Returns 0, ERR_CDU_PLUGIN_LOAD
// (no plug-in named, not an absolute path, or it does not load),
// ERR_CDU_PLUGIN_ENTRY (an entry point is missing) or -1 (no
// bePortInformation); each failure sets its status text. After
// ERR_CDU_PLUGIN_ENTRY and -1 the library stays in `PluginModule`.
CduResult Mp3PluginLoad(ULONG bitrate, EncoderConfig* config);

// 1 when the library loads and exports beVersion and bePortInformation.
// Unless quiet, formats the information text, and shows it in a box when
// owner is not MP3_NO_OWNER.
ULONG Mp3PluginValidate(HWND owner, const char* path, BOOL quiet);
// 1 when the library loads, exports bePortInformation and reports VBR.
ULONG Mp3PluginQueryVbr(HWND owner, const char* path);
// 1 when "MP3"/"Plugin" is not empty and validates.
ULONG Mp3PluginAvailable();
// 1 when "MP3"/"Plugin" validates and supports VBR.
ULONG Mp3PluginSupportsVbr();

// The information box text of a library's version and port records, each
// text read only within its field (a library need not terminate them);
// text holds MP3_INFO_TEXT_SIZE bytes.
void Mp3PluginFormatInfo(const PluginVersionInfo* version, const PluginPortInfo* port, char* text);
