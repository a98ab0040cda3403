// The write start and the writing dialog 204.
#include "shell/writedlg.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/ini.h"
#include "common/pathfuncs.h"
#include "common/settings_access.h"
#include "common/status.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "os2/runtime.h"
#include "panelkit/panelkit.h"
#include "resources/resource_ids.h"
#include "shell/mainwnd.h"
#include "shell/uicontrols.h"
#include "writer/grab.h"
#include "writer/id3tag.h"

// Collects what a write needs from the main window and the profile, then runs a modal dialog that
// writes the tracks one after another. WriteStart fills the request; the dialog turns it into a
// linked list of items held in its window word, and the head is the item being written. One writer
// thread runs at a time, and its WM_WRITE_TRACKDONE frees the head and starts the next. Every
// ending goes through WM_CLOSE, which waits for a running writer to report. The request, the
// dialog state and the abort flag are globals, so only one dialog may be open.
WriteRequest WriteJob = {};
// The writer started last, kept so that the dialog can wait for its real end before freeing its
// item.
TID WriterThreadId = 0;
// System time in seconds at the last update of speed and times; it limits those texts to one
// change per second.
ULONG LastProgressSecond = 0;

namespace {

// What the one dialog under way knows beyond its window word (the head of
// the items not yet finished).
struct WriteDlgState {
    // Borrowed from WriteStart's caller-side global and cleared when the dialog is destroyed.
    const WriteRequest* request;
    ULONG threadRunning;  // a writer was started and has not reported its end
    ULONG cancelled;      // Cancel or Close came: nothing more is started
    ULONG failed;         // a track was not written whole
};
WriteDlgState WriteDlg = {};

constexpr ULONG kYearTextSize = 24;

WriteJobItem* WriteDlgCurrent(HWND hwnd) {
    return static_cast<WriteJobItem*>(WinQueryWindowPtr(hwnd, QWL_USER));
}

// Only to be called when no writer runs, since a running one still uses the head item.
void WriteDlgFreeItems(HWND hwnd) {
    WriteJobItem* item = WriteDlgCurrent(hwnd);
    while (item != nullptr) {
        WriteJobItem* next = item->next;
        std::free(item);
        item = next;
    }
    // Clearing the word makes a second call harmless: the normal close frees the list and
    // WM_DESTROY then calls this again.
    WinSetWindowPtr(hwnd, QWL_USER, nullptr);
}

// The track container the request's records belong to: the main client's,
// whether the dialog is owned by the frame or by the client itself.
HWND WriteDlgContainer(HWND hwnd) {
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    HWND client = WinWindowFromID(owner, FID_CLIENT);
    return WinWindowFromID(client != 0 ? client : owner, IDW_TRACKS);
}

// Starts the writer of the item; 1 when it runs.
ULONG WriteDlgStartThread(HWND hwnd, WriteJobItem* item, ULONG stack, TID* threadId) {
    // A lookup since the rescan reads the table of the disc in the drive;
    // when that is another disc, the tracks listed are not the loaded ones.
    if (CduState.discId != WriteDlg.request->discId) {
        StatusReportError("%s", WRITE_DISC_CHANGED_TEXT);
        return 0;
    }
    // The figures of the track before say nothing of this one, which
    // shows its own from its first second on.
    for (ULONG id : {IDC_WRITE_SPEED, IDC_WRITE_TIME, IDC_WRITE_ETA}) WinSetDlgItemText(hwnd, id, "");
    WinSetDlgItemText(hwnd, IDC_WRITE_SONG, item->baseName);
    AbortWriteFlag = 0;
    int tid = _beginthread(WriteJobThread, nullptr, stack, item);
    if (tid == -1) return 0;
    *threadId = static_cast<TID>(tid);
    WriteDlg.threadRunning = 1;
    return 1;
}

WriteJobItem* WriteDlgMakeItem(HWND hwnd, const char* pattern, PTRACKRECORD record, ULONG index) {
    auto* item = static_cast<WriteJobItem*>(std::calloc(1, sizeof(WriteJobItem)));
    if (item == nullptr) return nullptr;
    const WriteRequest* request = WriteDlg.request;
    item->dialog = hwnd;
    Id3FillFromSettings(&item->tag, record->title, request->artist, request->discTitle, request->year,
                        request->genre);
    NameExpandPattern(pattern, index + 1, record->title, request->discTitle, request->artist, 1,
                      item->baseName, request->discId);
    item->directory = request->directory;
    item->format = request->format;
    item->bitrate = request->bitrate;
    item->trackIndex = index;
    item->next = nullptr;
    return item;
}

// The items of the request in container order; none when nothing is to be
// written (or memory ran out, which is then reported).
WriteJobItem* WriteDlgBuildItems(HWND hwnd) {
    const WriteRequest* request = WriteDlg.request;
    char pattern[NAME_BUFFER_SIZE] = "";
    HINI hini = IniOpen(INI_FILE_NAME);
    SettingReadText(hini, SK_FILES_FILEPATTERN, pattern);
    IniClose(hini);

    HWND container = WriteDlgContainer(hwnd);
    PTRACKRECORD first = request->firstRecord;
    if (first == nullptr || !TrackCnrHasRecord(container, first)) return nullptr;
    ULONG position = TrackCnrIndexOf(container, first);
    if (request->singleTrack) return WriteDlgMakeItem(hwnd, pattern, first, position);

    WriteJobItem* head = nullptr;
    WriteJobItem** tail = &head;
    for (PTRACKRECORD record = first; record != nullptr; ++position) {
        if (record->core.flRecordAttr & CRA_SELECTED) {
            WriteJobItem* item = WriteDlgMakeItem(hwnd, pattern, record, position);
            if (item == nullptr) {
                while (head != nullptr) {
                    WriteJobItem* next = head->next;
                    std::free(head);
                    head = next;
                }
                StatusShowMessage(ERR_CDU_NO_MEMORY, FALSE);
                return nullptr;
            }
            *tail = item;
            tail = &item->next;
        }
        MRESULT next =
            WinSendMsg(container, CM_QUERYRECORD, MPFROMP(record), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER));
        record = static_cast<PTRACKRECORD>(PVOIDFROMMR(next));
        if (record == reinterpret_cast<PTRACKRECORD>(-1)) record = nullptr;
    }
    return head;
}

// Ends the dialog once no writer runs any more.
void WriteDlgFinish(HWND hwnd) {
    // Can run more than once for one dialog: a close during a write only raises the flags and
    // returns, and the close posted after the track's end does the rest.
    AbortWriteFlag = 1;
    WriteDlg.cancelled = 1;
    if (WriteDlg.threadRunning) return;  // its WM_WRITE_TRACKDONE ends the dialog
    WriteJobItem* left = WriteDlgCurrent(hwnd);
    // After a complete run the list is empty. Items still here were never finished, so the result
    // must not be "all written".
    if (left != nullptr) WriteDlg.failed = 1;
    WriteDlgFreeItems(hwnd);
    WinDismissDlg(hwnd, WriteDlg.failed ? WRITE_DLG_NOT_ALL : WRITE_DLG_ALL_WRITTEN);
}

// For example 3725 seconds give "01:02:05".
void WriteFormatTime(char* text, size_t size, ULONG seconds) {
    std::snprintf(text, size, "%02u:%02u:%02u", unsigned(seconds / 3600), unsigned(seconds % 3600 / 60),
                  unsigned(seconds % 60));
}

}  // namespace

// The placeholder stands in for an empty field, so names and tags built from these texts never see
// an empty title or artist.
void WriteReadDiscTexts(HWND client, WriteRequest* request) {
    WinQueryWindowText(WinWindowFromID(client, IDW_DISC_TITLE), sizeof request->discTitle,
                       request->discTitle);
    WinQueryWindowText(WinWindowFromID(client, IDW_ARTIST), sizeof request->artist, request->artist);
    if (request->discTitle[0] == '\0')
        std::snprintf(request->discTitle, sizeof request->discTitle, "%s", WRITE_UNKNOWN_TEXT);
    if (request->artist[0] == '\0')
        std::snprintf(request->artist, sizeof request->artist, "%s", WRITE_UNKNOWN_TEXT);
}

void WriteReadGenreAndYear(HWND client, WriteRequest* request) {
    // The list index is the ID3v1 genre number, because the list is filled in table order. With
    // nothing selected the query gives LIT_NONE, stored as -1.
    request->genre = SHORT(SHORT1FROMMR(WinSendMsg(WinWindowFromID(client, IDW_GENRE), LM_QUERYSELECTION,
                                                   MPFROMSHORT(USHORT(LIT_FIRST)), nullptr)));
    char year[kYearTextSize] = "";
    WinSendMsg(WinWindowFromID(client, IDW_YEAR), SPBM_QUERYVALUE, MPFROMP(year),
               MPFROM2SHORT(sizeof year, SPBQ_UPDATEIFVALID));
    // Ends the text whatever the control has put in the buffer, as strtol needs a terminator.
    year[sizeof year - 1] = '\0';
    // Text that does not begin with a number gives year 0.
    request->year = LONG(std::strtol(year, nullptr, 10));
}

void WriteReadOutputType(HWND client, WriteRequest* request) {
    HWND toolbar = WinWindowFromID(client, IDW_TOOLBAR);
    WinQueryWindowText(UiToolbarButton(toolbar, IDW_FORMAT_BUTTON), sizeof request->format, request->format);
    WinQueryWindowText(UiToolbarButton(toolbar, IDW_BITRATE_BUTTON), sizeof request->bitrate,
                       request->bitrate);
}

ULONG WriteStart(HWND container, LONG position, ULONG discId) {
    HWND client = WinQueryWindow(container, QW_PARENT);
    HWND frame = WinQueryWindow(client, QW_PARENT);
    PTRACKRECORD first = TrackCnrRecordAt(container, position == WRITE_SELECTION ? 0 : ULONG(position));
    if (first == nullptr) return 0;

    WriteRequest& request = WriteJob;
    WriteReadDiscTexts(client, &request);
    request.singleTrack = position == WRITE_SELECTION ? 0 : 1;

    HINI hini = IniOpen(INI_FILE_NAME);
    char directory[NAME_BUFFER_SIZE] = "";
    SettingReadText(hini, SK_FILES_DIRECTORY, directory);
    // No output directory set (or no profile to tell it) is the current
    // one, as the Files page shows it; the empty text would name the
    // drive's root.
    if (directory[0] == '\0') {
        APIRET rc = PathQueryCurrentDir(directory);
        if (rc != NO_ERROR) {
            IniClose(hini);
            StatusSetColoredText(STATUS_COLOR_RED,
                                 "Can not query current directory (DosQueryCurrentDir rc=%u)", unsigned(rc));
            return 0;
        }
    }
    // Before anything is joined to it: "C:\music\" and a subdirectory
    // would give "C:\music\\sub".
    PathStripTrailingSlash(directory);
    if (hini != 0) {
        if (SettingNumber(hini, SK_FILES_CREATEDIRS) == 1) {
            char pattern[NAME_BUFFER_SIZE] = "";
            SettingReadText(hini, SK_FILES_DIRPATTERN, pattern);
            char name[NAME_BUFFER_SIZE];
            NameExpandPattern(pattern, 0, nullptr, request.discTitle, request.artist, 0, name, discId);
            char subdirectory[NAME_BUFFER_SIZE];
            int length = std::snprintf(subdirectory, sizeof subdirectory, "%s\\%s", directory, name);
            if (length < 0 || size_t(length) >= sizeof subdirectory) {
                // A cut name would be another directory than the one asked for.
                IniClose(hini);
                StatusSetColoredText(STATUS_COLOR_RED, "The directory name is too long: %s\\%s", directory,
                                     name);
                return 0;
            }
            DosCreateDir(subdirectory, nullptr);
            std::memcpy(directory, subdirectory, size_t(length) + 1);
        }
        IniClose(hini);
    }
    std::memcpy(request.directory, directory, sizeof directory);
    WriteReadGenreAndYear(client, &request);
    WriteReadOutputType(client, &request);
    PathStripTrailingSlash(request.directory);
    request.discId = discId;
    request.firstRecord = first;
    return WinDlgBox(HWND_DESKTOP, frame, WriteDlgProc, 0, IDD_WRITING, &request);
}

MRESULT WriteDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG: {
            WriteDlg = WriteDlgState{static_cast<const WriteRequest*>(mp2), 0, 0, 0};
            WinSetWindowPtr(hwnd, QWL_USER, nullptr);
            WriteJobItem* items = WriteDlg.request ? WriteDlgBuildItems(hwnd) : nullptr;
            if (items == nullptr) {
                WriteDlg.failed = 1;
                WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
                return MRFROMLONG(FALSE);
            }
            WinSetWindowPtr(hwnd, QWL_USER, items);
            if (!WriteDlgStartThread(hwnd, items, WRITE_FIRST_STACK, &WriterThreadId)) {
                WriteDlg.failed = 1;
                WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
            }
            return MRFROMLONG(FALSE);
        }
        case WM_COMMAND:
            // Cancel counts at once: the running track stops at its next
            // burst and no other is started, whatever is still queued.
            WriteDlg.cancelled = 1;
            AbortWriteFlag = 1;
            WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
            return nullptr;
        case WM_CLOSE:
            WriteDlgFinish(hwnd);
            return nullptr;
        case WM_WRITE_PROGRESS: {
            auto* progress = static_cast<GrabProgress*>(PVOIDFROMMP(mp1));
            if (progress != nullptr) WriteDlgShowProgress(hwnd, progress);
            std::free(progress);
            return nullptr;
        }
        case WM_WRITE_TRACKDONE:
            if (LONGFROMMP(mp1) != 0) WriteDlg.failed = 1;
            // The tracks still to come are not on the disc in the drive.
            if (LONGFROMMP(mp1) == ERR_CDU_DISC_CHANGED) WriteDlg.cancelled = 1;
            WriteDlgNextJob(hwnd, &WriterThreadId);
            return nullptr;
        case WM_DESTROY: {
            // A dialog ended by other means than its own close still lets
            // its writer finish before the items go.
            if (WriteDlg.threadRunning) {
                AbortWriteFlag = 1;
                DosWaitThread(&WriterThreadId, DCWW_WAIT);
                WriteDlg.threadRunning = 0;
            }
            WriteDlgFreeItems(hwnd);
            // Progress still queued for the dialog would never be shown.
            QMSG qmsg;
            HAB hab = WinQueryAnchorBlock(hwnd);
            while (WinPeekMsg(hab, &qmsg, hwnd, WM_WRITE_PROGRESS, WM_WRITE_PROGRESS, PM_REMOVE))
                std::free(qmsg.mp1);
            WriteDlg.request = nullptr;
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
        }
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// Takes the finished item off the list and starts the next, or posts the close that ends the
// dialog. After a cancel the remaining items stay in the window word, where WriteDlgFinish finds
// them and reports "not all".
void WriteDlgNextJob(HWND hwnd, TID* threadId) {
    // The done message is posted while the thread is still alive. Only after this wait can its
    // item be freed and the thread counted as ended.
    DosWaitThread(threadId, DCWW_WAIT);
    WriteDlg.threadRunning = 0;
    WriteJobItem* done = WriteDlgCurrent(hwnd);
    // The link must be read before the item holding it is freed.
    WriteJobItem* next = done != nullptr ? done->next : nullptr;
    std::free(done);
    WinSetWindowPtr(hwnd, QWL_USER, next);
    if (next != nullptr && !WriteDlg.cancelled) {
        if (WriteDlgStartThread(hwnd, next, WRITE_NEXT_STACK, threadId)) return;
        WriteDlg.failed = 1;
    }
    if (!WriteDlg.cancelled) AbortWriteFlag = 0;
    WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
}

// The sector count and the bar follow each message; speed, elapsed and remaining time change at
// most once per second.
void WriteDlgShowProgress(HWND hwnd, const GrabProgress* progress) {
    const ULONG done = progress->done;
    const ULONG total = progress->total;
    const ULONG kb = ULONG((uint64_t(done) * CDU_RAW_SECTOR) >> 10);
    ULONG now = 0;
    DosQuerySysInfo(QSV_TIME_LOW, QSV_TIME_LOW, &now, sizeof now);
    const ULONG elapsed = now - progress->startTime;
    char text[64];
    // In the first second the elapsed time is 0, which would be a division by zero below.
    if (elapsed != 0 && now != LastProgressSecond) {
        float rate = float(kb) / float(elapsed);
        // Single speed counts as 150 KB/s: 6000 KB in 10 seconds are 600 KB/s, shown as 4.0x.
        float factor = rate / 150.0f;
        std::snprintf(text, sizeof text, "%.0f KB/s (%.1fx)", double(rate), double(factor));
        WinSetDlgItemText(hwnd, IDC_WRITE_SPEED, text);
        WriteFormatTime(text, sizeof text, elapsed);
        WinSetDlgItemText(hwnd, IDC_WRITE_TIME, text);
        if (done != 0) {
            // 64 bits: a long track read slowly would overflow 32.
            uint64_t whole = uint64_t(total) * elapsed / done;
            // The total time is scaled from the part done: 3000 of 12000 sectors in 20 seconds
            // make 80 in all, so 60 are left, shown as "00:01:00". The comparison keeps the
            // unsigned difference from wrapping if done exceeds total.
            ULONG left = whole > elapsed ? ULONG(whole - elapsed) : 0;
            WriteFormatTime(text, sizeof text, left);
            WinSetDlgItemText(hwnd, IDC_WRITE_ETA, text);
        }
        LastProgressSecond = now;
    }
    std::snprintf(text, sizeof text, "%u/%u", unsigned(done), unsigned(total));
    WinSetDlgItemText(hwnd, IDC_WRITE_SECTOR, text);
    // Rounds down, so 100 appears only when every sector is done; a total of 0 shows 0 instead of
    // dividing by it.
    ULONG percent = total != 0 ? ULONG(uint64_t(done) * 100 / total) : 0;
    WinSendDlgItemMsg(hwnd, IDC_WRITE_PROGRESS, PBM_SETPERCENT, MPFROMLONG(percent), nullptr);
}
