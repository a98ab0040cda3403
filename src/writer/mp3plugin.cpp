// The encoder plug-in: loader, probes and the information text.
#include "writer/mp3plugin.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/ini.h"
#include "common/pathfuncs.h"
#include "common/settings_access.h"
#include "common/status.h"
#include "os2/dosmodule.h"
#include "os2/pmwin.h"

// Loads the encoder library named in the "MP3" settings, looks up its entry points by name and
// turns the stored settings into the stream configuration handed to the encoder. Mp3PluginLoad
// leaves its results in two globals, the module handle and the table of entries, and keeps the
// library loaded after it returns. The probes further down work on a handle of their own and free
// it before returning, so they do not disturb a loaded plug-in. Both ways go through the same path
// check and entry lookup.
HMODULE PluginModule = 0;
Mp3PluginEntries PluginEntries = {};

namespace {

constexpr ULONG MP3_INFO_BOX_ID = 1000;

// "X:\...\NAME.DLL" (or "X:/..."): nothing is searched for, and what the
// profile names is a plug-in library, not any file that happens to load.
bool Mp3PathIsAbsolute(const char* path) {
    // The tests run left to right and stop at the first mismatch, so a text shorter than three
    // characters is not read past its terminator.
    char c = path[0];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter || path[1] != ':' || (path[2] != '\\' && path[2] != '/')) return false;
    size_t n = std::strlen(path);
    // More than 7 characters means at least one before the extension: "C:\A.DLL" has 8 and passes,
    // "C:\.DLL" has 7 and is refused. The length test also comes first because it keeps the
    // indexes counted from the end inside the text.
    return n > 7 && path[n - 4] == '.' && std::toupper(UCHAR(path[n - 3])) == 'D' &&
           std::toupper(UCHAR(path[n - 2])) == 'L' && std::toupper(UCHAR(path[n - 1])) == 'L';
}

// The handle is 0 from the start, so a path refused here leaves no earlier value in it. The name
// of a module that failed to load is received in a local buffer and dropped; callers only get the
// code.
APIRET Mp3OpenLibrary(const char* path, HMODULE* module) {
    *module = 0;
    if (!Mp3PathIsAbsolute(path)) return ERROR_FILE_NOT_FOUND;
    char failed[PATH_BUFFER_SIZE] = "";
    return DosLoadModule(failed, sizeof failed, path, module);
}

// Ordinal 0 makes the system look the entry up by its name. The caller's pointer is written only
// on success, so it keeps its initial value when the entry is missing.
template <class Fn>
bool Mp3FindEntry(HMODULE module, const char* name, Fn* entry) {
    PFN found = nullptr;
    if (DosQueryProcAddr(module, 0, name, &found) != NO_ERROR || found == nullptr) return false;
    // Through the generic function type, which converts to any other.
    *entry = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(found));
    return true;
}

// The bitrate a stored index names (the keys' range is the list's).
LONG Mp3ReadBitrate(HINI hini, const SettingKey& key) {
    return MP3_BITRATES[SettingNumber(hini, key)];
}

// A text of a plug-in record, read only within its field.
void Mp3CopyField(char* dest, const char* field, std::size_t size) {
    const void* end = std::memchr(field, '\0', size);
    std::size_t n = end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : size;
    std::memcpy(dest, field, n);
    dest[n] = '\0';
}

// One reading of the profile, taken before the library is loaded. The minimum and maximum are
// already kbps here, not the list indexes that the profile stores.
struct Mp3Settings {
    LONG copyright;
    LONG minKbps;
    LONG maxKbps;
    LONG useVbr;
    LONG createVbrTag;
    LONG vbrQuality;
    LONG quality;
    LONG original;
    char plugin[PATH_BUFFER_SIZE];
    LONG channels;
};

// The plug-in the settings name ("" for none); false when the profile
// cannot be opened.
bool Mp3ReadPluginPath(char* path, ULONG size) {
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) return false;
    SettingReadText(hini, SK_MP3_PLUGIN, path, size);
    IniClose(hini);
    return true;
}

// A profile that cannot be opened gives every value its default.
void Mp3ReadSettings(Mp3Settings* s) {
    HINI hini = IniOpen(INI_FILE_NAME);
    s->copyright = SettingNumber(hini, SK_MP3_PROTECTED);
    s->minKbps = Mp3ReadBitrate(hini, SK_MP3_MINIMUMBITRATE);
    s->maxKbps = Mp3ReadBitrate(hini, SK_MP3_MAXIMUMBITRATE);
    s->useVbr = SettingNumber(hini, SK_MP3_USEVBR);
    s->createVbrTag = SettingNumber(hini, SK_MP3_CREATEVBRTAG);
    s->vbrQuality = SettingNumber(hini, SK_MP3_VBRQUALITY);
    s->quality = SettingNumber(hini, SK_MP3_ENCODERQUALITY);
    s->original = SettingNumber(hini, SK_MP3_ORIGINAL);
    SettingReadText(hini, SK_MP3_PLUGIN, s->plugin);
    s->channels = SettingNumber(hini, SK_MP3_CHANNELS);
    IniClose(hini);
}

// Relies on the caller having zeroed the record, since the rates are not written on every path.
// With bitrate 192 both rates become 192 and the VBR switch and header are 0; with bitrate 0 the
// switch is 1 and, if the VBR setting is on, the rates are the stored minimum and maximum.
void Mp3FillLame(const Mp3Settings& s, ULONG bitrate, EncoderConfigLame* c) {
    c->kind = BE_CONFIG_LAME;
    c->version = BE_LAME_STRUCT_VERSION;
    c->size = BE_LAME_STRUCT_SIZE;
    c->sampleRate = 44100;
    c->resampleRate = 0;
    // Any stored value other than mono and stereo selects joint stereo.
    c->mode = s.channels == CHANNELS_MONO     ? BE_MODE_MONO
              : s.channels == CHANNELS_STEREO ? BE_MODE_STEREO
                                              : BE_MODE_LAME_JOINT;
    if (bitrate != 0) {
        c->bitrate = c->maxBitrate = bitrate;
    } else if (s.useVbr != 0) {
        c->bitrate = static_cast<uint32_t>(s.minKbps);
        c->maxBitrate = static_cast<uint32_t>(s.maxKbps);
    }
    c->quality = static_cast<uint32_t>(s.quality);
    c->mpegVersion = BE_MPEG1;
    c->copyright = static_cast<uint32_t>(s.copyright);
    c->original = static_cast<uint32_t>(s.original);
    c->writeVbrHeader = bitrate == 0 ? static_cast<uint32_t>(s.createVbrTag) : 0;
    c->vbrOn = bitrate == 0 ? 1 : 0;
    c->vbrQuality = static_cast<uint32_t>(s.vbrQuality);
}

// This record takes a single bitrate and none of the VBR settings, so the argument is passed on as
// it is, 0 included. Its joint stereo mode has a constant different from the one in the other
// layout.
void Mp3FillPlain(const Mp3Settings& s, ULONG bitrate, EncoderConfigPlain* c) {
    c->kind = BE_CONFIG_MP3;
    c->sampleRate = 44100;
    c->mode = static_cast<uint8_t>(s.channels == CHANNELS_MONO     ? BE_MODE_MONO
                                   : s.channels == CHANNELS_STEREO ? BE_MODE_STEREO
                                                                   : BE_MODE_PLAIN_JOINT);
    c->bitrate = bitrate;
    c->copyright = static_cast<uint32_t>(s.copyright);
    c->original = static_cast<uint32_t>(s.original);
}

}  // namespace

// PluginModule is overwritten at once, so a library loaded by an earlier call has to be released
// before the next one. config is written only after every entry has been found; on an error return
// it is untouched.
CduResult Mp3PluginLoad(ULONG bitrate, EncoderConfig* config) {
    PluginPortInfo port;
    std::memset(&port, 0, sizeof port);
    Mp3Settings s;
    Mp3ReadSettings(&s);

    if (s.plugin[0] == '\0') {
        StatusReportError("%s", "Can not load MP3 plugin");
        return ERR_CDU_PLUGIN_LOAD;
    }
    if (Mp3OpenLibrary(s.plugin, &PluginModule) != NO_ERROR) {
        PluginModule = 0;
        StatusReportError("%s", "ERR_CDU_MP3_CANNTLOAD_DLL");
        return ERR_CDU_PLUGIN_LOAD;
    }

    // The entries are collected in a local table and the chain stops at the first one missing,
    // whose name goes into the message. beVersion must exist too, but it is not called here and
    // not stored.
    Mp3PluginEntries e = {};
    BEVERSION version = nullptr;
    const char* missing = nullptr;
    if (!Mp3FindEntry(PluginModule, "beInitStream", &e.beInitStream))
        missing = "beInitStream";
    else if (!Mp3FindEntry(PluginModule, "beDeinitStream", &e.beDeinitStream))
        missing = "beDeinitStream";
    else if (!Mp3FindEntry(PluginModule, "beCloseStream", &e.beCloseStream))
        missing = "beCloseStream";
    else if (!Mp3FindEntry(PluginModule, "beVersion", &version))
        missing = "beVersion";
    else if (!Mp3FindEntry(PluginModule, "beEncodeChunk", &e.beEncodeChunk))
        missing = "beEncodeChunk";
    else if (!Mp3FindEntry(PluginModule, "beWriteVBRHeader", &e.beWriteVBRHeader))
        missing = "beWriteVBRHeader";
    if (missing) {
        StatusReportError("Function %s can not found", missing);
        return ERR_CDU_PLUGIN_ENTRY;
    }
    // Published in one step, so a library lacking one of these entries leaves the previous table
    // as it was.
    PluginEntries = e;

    // Without the port's description no file can be encoded; saying so
    // keeps the grab from failing without a word.
    BEPORTINFORMATION portInformation = nullptr;
    if (!Mp3FindEntry(PluginModule, "bePortInformation", &portInformation)) {
        StatusReportError("Function %s can not found", "bePortInformation");
        return -1;
    }
    portInformation(&port);

    // Clearing first gives 0 to whatever the chosen fill function does not set.
    std::memset(config, 0, sizeof *config);
    char name[BE_PORT_NAME_SIZE + 1];
    Mp3CopyField(name, port.name, sizeof port.name);
    // The name the library reports about itself decides the record layout; it must match exactly,
    // case included, and any other name gets the plain one.
    if (std::strcmp(name, BE_PORT_NAME_LAME) == 0)
        Mp3FillLame(s, bitrate, &config->lame);
    else
        Mp3FillPlain(s, bitrate, &config->plain);
    return 0;
}

// text must hold MP3_INFO_TEXT_SIZE bytes; a longer result is cut there. Minor numbers are padded
// to two digits, so encoder version 3 and 5 reads "3.05".
void Mp3PluginFormatInfo(const PluginVersionInfo* version, const PluginPortInfo* port, char* text) {
    char homepage[BE_HOMEPAGE_SIZE + 1];
    char first[BE_PORT_TEXT_SIZE + 1];
    char second[BE_PORT_TEXT_SIZE + 1];
    Mp3CopyField(homepage, version->homepage, sizeof version->homepage);
    Mp3CopyField(first, port->firstText, sizeof port->firstText);
    Mp3CopyField(second, port->secondText, sizeof port->secondText);
    std::snprintf(text, MP3_INFO_TEXT_SIZE,
                  "Encoder version: %d.%02d\nDLL version: %02d.%02d\nCompiled on: %02d/%02d/%04d\n"
                  "Homepage: %s\n\nPorted to Ripwell:\n%s\n%s\n\nThis plugin does %ssupport VBR encoding\n",
                  version->encoderMajor, version->encoderMinor, version->dllMajor, version->dllMinor,
                  version->day, version->month, static_cast<int>(version->year), homepage, first, second,
                  port->vbrSupported ? " " : " not ");
}

// Returns 1 when the library loads and has the two information entries, else 0. The encoding
// entries are not looked up here, so Mp3PluginLoad can still refuse a library that passes.
ULONG Mp3PluginValidate(HWND owner, const char* path, BOOL quiet) {
    HMODULE module = 0;
    if (Mp3OpenLibrary(path, &module) != NO_ERROR) return 0;
    BEVERSION version = nullptr;
    BEPORTINFORMATION portInformation = nullptr;
    if (!Mp3FindEntry(module, "beVersion", &version) ||
        !Mp3FindEntry(module, "bePortInformation", &portInformation)) {
        DosFreeModule(module);
        return 0;
    }
    // A library may write more of the version record than the fields read
    // here, so it gets a generous zeroed block.
    alignas(8) BYTE versionBlock[BE_VERSION_BUFFER_SIZE] = {};
    auto* versionInfo = reinterpret_cast<PluginVersionInfo*>(versionBlock);
    PluginPortInfo port;
    // Fields the library leaves alone then read as empty texts and zeros instead of stack
    // contents.
    std::memset(&port, 0, sizeof port);
    version(versionInfo);
    portInformation(&port);

    if (!quiet) {
        char text[MP3_INFO_TEXT_SIZE];
        Mp3PluginFormatInfo(versionInfo, &port, text);
        // Without an owner no box appears, even when quiet is not set.
        if (owner != MP3_NO_OWNER) {
            char caption[BE_PORT_NAME_SIZE + 1];
            Mp3CopyField(caption, port.name, sizeof port.name);
            WinMessageBox(HWND_DESKTOP, owner, text, caption, MP3_INFO_BOX_ID, MB_OK | MB_MOVEABLE);
        }
    }
    // Comes last because version and portInformation point into the library and must not be called
    // once it is freed.
    DosFreeModule(module);
    return 1;
}

// A library that cannot be loaded or lacks the entry counts as having no VBR, and any non-zero
// flag is returned as exactly 1, which Mp3PluginSupportsVbr compares with.
ULONG Mp3PluginQueryVbr(HWND, const char* path) {
    HMODULE module = 0;
    if (Mp3OpenLibrary(path, &module) != NO_ERROR) return 0;
    ULONG vbr = 0;
    BEPORTINFORMATION portInformation = nullptr;
    if (Mp3FindEntry(module, "bePortInformation", &portInformation)) {
        PluginPortInfo port;
        std::memset(&port, 0, sizeof port);
        portInformation(&port);
        vbr = port.vbrSupported != 0 ? 1 : 0;
    }
    DosFreeModule(module);
    return vbr;
}

// An unreadable profile, an empty setting and a library that fails validation all give 0, without
// a message from this code.
ULONG Mp3PluginAvailable() {
    char path[PATH_BUFFER_SIZE] = "";
    if (!Mp3ReadPluginPath(path, sizeof path)) return 0;
    return path[0] != '\0' && Mp3PluginValidate(MP3_NO_OWNER, path, TRUE) == 1 ? 1 : 0;
}

// The library is loaded and freed twice, once for each probe. An empty path needs no test of its
// own: it has no drive letter, so the path check refuses it before anything is loaded.
ULONG Mp3PluginSupportsVbr() {
    char path[PATH_BUFFER_SIZE] = "";
    if (!Mp3ReadPluginPath(path, sizeof path)) return 0;
    return Mp3PluginValidate(MP3_NO_OWNER, path, TRUE) == 1 && Mp3PluginQueryVbr(0, path) == 1 ? 1 : 0;
}
