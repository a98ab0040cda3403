// The main window's client procedure, the frame's subclass and the
// toolbar's layout notification.
#include "shell/mainwnd.h"

#include <cstdlib>
#include <cstring>

#include "cddb/cddblookup.h"
#include "common/ini.h"
#include "common/pathfuncs.h"
#include "common/settings_access.h"
#include "common/status.h"
#include "os2/pmcnr.h"
#include "os2/pmdrag.h"
#include "os2/pmres.h"
#include "panelkit/panelkit.h"
#include "resources/resource_ids.h"
#include "shell/maincmd.h"
#include "shell/popups.h"
#include "shell/rescan.h"
#include "shell/trackcnr.h"
#include "shell/uicontrols.h"
#include "shell/writedlg.h"
#include "writer/mp3plugin.h"

TrackPointerSet TrackPointers = {0, 0};
HWND ToolbarWindow = 0;
PFNWP OldFrameProc = nullptr;

namespace {

constexpr USHORT kDragItemErrorId = 2043;
// The buffer size passed to DrgQueryDragitem. The assertion stops the build if padding or a wider
// field makes the structure differ from the 36 bytes the call is told to fill.
constexpr ULONG kDragItemSize = 36;
static_assert(sizeof(DRAGITEM) == kDragItemSize);

// The stays of drags over the container, counted as they end (the drag
// leaves it or is dropped on it): the unreadable-item box comes once in a
// stay, however often the drag moves, and a new drag is a stay of its own
// even when its drag information lies where an earlier one's did.
ULONG DragStay = 1;
ULONG DragStayTold = 0;  // the stay the box was shown in; 0: none

// The caller owns the copy and releases it with std::free. A null return means no memory, and the
// caller must then keep its old text.
char* MainCopyText(const char* text) {
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

// The menus are loaded with the client as owner, so their commands come to MainWndProc. The null
// result lets PM go on creating the window.
MRESULT MainOnCreate(HWND client) {
    PopupMenus.container = WinLoadMenu(client, 0, IDR_POPUP_CONTAINER);
    PopupMenus.format = WinLoadMenu(client, 0, IDR_POPUP_FORMAT);
    PopupMenus.bitrate = WinLoadMenu(client, 0, IDR_POPUP_BITRATE);
    PopupMenus.track = WinLoadMenu(client, 0, IDR_POPUP_TRACK);
    TrackPointers.audio = WinLoadPointer(HWND_DESKTOP, 0, IDP_AUDIO_TRACK);
    TrackPointers.data = WinLoadPointer(HWND_DESKTOP, 0, IDP_DATA_TRACK);
    MainEnableMenuItem(PopupMenus.format, CMD_FORMAT_MP3, Mp3PluginAvailable() ? TRUE : FALSE);
    return nullptr;
}

MRESULT MainOnDestroy() {
    HINI hini = IniOpen(INI_FILE_NAME);
    ULONG mini = MainQueryChecked(PopupMenus.container, CMD_VIEW_MINI);
    SettingWriteNumber(hini, SK_VIEW_MINIICONS, LONG(mini));
    ULONG view = MainQueryChecked(PopupMenus.container, CMD_VIEW_ICON) ? CMD_VIEW_ICON : CMD_VIEW_DETAIL;
    SettingWriteNumber(hini, SK_VIEW_VIEW, LONG(view));
    IniClose(hini);
    WinDestroyPointer(TrackPointers.audio);
    WinDestroyPointer(TrackPointers.data);
    TrackPointers = {0, 0};
    PopupMenus = {0, 0, 0, 0};
    return nullptr;
}

MRESULT MainOnSize(HWND client) {
    HWND toolbar = WinWindowFromID(client, IDW_TOOLBAR);
    // The toolbar works out its size first; only then do its position and direction describe the
    // space that MainLayout has to leave for it.
    WinSendMsg(toolbar, TBM_RECALC, nullptr, nullptr);
    SWP swp = {};
    WinQueryWindowPos(toolbar, &swp);
    BOOL vertical =
        (LONGFROMMR(WinSendMsg(toolbar, TBM_QUERYFLAGS, nullptr, nullptr)) & TBF_VERTICAL) ? 1 : 0;
    MainLayout(client, swp, vertical);
    return nullptr;
}

MRESULT MainOnClose(HWND client) {
    HWND tracks = MainTracks(client);
    TrackCnrRemoveAll(tracks);
    WinSendMsg(tracks, CM_REMOVEDETAILFIELDINFO, nullptr, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE));
    UiSaveChosenFormatAndBitrate(client);
    WinPostMsg(client, WM_QUIT, nullptr, nullptr);
    return nullptr;
}

// The end of an in-place edit: the text the user typed replaces the
// record's time text or its title, in copies of the record's own.
void MainOnEditEnd(HWND client, const CNREDITDATA* edit) {
    if (edit == nullptr || edit->pRecord == nullptr || edit->ppszText == nullptr) return;
    HWND tracks = edit->hwndCnr != 0 ? edit->hwndCnr : MainTracks(client);
    auto* record = reinterpret_cast<PTRACKRECORD>(edit->pRecord);
    // The pointer comes from the notification, so it must still belong to the list before its
    // fields are read or freed.
    if (!TrackCnrHasRecord(tracks, record)) return;
    char text[TRACK_EDIT_MAX + 1] = "";
    // The text is taken straight from the container's edit field, cut to TRACK_EDIT_MAX characters
    // by the buffer size.
    WinQueryWindowText(WinWindowFromID(tracks, CID_MLE), sizeof text, text);
    PSZ* field = edit->ppszText;
    // ppszText holds the address of the string pointer that was edited, so comparing addresses,
    // not text, tells which field it was. Here and below the copy is made before the old text is
    // freed, so a failed allocation leaves the record intact.
    if (field == &record->timeText) {
        char* copy = MainCopyText(text);
        if (copy == nullptr) return;
        std::free(record->timeText);
        record->timeText = copy;
        return;
    }
    // The container may edit the title through any of these pointers, depending on the view. They
    // all share one allocation, so it is freed once and every pointer is replaced together; one
    // left behind would point to freed memory.
    if (field == &record->title || field == &record->core.pszIcon || field == &record->core.pszText ||
        field == &record->core.pszName || field == &record->core.pszTree) {
        char* copy = MainCopyText(text);
        if (copy == nullptr) return;
        std::free(record->title);
        record->title = copy;
        record->core.pszIcon = copy;
        record->core.pszText = copy;
        record->core.pszName = copy;
        record->core.pszTree = copy;
    }
}

void MainOnContextMenu(HWND client, PTRACKRECORD record) {
    if (record == nullptr) {
        MainPopupAtPointer(client, PopupMenus.container);
        return;
    }
    // Marks the record the menu belongs to. WM_MENUEND takes the mark away again, but the stored
    // pointer remains for a command that arrives after the menu has closed.
    WinSendMsg(MainTracks(client), CM_SETRECORDEMPHASIS, MPFROMP(record), MPFROM2SHORT(TRUE, CRA_SOURCE));
    // Stored before the menu opens, so that its commands find the record
    // whenever they arrive.
    WinSetWindowPtr(client, QWL_USER, record);
    MainPopupAtPointer(client, PopupMenus.track);
}

// Whether every item of the drag can be read; drag information that cannot
// be had has no item to read.
bool MainDragItemsReadable(PDRAGINFO info) {
    if (!DrgAccessDraginfo(info)) return false;
    bool readable = true;
    ULONG count = DrgQueryDragitemCount(info);
    for (ULONG i = 0; i < count && readable; ++i) {
        DRAGITEM item;
        readable = DrgQueryDragitem(info, kDragItemSize, &item, i) != FALSE;
    }
    DrgFreeDraginfo(info);
    return readable;
}

void MainOnDragOver(const CNRDRAGINFO* drag, bool stayEnds) {
    if (drag != nullptr && drag->pDragInfo != nullptr && DragStayTold != DragStay &&
        !MainDragItemsReadable(drag->pDragInfo)) {
        // Marked before the box runs: what the drag sends meanwhile is
        // handled in the box's loop.
        DragStayTold = DragStay;
        StatusMessageBox(HWND_DESKTOP, kDragItemErrorId, MB_OK | MB_ERROR, TRUE);
    }
    if (stayEnds && ++DragStay == 0) DragStay = 1;
}

// The drag needs the output type and disc texts as they are now. WriteJob is therefore filled
// before its artist and title are passed on, and the text of the format button serves as the file
// extension.
void MainOnInitDrag(HWND client, HWND tracks) {
    UiSaveFormatAndBitrate(client);
    WriteReadDiscTexts(client, &WriteJob);
    char extension[FORMAT_READ_SIZE] = "";
    WinQueryWindowText(UiToolbarButton(ToolbarWindow, IDW_FORMAT_BUTTON), sizeof extension, extension);
    TrackCnrDragFiles(client, tracks, TrackPointers.audio, extension, WriteJob.artist, WriteJob.discTitle,
                      CurrentDiscId);
}

MRESULT MainOnTracksControl(HWND client, USHORT code, MPARAM mp2) {
    switch (code) {
        case CN_ENTER: {
            auto* enter = static_cast<const NOTIFYRECORDENTER*>(PVOIDFROMMP(mp2));
            if (enter == nullptr || enter->pRecord == nullptr) {
                WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Nothing is selected", "Warning", 0, 0);
                return nullptr;
            }
            UiSaveFormatAndBitrate(client);
            WriteStart(enter->hwndCnr != 0 ? enter->hwndCnr : MainTracks(client), WRITE_SELECTION,
                       CurrentDiscId);
            return nullptr;
        }
        case CN_INITDRAG: {
            auto* init = static_cast<const CNRDRAGINIT*>(PVOIDFROMMP(mp2));
            MainOnInitDrag(client,
                           init != nullptr && init->hwndCnr != 0 ? init->hwndCnr : MainTracks(client));
            return nullptr;
        }
        case CN_REALLOCPSZ:
            MainOnEditEnd(client, static_cast<const CNREDITDATA*>(PVOIDFROMMP(mp2)));
            return MRFROMLONG(FALSE);
        case CN_CONTEXTMENU:
            MainOnContextMenu(client, static_cast<PTRACKRECORD>(PVOIDFROMMP(mp2)));
            return nullptr;
        case CN_DRAGAFTER:
        case CN_DRAGLEAVE:
            MainOnDragOver(static_cast<const CNRDRAGINFO*>(PVOIDFROMMP(mp2)), code == CN_DRAGLEAVE);
            return nullptr;
        case CN_DROP:
            // Nothing is taken; the drag's stay over the list has ended.
            MainOnDragOver(nullptr, true);
            return nullptr;
        default:
            // CN_DRAGOVER and CN_DRAGAFTER answered 0 are DOR_NODROP:
            // nothing can be dropped on the track list.
            return nullptr;
    }
}

// A file of the drag is dropped on a directory: the track it stands for
// is written there, and the drag learns whether its file now exists.
MRESULT MainOnRenderFile(HWND client, RENDERFILE* render) {
    if (render == nullptr) return MRFROMLONG(FALSE);
    // The directory and a name of the drag: a name too long for the
    // directory still names it, and the writer says the file's name is too
    // long. A target that cannot be one of these is none of the drag's.
    char target[PATH_BUFFER_SIZE + NAME_BUFFER_SIZE] = "";
    if (DrgQueryStrNameLen(render->hstrTarget) < sizeof target)
        DrgQueryStrName(render->hstrTarget, sizeof target, target);
    char source[PATH_BUFFER_SIZE] = "";
    DrgQueryStrName(render->hstrSource, sizeof source, source);

    BOOL rendered = FALSE;
    ULONG index = 0;
    HWND tracks = MainTracks(client);
    PTRACKRECORD record = nullptr;
    if (TrackCnrTakeDragFile(source, &index) == 0) record = TrackCnrRecordAt(tracks, index);
    char directory[sizeof target];
    std::memcpy(directory, target, sizeof target);
    PathStripFileName(directory);
    if (record != nullptr && directory[0] != '\0' && std::strlen(directory) < sizeof WriteJob.directory) {
        WriteRequest& request = WriteJob;
        std::memcpy(request.directory, directory, std::strlen(directory) + 1);
        request.firstRecord = record;
        request.discId = CurrentDiscId;
        WriteReadDiscTexts(client, &request);
        request.singleTrack = 1;
        WriteReadGenreAndYear(client, &request);
        WriteReadOutputType(client, &request);
        ULONG result = WinDlgBox(HWND_DESKTOP, client, WriteDlgProc, 0, IDD_WRITING, &request);
        rendered = result == WRITE_DLG_ALL_WRITTEN && PathIsReadable(target) ? TRUE : FALSE;
    }
    WinSendMsg(render->hwndDragFiles, DM_FILERENDERED, MPFROMP(render), MPFROMLONG(rendered));
    return MRFROMLONG(FALSE);
}

}  // namespace

HWND MainTracks(HWND client) {
    return WinWindowFromID(client, IDW_TRACKS);
}

MRESULT MainWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            return MainOnCreate(hwnd);
        case WM_DESTROY:
            return MainOnDestroy();
        case WM_SIZE:
            return MainOnSize(hwnd);
        case WM_PAINT:
            MainPaint(hwnd);
            return nullptr;
        case WM_TIMER:
            StatusSetColoredText(STATUS_COLOR_BLACK, "%s", "");
            return nullptr;
        case WM_CLOSE:
            return MainOnClose(hwnd);
        case WM_COMMAND:
            return MainOnCommand(hwnd, mp1, mp2);
        case WM_CONTROL:
            // The low word of mp1 is the child's id and the high word its notification code, which
            // is why the track list handler gets SHORT2FROMMP.
            switch (SHORT1FROMMP(mp1)) {
                case IDW_TOOLBAR:
                    return MainOnToolbarNotify(hwnd, mp1, mp2);
                case IDW_TRACKS:
                    return MainOnTracksControl(hwnd, SHORT2FROMMP(mp1), mp2);
                default:
                    return nullptr;
            }
        case WM_MENUEND:
            TrackCnrClearSourceEmphasis(MainTracks(hwnd));
            return nullptr;
        case DM_RENDERFILE:
            return MainOnRenderFile(hwnd, static_cast<RENDERFILE*>(PVOIDFROMMP(mp1)));
        case DM_RENDERPREPARE: {
            // Only the preparation: the files are written when each one is
            // rendered (DM_RENDERFILE), from its own track.
            auto* transfer = static_cast<DRAGTRANSFER*>(PVOIDFROMMP(mp1));
            if (transfer != nullptr) {
                transfer->usOperation = DO_CREATE;
                transfer->fsReply = DMFL_NATIVERENDER;
            }
            return MRFROMLONG(TRUE);
        }
        case DM_RENDER: {
            auto* transfer = static_cast<DRAGTRANSFER*>(PVOIDFROMMP(mp1));
            if (transfer != nullptr) transfer->fsReply = DMFL_NATIVERENDER;
            return MRFROMLONG(TRUE);
        }
        case DM_DRAGFILECOMPLETE:
        case DM_RENDERCOMPLETE:
        case DM_ENDCONVERSATION:
        case DM_DRAGLEAVE:
            return nullptr;
        case WM_TRACKLIST_READY:
            TrackListFill(MainTracks(hwnd), LONGFROMMP(mp2), static_cast<TrackInfoArray*>(PVOIDFROMMP(mp1)));
            return nullptr;
        case WM_CDDB_TRACKTITLE:
            // The CDDB messages hand over their text with the message: it must come from malloc,
            // and it is freed here once the window has used it. For a track title mp1 is a number
            // and mp2 the text; the others carry the text in mp1.
            TrackCnrSetTrackName(hwnd, LONGFROMMP(mp1), static_cast<const char*>(PVOIDFROMMP(mp2)));
            std::free(mp2);
            return nullptr;
        case WM_CDDB_ARTIST:
            WinSetWindowText(WinWindowFromID(hwnd, IDW_ARTIST), static_cast<const char*>(PVOIDFROMMP(mp1)));
            std::free(mp1);
            return nullptr;
        case WM_CDDB_DISCTITLE:
            WinSetWindowText(WinWindowFromID(hwnd, IDW_DISC_TITLE),
                             static_cast<const char*>(PVOIDFROMMP(mp1)));
            std::free(mp1);
            return nullptr;
        case WM_CDDB_CATEGORY:
            UiSelectGenreByName(WinWindowFromID(hwnd, IDW_GENRE), static_cast<const char*>(PVOIDFROMMP(mp1)));
            std::free(mp1);
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT MainFrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (OldFrameProc == nullptr) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // The frame's own procedure fills in the tracking data first; the minimum of 350 by 400 is
    // written over its answer. In the other order the frame would replace these values with its
    // own.
    MRESULT result = OldFrameProc(hwnd, msg, mp1, mp2);
    if (msg == WM_QUERYTRACKINFO) {
        if (auto* track = static_cast<PTRACKINFO>(PVOIDFROMMP(mp2))) {
            track->ptlMinTrackSize.x = MAIN_MIN_CX;
            track->ptlMinTrackSize.y = MAIN_MIN_CY;
        }
    }
    return result;
}

MRESULT MainOnToolbarNotify(HWND client, MPARAM mp1, MPARAM mp2) {
    if (SHORT2FROMMP(mp1) != TBN_LAYOUTCHANGED) return nullptr;
    auto* info = static_cast<ToolbarNotifyInfo*>(PVOIDFROMMP(mp2));
    if (info == nullptr) return nullptr;
    // Turns the rectangle the toolbar reports into the position and size MainLayout takes. An area
    // from xLeft 10 to xRight 50 gives x 10 and cx 40. The direction is also written back to
    // fbLayout for the toolbar to read.
    SWP swp = {};
    swp.x = info->rclArea.xLeft;
    swp.y = info->rclArea.yBottom;
    swp.cx = info->rclArea.xRight - info->rclArea.xLeft;
    swp.cy = info->rclArea.yTop - info->rclArea.yBottom;
    if (info->flags & TBF_VERTICAL) {
        info->fbLayout |= TBNL_VERTICAL;
        MainLayout(client, swp, 1);
    } else {
        info->fbLayout &= BYTE(~TBNL_VERTICAL);
        MainLayout(client, swp, 0);
    }
    return nullptr;
}
