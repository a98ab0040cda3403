// The writer thread and its progress callback.
#include "writer/writejob.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/ini.h"
#include "common/settings_access.h"
#include "common/status.h"

namespace {

// The leading decimal number of a text; "VBR" and the empty text give 0.
ULONG WriteParseBitrate(const char* text) {
    // Stops at the first character that is no digit, so "192" gives 192 and "VBR" gives 0. The
    // bound on value is tested before each step, so the largest result is 99999 * 10 + 9 = 999999
    // and a long run of digits cannot overflow.
    ULONG value = 0;
    for (; *text >= '0' && *text <= '9' && value < 100000; ++text) value = value * 10 + ULONG(*text - '0');
    return value;
}

}  // namespace

LONG WriteProgressCallback(HWND dialog, const GrabProgress* progress) {
    // The dialog reads the values later, on its own thread, so it needs a copy that outlives this
    // call.
    auto* copy = static_cast<GrabProgress*>(std::malloc(sizeof(GrabProgress)));
    if (copy == nullptr) return 0;
    *copy = *progress;
    // A successful post hands the copy to the dialog, which frees it; after a failed one nobody
    // else knows the pointer.
    if (!WinPostMsg(dialog, WM_WRITE_PROGRESS, copy, nullptr)) std::free(copy);
    return 0;
}

void WriteJobThread(void* arg) {
    const auto* item = static_cast<const WriteJobItem*>(arg);

    char format[FORMAT_READ_SIZE] = "";
    char bitrateText[FORMAT_READ_SIZE] = "";
    ULONG bitrate = 0;
    ULONG drive = 0;
    HINI hini = IniOpen(INI_FILE_NAME);
    // The item's type and bitrate are taken as a pair: with a type but no bitrate, the text stays
    // empty and the bitrate is 0, whatever the profile holds.
    if (item->format != nullptr && item->format[0] != '\0') {
        std::snprintf(format, sizeof format, "%s", item->format);
        if (item->bitrate != nullptr) std::snprintf(bitrateText, sizeof bitrateText, "%s", item->bitrate);
    } else {
        SettingReadText(hini, SK_GENERAL_FORMAT, format);
        if (format[0] == 'M') SettingReadText(hini, SK_GENERAL_BITRATE, bitrateText);
    }
    if (format[0] == 'M') bitrate = WriteParseBitrate(bitrateText);
    // No range check here: a stored -1 wraps to the largest ULONG and goes to the engine like
    // that.
    drive = ULONG(SettingNumber(hini, SK_GENERAL_CDROM));
    IniClose(hini);

    CduResult rc = ERR_CDU_INTERNAL;
    // Only the first letter decides, and it must be a capital.
    switch (format[0]) {
        case 'M':
            rc = GrabTrackMp3(drive, item->trackIndex, item->directory, item->baseName, WriteProgressCallback,
                              item->dialog, bitrate, &item->tag);
            break;
        case 'R':
            rc = GrabTrackRaw(drive, item->trackIndex, item->directory, item->baseName, WriteProgressCallback,
                              item->dialog);
            break;
        case 'W':
            rc = GrabTrackWav(drive, item->trackIndex, item->directory, item->baseName, WriteProgressCallback,
                              item->dialog);
            break;
        default:
            // The dialog still goes on with the next track, but the user
            // learns why nothing was written.
            StatusReportError("%s", "Unknown output type");
            break;
    }
    // Reads the item once more, so the item must live until the thread has ended, not just until
    // the grab returns.
    WinPostMsg(item->dialog, WM_WRITE_TRACKDONE, MPFROMLONG(static_cast<ULONG>(rc)), nullptr);
}
