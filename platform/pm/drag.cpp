// Direct manipulation: string handles, drag information and the file drag
// with source rendering.
//
// A drag of files is an object window of its own on the dragging thread
// (its state is the DragSnapshot a display and the test driver read, and
// it is RENDERFILE.hwndDragFiles, which hears DM_FILERENDERED). The drag
// runs a modal loop on that window until the user drops it on a
// directory or cancels it (input::DropOnDirectory, input::CancelDrag);
// after a drop each file in turn goes to the rendering window as
// DM_RENDERFILE, and the loop runs again until its DM_FILERENDERED.
#include "pm/drag.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kernel/diag.h"
#include "kernel/paths.h"
#include "os2/dosfile.h"
#include "pm/controls/control.h"
#include "pm/pminput.h"

namespace os2::pm {
namespace {

// --- string handles and drag information ------------------------------------
// A leaf lock of their own: no other lock is taken while it is held.

std::mutex gDrgMu;
std::map<HSTR, std::string> gStrings;  // guarded by gDrgMu
HSTR gNextString = 1;

struct InfoBlock {
    std::unique_ptr<ULONG[]> memory;  // DRAGINFO and its items, 4-byte aligned
    int holds = 1;
};
std::map<const DRAGINFO*, InfoBlock> gInfos;  // guarded by gDrgMu

DRAGINFO* LockedInfo(PDRAGINFO p) {
    auto it = gInfos.find(p);
    return it == gInfos.end() ? nullptr : p;
}

DRAGITEM* ItemOf(DRAGINFO* d, ULONG i) {
    return reinterpret_cast<DRAGITEM*>(reinterpret_cast<BYTE*>(d) + sizeof(DRAGINFO)) + i;
}

// --- the drag ---------------------------------------------------------------------

constexpr char kDragClass[] = "#DragFiles";

enum class Phase { Dragging, Dropped, Cancelled };

struct DragFile {
    std::string file, target, type;
};

struct DragState final : ControlState {
    std::vector<DragFile> files;
    HWND renderWindow = 0;
    bool sourceRender = false;
    HPOINTER pointer = 0;
    USHORT endButton = 0;
    Phase phase = Phase::Dragging;
    std::string droppedOn;  // OS/2 directory
    // The records handed to the rendering window. They are shared: when a
    // DM_RENDERFILE posted to another thread's window is still unanswered as
    // the drag ends, the records stay (see gUnanswered).
    std::shared_ptr<std::vector<RENDERFILE>> records;
    std::vector<bool> answered;
    std::vector<bool> succeeded;
    ULONG rendered = 0;
    PDRAGINFO info = nullptr;

    ControlSnapshot Snapshot(const Window&) const override {
        DragSnapshot s;
        for (const DragFile& f : files) s.files.push_back({f.file, f.target, f.type});
        s.renderWindow = renderWindow;
        s.sourceRender = sourceRender;
        s.pointer = pointer;
        s.endButton = endButton;
        s.droppedOn = droppedOn;
        s.rendered = rendered;
        s.cancelled = phase == Phase::Cancelled;
        return s;
    }
};

// The drag under way (0: none); one at a time. Guarded by the core's lock.
HWND gDrag = 0;
// Records of drags that ended while a posted DM_RENDERFILE was unanswered:
// the other thread may still read them. Guarded by the core's lock.
std::vector<std::shared_ptr<std::vector<RENDERFILE>>> gUnanswered;

MRESULT DragProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != DM_FILERENDERED) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    return WithState<DragState>(hwnd, [&](DragState& s, Window& w) {
        // Only the drag's own records count.
        for (size_t i = 0; s.records && i < s.records->size(); ++i) {
            if (&(*s.records)[i] != mp1 || s.answered[i]) continue;
            s.answered[i] = true;
            s.succeeded[i] = LONGFROMMP(mp2) != 0;
            ++s.rendered;
            LockedNotify(w.handle, ChangeKind::ControlState);
            return MRFROMLONG(TRUE);
        }
        return MRFROMLONG(FALSE);
    });
}

// The part after the last separator or drive.
std::string BaseName(const std::string& path) {
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A target names a file in the directory dropped on, never one elsewhere.
bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

void DeleteStrings(const std::vector<HSTR>& strings) {
    for (HSTR h : strings) DrgDeleteStrHandle(h);
}

// The drag's information for targets: one item per file, its strings
// kept in *strings until the drag ends.
PDRAGINFO MakeInfo(HWND source, const std::vector<DragFile>& files, bool sourceRender,
                   std::vector<HSTR>* strings) {
    PDRAGINFO info = DrgAllocDraginfo(ULONG(files.size()));
    if (!info) return nullptr;
    auto str = [&](const std::string& text) {
        HSTR h = DrgAddStrHandle(text.c_str());
        strings->push_back(h);
        return h;
    };
    HSTR rmf = str("<" DRM_OS2FILE "," DRF_UNKNOWN ">");
    for (size_t i = 0; i < files.size(); ++i) {
        const DragFile& f = files[i];
        DRAGITEM item{};
        item.hwndItem = source;
        item.ulItemID = ULONG(i);
        item.hstrType = str(f.type);
        item.hstrRMF = rmf;
        // Files the platform copies are full paths: their directory is the
        // container; rendered ones are only names.
        std::string base = BaseName(f.file);
        if (!sourceRender && base.size() < f.file.size())
            item.hstrContainerName = str(f.file.substr(0, f.file.size() - base.size()));
        item.hstrSourceName = str(base);
        item.hstrTargetName = str(f.target);
        item.fsSupportedOps = DO_COPYABLE | DO_MOVEABLE;
        DrgSetDragitem(info, &item, sizeof item, ULONG(i));
    }
    std::lock_guard lk(gDrgMu);
    info->hwndSource = source;
    return info;
}

// Waits, dispatching the thread's windows, until done holds of the drag.
bool DragLoop(HWND drag, const std::function<bool(DragState&)>& done) {
    return RunModalLoop(drag, [&](Window& w) {
        DragState* s = StateOf<DragState>(&w);
        return !s || done(*s);
    });
}

// Renders file i: DM_RENDERFILE to the rendering window (sent on this
// thread, posted to another's), then the wait for its DM_FILERENDERED.
// False when it got none: the rendering window is gone or a WM_QUIT came
// first. *posted tells whether a posted record is still unanswered.
bool RenderOne(HWND drag, size_t i, HSTR source, HSTR target, bool* posted) {
    HWND render = 0;
    RENDERFILE* record = nullptr;
    bool here = false;
    WithState<DragState>(drag, [&](DragState& s, Window&) {
        render = s.renderWindow;
        record = &(*s.records)[i];
        *record = RENDERFILE{drag, source, target, FALSE, 0};
    });
    {
        std::lock_guard lk(TheCore().mu);
        Window* r = LockedFind(render);
        if (!r) return false;
        here = r->thread == std::this_thread::get_id();
        if (!here) {
            if (!LockedPost(r, DM_RENDERFILE, record, nullptr)) return false;
            *posted = true;
        }
    }
    if (here) WinSendMsg(render, DM_RENDERFILE, record, nullptr);
    // The rendering window may answer later (after a dialog, from a
    // worker's message): everything of this thread goes on meanwhile.
    DragLoop(drag, [&](DragState& s) { return s.answered[i] || !LockedFind(render); });
    bool answered = false;
    WithState<DragState>(drag, [&](DragState& s, Window&) { answered = s.answered[i]; });
    if (answered) *posted = false;
    return answered;
}

// A drop the platform renders itself: the file copied into the directory,
// and the rendering window told (*kept: posted, so its name must stay).
bool CopyOne(HWND render, const DragFile& f, const std::string& target, HSTR name, bool* kept) {
    bool ok = DosCopy(f.file.c_str(), target.c_str(), 0) == NO_ERROR;
    MPARAM mp2 = MPFROMSHORT(ok ? DF_SUCCESSFUL : 0);
    bool here;
    {
        std::lock_guard lk(TheCore().mu);
        Window* r = LockedFind(render);
        if (!r) return ok;
        here = r->thread == std::this_thread::get_id();
        if (!here && LockedPost(r, DM_DRAGFILECOMPLETE, MPFROMLONG(name), mp2)) *kept = true;
    }
    if (here) WinSendMsg(render, DM_DRAGFILECOMPLETE, MPFROMLONG(name), mp2);
    return ok;
}

// The full name of a target in a directory ("C:\x" + "a.wav"; the root
// "C:\" gives "C:\a.wav"). One that does not fit an OS/2 path is handed
// on as it is: the renderer refuses that file with its own reason (a copy
// fails), and the other files of the drop are rendered all the same.
std::string TargetIn(const std::string& dir, const std::string& name) {
    std::string full = dir;
    if (full.empty() || full.back() != '\\') full += '\\';
    full += name;
    return full;
}

}  // namespace

void RegisterDragClass() {
    RegisterControlClass<DragState>(kDragClass, DragProc);
}

PDRAGINFO AccessCurrentDragInfo() {
    PDRAGINFO info = nullptr;
    {
        std::lock_guard lk(TheCore().mu);
        DragState* s = StateOf<DragState>(LockedFind(gDrag));
        if (!s || s->phase != Phase::Dragging) return nullptr;
        info = s->info;
    }
    return info && DrgAccessDraginfo(info) ? info : nullptr;
}

}  // namespace os2::pm

using namespace os2::pm;

HSTR DrgAddStrHandle(PCSZ psz) {
    if (!psz) return 0;
    std::lock_guard lk(gDrgMu);
    while (gNextString == 0 || gStrings.contains(gNextString)) ++gNextString;
    HSTR h = gNextString++;
    gStrings.emplace(h, psz);
    return h;
}

BOOL DrgDeleteStrHandle(HSTR hstr) {
    std::lock_guard lk(gDrgMu);
    return gStrings.erase(hstr) ? TRUE : FALSE;
}

ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer) {
    if (!pBuffer || cbBuffer == 0) return 0;
    pBuffer[0] = '\0';
    std::lock_guard lk(gDrgMu);
    auto it = gStrings.find(hstr);
    if (it == gStrings.end()) return 0;
    size_t n = std::min<size_t>(it->second.size(), cbBuffer - 1);
    std::memcpy(pBuffer, it->second.data(), n);
    pBuffer[n] = '\0';
    return ULONG(n);
}

ULONG DrgQueryStrNameLen(HSTR hstr) {
    std::lock_guard lk(gDrgMu);
    auto it = gStrings.find(hstr);
    return it == gStrings.end() ? 0 : ULONG(it->second.size());
}

PDRAGINFO DrgAllocDraginfo(ULONG cditem) {
    if (cditem == 0 || cditem > 0xFFFF) return nullptr;
    size_t bytes = sizeof(DRAGINFO) + size_t(cditem) * sizeof(DRAGITEM);
    InfoBlock b;
    b.memory = std::make_unique<ULONG[]>((bytes + 3) / 4);
    auto* d = reinterpret_cast<DRAGINFO*>(b.memory.get());
    d->cbDraginfo = ULONG(bytes);
    d->cbDragitem = sizeof(DRAGITEM);
    d->usOperation = DO_DEFAULT;
    d->cditem = USHORT(cditem);
    std::lock_guard lk(gDrgMu);
    gInfos.emplace(d, std::move(b));
    return d;
}

BOOL DrgAccessDraginfo(PDRAGINFO pdinfo) {
    std::lock_guard lk(gDrgMu);
    auto it = gInfos.find(pdinfo);
    if (it == gInfos.end()) return FALSE;
    ++it->second.holds;
    return TRUE;
}

BOOL DrgFreeDraginfo(PDRAGINFO pdinfo) {
    std::lock_guard lk(gDrgMu);
    auto it = gInfos.find(pdinfo);
    if (it == gInfos.end()) return FALSE;
    if (--it->second.holds == 0) gInfos.erase(it);
    return TRUE;
}

ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo) {
    std::lock_guard lk(gDrgMu);
    DRAGINFO* d = LockedInfo(pdinfo);
    return d ? d->cditem : 0;
}

BOOL DrgQueryDragitem(PDRAGINFO pdinfo, ULONG cbBuffer, PDRAGITEM pditem, ULONG iItem) {
    if (!pditem || cbBuffer == 0) return FALSE;
    std::lock_guard lk(gDrgMu);
    DRAGINFO* d = LockedInfo(pdinfo);
    if (!d || iItem >= d->cditem) return FALSE;
    std::memcpy(pditem, ItemOf(d, iItem), std::min<size_t>(cbBuffer, sizeof(DRAGITEM)));
    return TRUE;
}

PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG iItem) {
    std::lock_guard lk(gDrgMu);
    DRAGINFO* d = LockedInfo(pdinfo);
    return d && iItem < d->cditem ? ItemOf(d, iItem) : nullptr;
}

BOOL DrgSetDragitem(PDRAGINFO pdinfo, PDRAGITEM pditem, ULONG cbBuffer, ULONG iItem) {
    if (!pditem || cbBuffer == 0) return FALSE;
    std::lock_guard lk(gDrgMu);
    DRAGINFO* d = LockedInfo(pdinfo);
    if (!d || iItem >= d->cditem) return FALSE;
    std::memcpy(ItemOf(d, iItem), pditem, std::min<size_t>(cbBuffer, sizeof(DRAGITEM)));
    return TRUE;
}

BOOL DrgDragFiles(HWND hwnd, PCSZ const* apszFiles, PCSZ const* apszTypes, PCSZ const* apszTargets,
                  ULONG cFiles, HPOINTER hptrDrag, ULONG vkTerm, BOOL fSourceRender, ULONG) {
    EnsureStarted();
    if (!apszFiles || cFiles == 0 || cFiles > 0xFFFF || !WinIsWindow(0, hwnd)) return FALSE;
    std::vector<DragFile> files;
    for (ULONG i = 0; i < cFiles; ++i) {
        if (!apszFiles[i]) return FALSE;
        DragFile f;
        f.file = apszFiles[i];
        f.target = apszTargets && apszTargets[i] ? apszTargets[i] : BaseName(f.file);
        f.type = apszTypes && apszTypes[i] ? apszTypes[i] : DRT_UNKNOWN;
        if (!PlainName(f.target)) {
            os2::diag::Problem("pm", "DrgDragFiles: a target is no plain file name, nothing is dragged",
                               f.target);
            return FALSE;
        }
        files.push_back(std::move(f));
    }
    std::vector<HSTR> strings;
    PDRAGINFO info = MakeInfo(hwnd, files, fSourceRender != FALSE, &strings);
    // The drag's window lives on this thread, which needs a queue. It is
    // the drag once its state is whole: input finds no drag before.
    HWND drag = CreateWindowIn(HWND_OBJECT, kDragClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0, nullptr, nullptr);
    bool alone = false;
    if (drag) {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(drag);
        DragState* s = StateOf<DragState>(w);
        alone = s && gDrag == 0;
        if (alone) {
            gDrag = drag;
            s->files = files;
            s->renderWindow = hwnd;
            s->sourceRender = fSourceRender != FALSE;
            s->pointer = hptrDrag;
            s->endButton = USHORT(vkTerm);
            s->records = std::make_shared<std::vector<RENDERFILE>>(files.size());
            s->answered.assign(files.size(), false);
            s->succeeded.assign(files.size(), false);
            s->info = info;
            LockedNotify(w->handle, ChangeKind::ControlState);
        }
    }
    if (!alone) {
        // No queue, or another drag under way: one drag at a time.
        if (drag) WinDestroyWindow(drag);
        DrgFreeDraginfo(info);
        DeleteStrings(strings);
        return FALSE;
    }

    // Until the user drops or cancels; a WM_QUIT cancels too.
    DragLoop(drag, [](DragState& s) { return s.phase != Phase::Dragging; });
    std::string dir;
    WithState<DragState>(drag, [&](DragState& s, Window& w) {
        if (s.phase == Phase::Dragging) s.phase = Phase::Cancelled;
        if (s.phase == Phase::Dropped) dir = s.droppedOn;
        s.info = nullptr;
        LockedNotify(w.handle, ChangeKind::ControlState);
    });
    // Targets that still hold the information keep it until they free it.
    DrgFreeDraginfo(info);

    bool outstanding = false;  // a posted DM_RENDERFILE nobody answered
    bool allDone = !dir.empty();
    std::vector<HSTR> renderStrings;
    for (size_t i = 0; allDone && i < files.size(); ++i) {
        std::string target = TargetIn(dir, files[i].target);
        HSTR src = DrgAddStrHandle(files[i].file.c_str()), tgt = DrgAddStrHandle(target.c_str());
        renderStrings.push_back(src);
        renderStrings.push_back(tgt);
        if (fSourceRender) {
            allDone = RenderOne(drag, i, src, tgt, &outstanding);
        } else {
            bool ok = CopyOne(hwnd, files[i], target, src, &outstanding);
            WithState<DragState>(drag, [&](DragState& s, Window& w) {
                s.answered[i] = true;
                s.succeeded[i] = ok;
                ++s.rendered;
                LockedNotify(w.handle, ChangeKind::ControlState);
            });
        }
    }
    bool result = allDone;
    WithState<DragState>(drag, [&](DragState& s, Window&) {
        for (size_t i = 0; i < files.size(); ++i) result = result && s.answered[i] && s.succeeded[i];
        // The other thread may read its record and its names later.
        if (outstanding && fSourceRender) gUnanswered.push_back(s.records);
    });
    {
        std::lock_guard lk(TheCore().mu);
        gDrag = 0;
    }
    DeleteStrings(strings);
    // Names handed to another thread's window that has not read them yet
    // stay.
    if (!outstanding) DeleteStrings(renderStrings);
    WinDestroyWindow(drag);
    return result ? TRUE : FALSE;
}

namespace os2::pm::input {
namespace {

// "C:\dir" of an OS/2 path of a directory that exists, or "".
std::string Directory(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    if (!path.empty() && path.front() == '\\') path.insert(0, "C:");
    if (!os2::kernel::DriveLetterOf(path) || path.size() < 3 || path[2] != '\\') return {};
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    FILESTATUS3 st{};
    if (DosQueryPathInfo(path.c_str(), FIL_STANDARD, &st, sizeof st) != NO_ERROR ||
        !(st.attrFile & FILE_DIRECTORY))
        return {};
    return path;
}

// Whether the drag takes a drop now: under way, with files. A file whose
// full name in the directory does not fit is the renderer's to refuse,
// alone, not a reason to refuse the drop.
bool LockedTakesDrop(Window& w) {
    DragState* s = StateOf<DragState>(&w);
    return s && !s->files.empty() && s->phase == Phase::Dragging;
}

}  // namespace

Event DropOnDirectory(HWND drag, const std::string& os2Dir) {
    std::string dir = Directory(os2Dir);
    if (dir.empty()) return {};
    {
        // Refused at once when the drag cannot take it, so that a display
        // can end the desktop's drag as failed.
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(drag);
        if (!w || !LockedTakesDrop(*w)) return {};
    }
    // The files are the drag's from its start: only its phase can differ
    // when the drop is taken.
    return QueueInput(drag, Reach::Any, [dir](Window& w) {
        DragState* s = StateOf<DragState>(&w);
        if (!s || s->phase != Phase::Dragging) return false;
        s->phase = Phase::Dropped;
        s->droppedOn = dir;
        LockedNotify(w.handle, ChangeKind::ControlState);
        LockedWake(&w);
        return true;
    });
}

Event DropOnLinuxDirectory(HWND drag, const std::string& linuxDir) {
    if (linuxDir.empty() || linuxDir.front() != '/') return {};
    auto os2 = os2::kernel::MapPathFromLinux(linuxDir);
    if (!os2) return {};
    return DropOnDirectory(drag, *os2);
}

Event CancelDrag(HWND drag) {
    return QueueInput(drag, Reach::Any, [](Window& w) {
        DragState* s = StateOf<DragState>(&w);
        if (!s || s->files.empty() || s->phase != Phase::Dragging) return false;
        s->phase = Phase::Cancelled;
        LockedNotify(w.handle, ChangeKind::ControlState);
        LockedWake(&w);
        return true;
    });
}

}  // namespace os2::pm::input
