#include "common/status.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/textcache.h"
#include "os2/pmres.h"
#include "os2/pmwin.h"

HWND StatusLineWindow = 0;

namespace {

// One WM_SETWINDOWPARAMS record and the text it points to, in one heap
// block per StatusReportError. The block belongs to reporting until the
// status line has taken the text; the status line's subclass procedure
// frees it right after the original procedure copied the text.
struct StatusReportBlock {
    WNDPARAMS params;  // first, so the posted record is the block itself
    ULONG tag;
    char text[STATUS_TEXT_MAX + 1];
};
constexpr ULONG STATUS_BLOCK_TAG = 0x52505442;  // "BTPR"

// The record StatusShowMessage posts from the rescan thread; its text is
// a cache entry, which lives as long as the process.
WNDPARAMS StatusShowParams;

PFNWP StatusOldProc = nullptr;

// A posted record is one of our blocks when its text pointer points into
// the record's own block; no other WNDPARAMS in the program is laid out so.
// The addresses are compared as numbers: a record that is no block (the
// one of StatusShowMessage) has no text member to point at.
StatusReportBlock* StatusAsReportBlock(MPARAM mp1) {
    auto* params = static_cast<WNDPARAMS*>(mp1);
    if (params == nullptr) return nullptr;
    uintptr_t textAt = reinterpret_cast<uintptr_t>(params) + offsetof(StatusReportBlock, text);
    if (reinterpret_cast<uintptr_t>(params->pszText) != textAt) return nullptr;
    auto* block = reinterpret_cast<StatusReportBlock*>(params);
    return block->tag == STATUS_BLOCK_TAG ? block : nullptr;
}

void StatusFreeBlock(StatusReportBlock* block) {
    block->tag = 0;
    std::free(block);
}

void StatusFillParams(WNDPARAMS* params, char* text) {
    std::memset(params, 0, sizeof *params);
    params->fsStatus = WPM_TEXT;
    params->cchText = static_cast<ULONG>(std::strlen(text) + 1);
    params->pszText = text;
}

MRESULT StatusCallOldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return StatusOldProc ? StatusOldProc(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT StatusLineProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_SETWINDOWPARAMS) {
        MRESULT result = StatusCallOldProc(hwnd, msg, mp1, mp2);
        if (StatusReportBlock* block = StatusAsReportBlock(mp1)) StatusFreeBlock(block);
        return result;
    }
    if (msg == WM_DESTROY) {
        // Texts still queued for the line would never be taken: free them.
        QMSG qmsg;
        HAB hab = WinQueryAnchorBlock(hwnd);
        while (WinPeekMsg(hab, &qmsg, hwnd, WM_SETWINDOWPARAMS, WM_SETWINDOWPARAMS, PM_REMOVE)) {
            if (StatusReportBlock* block = StatusAsReportBlock(qmsg.mp1)) StatusFreeBlock(block);
        }
        if (hwnd == StatusLineWindow) StatusLineWindow = 0;
    }
    return StatusCallOldProc(hwnd, msg, mp1, mp2);
}

void StatusFormat(char* dest, const char* format, va_list args) {
    int n = std::vsnprintf(dest, STATUS_TEXT_MAX + 1, format, args);
    if (n < 0) dest[0] = '\0';
}

// A block of its own for a formatted text posted from a worker, or none
// when memory ran out.
StatusReportBlock* StatusNewBlock(const char* format, va_list args) {
    auto* block = static_cast<StatusReportBlock*>(std::calloc(1, sizeof(StatusReportBlock)));
    if (block == nullptr) return nullptr;
    StatusFormat(block->text, format, args);
    block->tag = STATUS_BLOCK_TAG;
    StatusFillParams(&block->params, block->text);
    return block;
}

// Posts a block to the status line, which frees it once it took the text;
// a block that could not be posted is freed here.
BOOL StatusPostBlock(HWND line, StatusReportBlock* block) {
    BOOL posted = WinPostMsg(line, WM_SETWINDOWPARAMS, &block->params, nullptr);
    if (!posted) StatusFreeBlock(block);
    return posted;
}

__attribute__((format(printf, 1, 2))) void StatusPostText(const char* format, ...) {
    HWND line = StatusLineWindow;
    va_list args;
    va_start(args, format);
    StatusReportBlock* block = StatusNewBlock(format, args);
    va_end(args);
    if (block != nullptr) StatusPostBlock(line, block);
}

// Fills dest from a text that may have come from the language library:
// it is used as a format only when it asks for exactly the given texts.
void StatusFormatTexts(char* dest, size_t size, const char* format, const char* const* args, ULONG argCount) {
    ULONG conversions = 0;
    bool onlyTexts = true;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
        } else if (p[1] == 's') {
            ++conversions;
            ++p;
        } else {
            onlyTexts = false;
            break;
        }
    }
    if (argCount == 0 || !onlyTexts || conversions != argCount) {
        std::snprintf(dest, size, "%s", format);
        return;
    }
    size_t len = 0;
    ULONG next = 0;
    auto put = [&](const char* s, size_t n) {
        size_t room = size - 1 - len;
        if (n > room) n = room;
        std::memcpy(dest + len, s, n);
        len += n;
    };
    for (const char* p = format; *p; ++p) {
        if (*p == '%' && p[1] == '%') {
            put("%", 1);
            ++p;
        } else if (*p == '%' && p[1] == 's') {
            const char* arg = args[next++];
            if (arg == nullptr) arg = "(null)";
            put(arg, std::strlen(arg));
            ++p;
        } else {
            put(p, 1);
        }
    }
    dest[len] = '\0';
}

}  // namespace

void StatusSetWindow(HWND hwnd) {
    StatusLineWindow = hwnd;
    PFNWP old = WinSubclassWindow(hwnd, StatusLineProc);
    if (old != nullptr && old != StatusLineProc) StatusOldProc = old;
}

void StatusShowMessage(ULONG id, BOOL fromWorker) {
    if (id == 0) return;
    const char* text = MsgTableGet(TextCacheInstance, id, FALSE);
    if (text == nullptr) {
        // A box owned by a PM-thread window would need that thread, which
        // waits for the rescan thread meanwhile: a worker's box belongs to
        // the desktop.
        HWND owner = fromWorker ? HWND_DESKTOP : WinQueryWindow(StatusLineWindow, QW_PARENT);
        WinMessageBox(HWND_DESKTOP, owner, "Can not load message from RIPLANG.DLL", "Ripwell Error", 1000,
                      MB_OK | MB_ERROR);
        return;
    }
    if (fromWorker) {
        StatusFillParams(&StatusShowParams, const_cast<char*>(text));
        WinPostMsg(StatusLineWindow, WM_SETWINDOWPARAMS, &StatusShowParams, nullptr);
    } else {
        StatusSetColoredText(STATUS_COLOR_RED, "%s", text);
    }
}

void StatusShowMessageWithReason(ULONG id, const char* reason, BOOL fromWorker) {
    const char* text = id != 0 && reason != nullptr && reason[0] != '\0'
                           ? MsgTableGet(TextCacheInstance, id, FALSE)
                           : nullptr;
    if (text == nullptr) {
        StatusShowMessage(id, fromWorker);
    } else if (fromWorker) {
        StatusPostText("%s (%s)", text, reason);
    } else {
        StatusSetColoredText(STATUS_COLOR_RED, "%s (%s)", text, reason);
    }
}

BOOL StatusReportError(const char* format, ...) {
    HWND line = StatusLineWindow;
    HAB hab = WinQueryAnchorBlock(line);
    HWND client = WinQueryWindow(line, QW_PARENT);
    WinStopTimer(hab, client, STATUS_CLEAR_TIMER_ID);

    va_list args;
    va_start(args, format);
    StatusReportBlock* block = StatusNewBlock(format, args);
    va_end(args);
    // the line must be cleared in time, whether or not the text comes
    WinStartTimer(hab, client, STATUS_CLEAR_TIMER_ID, STATUS_CLEAR_TIMER_MS);
    return block != nullptr && StatusPostBlock(line, block);
}

BOOL StatusSetColoredText(ULONG color, const char* format, ...) {
    char text[STATUS_TEXT_MAX + 1];
    va_list args;
    va_start(args, format);
    StatusFormat(text, format, args);
    va_end(args);
    WinSetPresParam(StatusLineWindow, PP_FOREGROUNDCOLOR, sizeof color, &color);
    return WinSetWindowText(StatusLineWindow, text);
}

ULONG StatusErrorBoxTexts(HWND owner, ULONG captionId, ULONG textId, const char* const* args,
                          ULONG argCount) {
    const char* caption = MsgTableGet(TextCacheInstance, captionId, FALSE);
    const char* format = MsgTableGet(TextCacheInstance, textId, FALSE);
    char text[STATUS_BOX_TEXT_MAX + 1] = "";
    if (format != nullptr) StatusFormatTexts(text, sizeof text, format, args, argCount);
    WinMessageBox(HWND_DESKTOP, owner, text, caption, 1000, MB_OK | MB_ERROR | MB_MOVEABLE);
    return 1;
}

LONG StatusMessageBox(HWND owner, USHORT id, USHORT style, BOOL alarm) {
    char text[STATUS_MSGBOX_TEXT_MAX + 1];
    std::memset(text, 0, sizeof text);
    LONG len = WinLoadMessage(WinQueryAnchorBlock(owner), NULLHANDLE, id, sizeof text, text);
    if (len <= 0 || text[0] == '\0') {
        WinAlarm(HWND_DESKTOP, WA_ERROR);
        return -1;
    }
    if (alarm) WinAlarm(HWND_DESKTOP, WA_ERROR);
    return static_cast<LONG>(WinMessageBox(HWND_DESKTOP, owner, text, nullptr, 0, style));
}
