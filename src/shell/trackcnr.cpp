// The track container: its columns and views, selection and emphasis,
// positions, removal, renaming and the file drag of the selected tracks.
#include "shell/trackcnr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/ini.h"
#include "common/settings_access.h"
#include "os2/pmdrag.h"
#include "resources/resource_ids.h"
#include "shell/mainwnd.h"
#include "shell/popups.h"
#include "writer/namepattern.h"

// Fills the track container's details columns, switches its views, and finds, selects, renames and
// removes its records, mostly by walking them in item order with container queries. A record's
// title and time text are heap strings released here, not by the container. A file drag names the
// selected records, puts the names with their track indexes into this shared list, and runs the
// drag. While it runs, TrackCnrTakeDragFile turns a requested name back into a track index; the
// list is emptied when the drag returns.
TrackDragList TrackDragFiles = {nullptr, 0};

namespace {

// The container answers a query it cannot serve with (PRECORDCORE)-1.
PTRACKRECORD TrackAsRecord(MRESULT result) {
    auto* record = static_cast<PTRACKRECORD>(PVOIDFROMMR(result));
    return record == reinterpret_cast<PTRACKRECORD>(-1) ? nullptr : record;
}

PTRACKRECORD TrackCnrFirst(HWND container) {
    return TrackAsRecord(
        WinSendMsg(container, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
}

PTRACKRECORD TrackCnrNext(HWND container, PTRACKRECORD record) {
    return TrackAsRecord(
        WinSendMsg(container, CM_QUERYRECORD, MPFROMP(record), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)));
}

// A null record array with a count of 0 makes the container invalidate all its records; flags say
// how, 0 being a plain repaint.
ULONG TrackCnrInvalidateAll(HWND container, USHORT flags) {
    return LONGFROMMR(WinSendMsg(container, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, flags)));
}

// Points the five title references of the record at text.
void TrackSetTitle(PTRACKRECORD record, char* text) {
    record->title = text;
    record->core.pszIcon = text;
    record->core.pszText = text;
    record->core.pszName = text;
    record->core.pszTree = text;
}

// The caller owns the copy and releases it with std::free. Null means that memory ran out; text
// itself must not be null.
char* TrackCopyText(const char* text) {
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

// Resetting the list matters as much as freeing it: a non-null files pointer makes
// TrackCnrDragFiles refuse the next drag.
void TrackFreeDragList() {
    for (ULONG i = 0; i < TrackDragFiles.count; ++i) std::free(TrackDragFiles.files[i].name);
    std::free(TrackDragFiles.files);
    TrackDragFiles = {nullptr, 0};
}

// One details column; offset tells the container where in each TrackRecord to read the value.
struct TrackColumn {
    const char* title;
    ULONG flData;
    ULONG offset;
};

constexpr ULONG kColumnTitle = CFA_FITITLEREADONLY | CFA_VCENTER | CFA_LEFT;
static_assert(kColumnTitle == 0x00010011);
constexpr ULONG kLined = CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_VCENTER;

// The rows stand in display order. The flags must fit the field at the offset: a CFA_STRING column
// reads a char pointer there, a CFA_ULONG column the number itself.
const TrackColumn kTrackColumns[TRACK_COLUMN_COUNT] = {
    {"", CFA_BITMAPORICON | kLined | CFA_LEFT, offsetof(TrackRecord, icon)},
    {"Track name", CFA_STRING | kLined | CFA_LEFT, offsetof(TrackRecord, title)},
    {"Track Time", CFA_STRING | kLined | CFA_LEFT, offsetof(TrackRecord, timeText)},
    {"Sector Start", CFA_ULONG | kLined | CFA_LEFT, offsetof(TrackRecord, startSector)},
    {"Total sectors", CFA_ULONG | kLined | CFA_RIGHT, offsetof(TrackRecord, totalSectors)},
};
static_assert((CFA_BITMAPORICON | kLined | CFA_LEFT) == 0x00000711);
static_assert((CFA_STRING | kLined | CFA_LEFT) == 0x00000E11);
static_assert((CFA_ULONG | kLined | CFA_LEFT) == 0x00020611);
static_assert((CFA_ULONG | kLined | CFA_RIGHT) == 0x00020612);

}  // namespace

ULONG TrackCnrInitColumns(HWND container) {
    // The container allocates the descriptions as a chain linked by pNextFieldInfo, which the loop
    // below walks in step with the table.
    auto* first = static_cast<PFIELDINFO>(
        PVOIDFROMMR(WinSendMsg(container, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(TRACK_COLUMN_COUNT), nullptr)));
    if (first == nullptr) return 0;
    PFIELDINFO field = first;
    for (const TrackColumn& column : kTrackColumns) {
        if (field == nullptr) break;
        field->cb = sizeof(FIELDINFO);
        field->flData = column.flData;
        field->flTitle = kColumnTitle;
        field->pTitleData = const_cast<char*>(column.title);
        field->offStruct = column.offset;
        field->pUserData = nullptr;
        field = field->pNextFieldInfo;
    }
    FIELDINFOINSERT insert = {};
    insert.cb = sizeof insert;
    // This field takes either a description to insert after or a CMA_ constant cast to a pointer.
    insert.pFieldInfoOrder = reinterpret_cast<PFIELDINFO>(uintptr_t(CMA_FIRST));
    insert.fInvalidateFieldInfo = FALSE;
    insert.cFieldInfoInsert = TRACK_COLUMN_COUNT;
    WinSendMsg(container, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&insert));
    return 0;
}

// The menu's check marks hold the view state: the mini setting is read from there and carried into
// the new view. Any command other than CMD_VIEW_ICON selects the details view.
ULONG TrackCnrSetView(HWND container, ULONG command) {
    BOOL mini = MainQueryChecked(PopupMenus.container, CMD_VIEW_MINI) != 0;
    BOOL icon = command == CMD_VIEW_ICON;
    WinSendMsg(PopupMenus.container, MM_SETITEMATTR, MPFROM2SHORT(CMD_VIEW_ICON, TRUE),
               MPFROM2SHORT(MIA_CHECKED, icon ? MIA_CHECKED : 0));
    WinSendMsg(PopupMenus.container, MM_SETITEMATTR, MPFROM2SHORT(CMD_VIEW_DETAIL, TRUE),
               MPFROM2SHORT(MIA_CHECKED, icon ? 0 : MIA_CHECKED));
    CNRINFO info = {};
    info.cb = sizeof info;
    info.flWindowAttr = (icon ? TRACK_VIEW_ICON : TRACK_VIEW_DETAIL) | (mini ? CV_MINI : 0);
    // CMA_FLWINDOWATTR limits the change to the window attributes, so the zeroed rest of info is
    // not applied.
    WinSendMsg(container, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_FLWINDOWATTR));
    return 0;
}

// Sets the selection bit directly in each record instead of sending an emphasis message per
// record, so the single invalidation at the end is needed to show it.
ULONG TrackCnrSelectAll(HWND container) {
    for (PTRACKRECORD record = TrackCnrFirst(container); record != nullptr;
         record = reinterpret_cast<PTRACKRECORD>(record->core.preccNextRecord))
        record->core.flRecordAttr |= CRA_SELECTED;
    return TrackCnrInvalidateAll(container, 0);
}

ULONG TrackCnrCountSelected(HWND container) {
    ULONG count = 0;
    for (PTRACKRECORD record = TrackCnrFirst(container); record != nullptr;
         record = TrackCnrNext(container, record))
        if (record->core.flRecordAttr & CRA_SELECTED) ++count;
    return count;
}

// Positions count from 0. Null comes back for an empty container or a position past the end: with
// four records, 3 gives the last one and 4 gives null.
PTRACKRECORD TrackCnrRecordAt(HWND container, ULONG position) {
    PTRACKRECORD record = TrackCnrFirst(container);
    for (ULONG i = 0; i < position && record != nullptr; ++i) record = TrackCnrNext(container, record);
    return record;
}

// A record that is not found, null included, yields the number of records, for example 4 in a
// container of four; that is no valid position.
ULONG TrackCnrIndexOf(HWND container, PTRACKRECORD record) {
    ULONG index = 0;
    for (PTRACKRECORD at = TrackCnrFirst(container); at != nullptr && at != record;
         at = TrackCnrNext(container, at))
        ++index;
    return index;
}

// Compares addresses only and never reads through record, so a pointer kept from earlier can be
// tested after its record may have been removed.
ULONG TrackCnrHasRecord(HWND container, PTRACKRECORD record) {
    if (record == nullptr) return 0;
    for (PTRACKRECORD at = TrackCnrFirst(container); at != nullptr; at = TrackCnrNext(container, at))
        if (at == record) return 1;
    return 0;
}

void TrackCnrClearSourceEmphasis(HWND container) {
    for (PTRACKRECORD record = TrackCnrFirst(container); record != nullptr;
         record = TrackCnrNext(container, record))
        if (record->core.flRecordAttr & CRA_SOURCE)
            WinSendMsg(container, CM_SETRECORDEMPHASIS, MPFROMP(record), MPFROM2SHORT(FALSE, CRA_SOURCE));
}

PTRACKRECORD TrackCnrFindSourceRecord(HWND container) {
    for (PTRACKRECORD record = TrackCnrFirst(container); record != nullptr;
         record = TrackCnrNext(container, record))
        if (record->core.flRecordAttr & CRA_SOURCE) return record;
    return nullptr;
}

ULONG TrackCnrRemoveAll(HWND container) {
    // The record of the last record menu goes with the records.
    WinSetWindowPtr(WinQueryWindow(container, QW_PARENT), QWL_USER, nullptr);
    for (;;) {
        PTRACKRECORD last = TrackAsRecord(
            WinSendMsg(container, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_LAST, CMA_ITEMORDER)));
        if (last == nullptr) break;
        // CMA_FREE releases the record's memory but not the strings it points to, so they go
        // first. Clearing the pointers keeps the container from reading freed text while it
        // removes the record.
        std::free(last->title);
        TrackSetTitle(last, nullptr);
        std::free(last->timeText);
        last->timeText = nullptr;
        PRECORDCORE one[1] = {&last->core};
        LONG left =
            LONG(LONGFROMMR(WinSendMsg(container, CM_REMOVERECORD, MPFROMP(one), MPFROM2SHORT(1, CMA_FREE))));
        // A negative result means the removal failed. The same record would still be last, so
        // going on would loop forever.
        if (left < 0) break;
    }
    TrackCnrInvalidateAll(container, 0);
    return 0;
}

ULONG TrackCnrSetTrackName(HWND client, ULONG index, const char* text) {
    HWND container = WinWindowFromID(client, IDW_TRACKS);
    PTRACKRECORD record = TrackCnrRecordAt(container, index);
    if (record == nullptr || text == nullptr) return 0;
    // The copy is made before the old title is freed: without memory the old name stays, and text
    // may even be the record's own title.
    char* copy = TrackCopyText(text);
    if (copy == nullptr) return 0;
    std::free(record->title);
    TrackSetTitle(record, copy);
    return TrackCnrInvalidateAll(container, CMA_NOREPOSITION);
}

// Returns what DrgDragFiles returns, or 0 when no drag was started: nothing selected, another drag
// under way, or no memory.
ULONG TrackCnrDragFiles(HWND renderWindow, HWND container, HPOINTER dragPointer, const char* extension,
                        const char* artist, const char* discTitle, ULONG discId) {
    char pattern[NAME_BUFFER_SIZE] = "";
    HINI hini = IniOpen(INI_FILE_NAME);
    SettingReadText(hini, SK_FILES_FILEPATTERN, pattern);
    IniClose(hini);

    ULONG count = TrackCnrCountSelected(container);
    if (count == 0) return 0;
    // A drag started while another runs would leave the first one's files
    // without their tracks; the platform refuses it in any case.
    if (TrackDragFiles.files != nullptr) return 0;

    auto* files = static_cast<PCSZ*>(std::calloc(count, sizeof(PCSZ)));
    // The entries stay null, so the drag gives no type for its files.
    auto* types = static_cast<PCSZ*>(std::calloc(count, sizeof(PCSZ)));
    auto* targets = static_cast<PCSZ*>(std::calloc(count, sizeof(PCSZ)));
    auto* tracks = static_cast<TrackDragFile*>(std::calloc(count, sizeof(TrackDragFile)));
    ULONG made = 0;
    bool ok = files && types && targets && tracks;
    ULONG position = 0;
    for (PTRACKRECORD record = TrackCnrFirst(container); ok && record != nullptr && made < count;
         record = TrackCnrNext(container, record)) {
        // Unselected records count too, so a name carries the track's place on the disc. With the
        // first and third selected, the positions are 1 and 3 and the stored indexes 0 and 2.
        ++position;
        if (!(record->core.flRecordAttr & CRA_SELECTED)) continue;
        char expanded[NAME_BUFFER_SIZE];
        NameExpandPattern(pattern, position, record->title, discTitle, artist, 1, expanded, discId);
        // At most 259 characters, as every name of the program. A name cut
        // so is not the file the writer would make: its render finds the
        // track by this name and the writer refuses its own, too long.
        char name[NAME_BUFFER_SIZE + FORMAT_READ_SIZE + 1];
        std::snprintf(name, sizeof name, "%s.%.3s", expanded, extension);
        name[NAME_BUFFER_SIZE - 1] = '\0';
        // Three copies because the owners differ: the first two are freed at the end of this
        // function, the third along with the drag list.
        char* fileCopy = TrackCopyText(name);
        char* targetCopy = TrackCopyText(name);
        char* trackName = TrackCopyText(name);
        // Only the current record's copies are freed here; those of the earlier records are
        // covered by made and released below.
        if (!fileCopy || !targetCopy || !trackName) {
            std::free(fileCopy);
            std::free(targetCopy);
            std::free(trackName);
            ok = false;
            break;
        }
        files[made] = fileCopy;
        targets[made] = targetCopy;
        tracks[made] = TrackDragFile{trackName, position - 1, 0};
        ++made;
    }

    ULONG result = 0;
    if (ok && made > 0) {
        // The list must be in place before the drag starts, since render requests look names up in
        // it. Clearing tracks hands over ownership, so the array is not freed again at the end.
        TrackDragFiles = {tracks, made};
        tracks = nullptr;
        // The TRUE says that the source renders the files itself: renderWindow is asked for each
        // one through DM_RENDERFILE. VK_BUTTON2 is the button whose release drops.
        result = DrgDragFiles(renderWindow, files, types, targets, made, dragPointer, VK_BUTTON2, TRUE, 0);
        TrackFreeDragList();
    } else if (tracks != nullptr) {
        // Reached when copying failed midway: the names never got into the shared list, so they
        // are freed here.
        for (ULONG i = 0; i < made; ++i) std::free(tracks[i].name);
    }
    for (ULONG i = 0; i < made; ++i) {
        std::free(const_cast<char*>(files[i]));
        std::free(const_cast<char*>(targets[i]));
    }
    std::free(files);
    std::free(types);
    std::free(targets);
    std::free(tracks);
    return result;
}

// Returns 0 when the name is found and 1 otherwise, leaving trackIndex untouched then. The
// comparison is case-sensitive.
ULONG TrackCnrTakeDragFile(const char* name, ULONG* trackIndex) {
    for (ULONG i = 0; i < TrackDragFiles.count; ++i) {
        TrackDragFile& file = TrackDragFiles.files[i];
        // Skipping entries already taken lets equal names serve different tracks: if tracks 0 and
        // 2 share a name, the first call gives 0, the second 2, and a third returns 1.
        if (file.rendered || std::strcmp(file.name, name) != 0) continue;
        file.rendered = 1;
        *trackIndex = file.trackIndex;
        return 0;
    }
    return 1;
}
