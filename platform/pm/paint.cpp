// Painting without a display: presentation spaces whose drawing calls are
// recorded in the paint log of their window; presentation parameters,
// colours and fonts.
#include "pm/paint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "pm/core.h"
#include "pm/pmobserver.h"
#include "pm/pmstate.h"
#include "pm/queue.h"

namespace os2::pm {
namespace {

// Indexed directly by CLR_* values 0 to 15, as 0xRRGGBB; ColorToRgb checks the range first.
constexpr LONG kPalette[16] = {
    0xFFFFFF,  // CLR_BACKGROUND
    0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x000000, 0x808080,
    0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000, 0xCCCCCC,
};

// Gives -1 for a value it does not know, which keeps unknown apart from black, 0.
LONG SysColorRgb(LONG clr) {
    switch (clr) {
        case SYSCLR_DIALOGBACKGROUND:
        case SYSCLR_BUTTONMIDDLE:
        case SYSCLR_MENU:
        case SYSCLR_FIELDBACKGROUND:
        case SYSCLR_PAGEBACKGROUND:
            return 0xCCCCCC;
        case SYSCLR_WINDOW:
        case SYSCLR_ENTRYFIELD:
        case SYSCLR_BUTTONLIGHT:
        case SYSCLR_HELPBACKGROUND:
            return 0xFFFFFF;
        case SYSCLR_BUTTONDARK:
        case SYSCLR_SHADOW:
        case SYSCLR_MENUDISABLEDTEXT:
            return 0x808080;
        case SYSCLR_ACTIVETITLE:
        case SYSCLR_HILITEBACKGROUND:
            return 0x000080;
        case SYSCLR_ACTIVETITLETEXT:
        case SYSCLR_HILITEFOREGROUND:
        case SYSCLR_TITLETEXT:
            return 0xFFFFFF;
        case SYSCLR_INACTIVETITLE:
            return 0xCCCCCC;
        case SYSCLR_BACKGROUND:
        case SYSCLR_APPWORKSPACE:
            return 0x008080;
        default:
            if (clr >= SYSCLR_SHADOWHILITEBGND && clr <= SYSCLR_HELPHILITE) return 0x000000;
            return -1;
    }
}

struct PresSpace {
    HWND hwnd = 0;       // the window drawn on
    bool paint = false;  // from WinBeginPaint
    LONG color = CLR_DEFAULT;
    LONG backColor = CLR_DEFAULT;
    POINTL pos{0, 0};  // current position
    bool rgb = false;  // GpiCreateLogColorTable(LCOLF_RGB)
};

// Every presentation space, under the window manager's lock.
struct Spaces {
    // Handles count up from 1 and are not given out again when a space is released, so 0 is free
    // to mean failure.
    std::map<HPS, PresSpace> byHandle;
    HPS next = 1;
};

Spaces& TheSpaces() {
    static Spaces spaces;
    return spaces;
}

PresSpace* LockedSpace(HPS hps) {
    auto& all = TheSpaces().byHandle;
    auto it = all.find(hps);
    return it == all.end() ? nullptr : &it->second;
}

HPS LockedNewSpace(HWND hwnd, bool paint) {
    Spaces& s = TheSpaces();
    HPS h = s.next++;
    s.byHandle[h] = PresSpace{hwnd, paint};
    return h;
}

// The caller holds the lock. An entry for a window that has gone is dropped without an error.
void LockedLog(HWND hwnd, std::string entry) {
    if (Window* w = LockedFind(hwnd)) {
        // A program that runs for hours repaints without end: only the
        // latest calls are kept.
        if (w->paintLog.size() >= kPaintLogLimit) w->paintLog.pop_front();
        w->paintLog.push_back(std::move(entry));
        LockedNotify(hwnd, (ChangeKind::Painted));
    }
}

// The result is cut at 255 characters, so callers add program text of unknown length with + and
// not through the format.
std::string Fmt(const char* f, auto... a) {
    char buf[256];
    std::snprintf(buf, sizeof buf, f, a...);
    return buf;
}

// Marks the window, and its children if asked, as due for painting. Painting happens later through
// the queue, except for a synchronous window on its own thread, which is painted before this
// returns.
void Invalidate(HWND hwnd, bool children) {
    std::vector<HWND> more;
    bool sync = false;
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        if (!w) return;
        w->invalid = true;
        LockedWake(w);
        // The handles are copied because the recursion takes the lock itself, and painting a child
        // may change the list.
        if (children) more = w->children;
        // WinUpdateWindow refuses other threads, so a synchronous window invalidated from
        // elsewhere waits for its own thread.
        sync = ((w->classStyle & CS_SYNCPAINT) || (w->style & WS_SYNCPAINT)) &&
               w->thread == std::this_thread::get_id() && w->updateEnabled && LockedVisible(w);
    }
    for (HWND c : more) Invalidate(c, true);
    if (sync) WinUpdateWindow(hwnd);
}

// A CLR_* index or SYSCLR_* value as 0xRRGGBB.
LONG ColorToRgb(LONG color) {
    // Tries the palette, then the special CLR_* values, then the system colours; what none of them
    // knows becomes black.
    if (color >= 0 && color < 16) return kPalette[color];
    if (color == CLR_WHITE) return 0xFFFFFF;
    if (color == CLR_BLACK || color == CLR_DEFAULT) return 0x000000;
    LONG rgb = SysColorRgb(color);
    return rgb < 0 ? 0 : rgb;
}

}  // namespace

// The caller holds the lock. Handles still kept by the program then fail like unknown ones and
// cannot draw on a window that has gone.
void LockedForgetSpaces(HWND hwnd) {
    std::erase_if(TheSpaces().byHandle, [&](const auto& e) { return e.second.hwnd == hwnd; });
}

}  // namespace os2::pm

using namespace os2::pm;

// The rectangle is ignored: no update region is kept, so the whole window becomes invalid.
BOOL WinInvalidateRect(HWND hwnd, PRECTL, BOOL fIncludeChildren) {
    if (!WinIsWindow(0, hwnd)) return FALSE;
    Invalidate(hwnd, fIncludeChildren != FALSE);
    return TRUE;
}

// TRUE also covers a window with nothing to paint; FALSE means that it does not exist or belongs
// to another thread.
BOOL WinUpdateWindow(HWND hwnd) {
    bool paint;
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        if (!w || w->thread != std::this_thread::get_id()) return FALSE;
        paint = w->invalid && w->updateEnabled && LockedVisible(w);
    }
    if (paint) {
        // The procedure runs without the lock, because the painting calls take it.
        CallProc(hwnd, WM_PAINT, nullptr, nullptr);
        std::lock_guard lk(TheCore().mu);
        // Looked up again, as the procedure may have destroyed the window. The flag is cleared
        // even if the procedure never called WinBeginPaint; otherwise the window would stay due
        // for painting.
        if (Window* w = LockedFind(hwnd)) w->invalid = false;
    }
    return TRUE;
}

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable) {
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        if (!w) return FALSE;
        w->updateEnabled = fEnable != FALSE;
    }
    // Invalidations made while updates were off were kept but not painted, so enabling repaints
    // the window and all its children.
    if (fEnable) Invalidate(hwnd, true);
    return TRUE;
}

HPS WinGetPS(HWND hwnd) {
    EnsureStarted();
    std::lock_guard lk(TheCore().mu);
    if (!LockedFind(hwnd)) return 0;
    // Not a paint space, so WinEndPaint refuses it; WinReleasePS is its counterpart.
    return LockedNewSpace(hwnd, false);
}

BOOL WinReleasePS(HPS hps) {
    std::lock_guard lk(TheCore().mu);
    return TheSpaces().byHandle.erase(hps) ? TRUE : FALSE;
}

HPS WinBeginPaint(HWND hwnd, HPS, PRECTL prclPaint) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return 0;
    // Marks the window valid and reports all of it, from 0,0 to its full size, as the area to
    // paint.
    w->invalid = false;
    if (prclPaint) *prclPaint = RECTL{0, 0, w->cx, w->cy};
    HPS h = LockedNewSpace(hwnd, true);
    LockedLog(hwnd, "BeginPaint");
    return h;
}

BOOL WinEndPaint(HPS hps) {
    std::lock_guard lk(TheCore().mu);
    PresSpace* ps = LockedSpace(hps);
    if (!ps || !ps->paint) return FALSE;
    // Logged before the erase, because ps points into the map and is dead afterwards.
    LockedLog(ps->hwnd, "EndPaint");
    TheSpaces().byHandle.erase(hps);
    return TRUE;
}

BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor) {
    if (!prcl) return FALSE;
    std::lock_guard lk(TheCore().mu);
    PresSpace* ps = LockedSpace(hps);
    if (!ps) return FALSE;
    LockedLog(ps->hwnd, Fmt("FillRect %d,%d,%d,%d color=%d", prcl->xLeft, prcl->yBottom, prcl->xRight,
                            prcl->yTop, lColor));
    return TRUE;
}

LONG WinDrawText(HPS hps, LONG cchText, PCSZ lpchText, PRECTL prcl, LONG clrFore, LONG clrBack, ULONG flCmd) {
    if (!lpchText || !prcl) return 0;
    // A negative count means text that ends with a null; otherwise exactly cchText characters are
    // taken.
    std::string text = cchText < 0 ? std::string(lpchText) : std::string(lpchText, size_t(cchText));
    std::lock_guard lk(TheCore().mu);
    PresSpace* ps = LockedSpace(hps);
    if (!ps) return 0;
    // Only measures: the rectangle shrinks to one line from its top left corner, and nothing is
    // logged. Five characters in cells 8 wide set xRight to xLeft + 40.
    if (flCmd & DT_QUERYEXTENT) {
        prcl->xRight = prcl->xLeft + LONG(text.size()) * FONT_CELL_CX;
        prcl->yBottom = prcl->yTop - FONT_CELL_CY;
        return LONG(text.size());
    }
    LockedLog(ps->hwnd, Fmt("DrawText %d,%d,%d,%d fore=%d back=%d flags=0x%x \"", prcl->xLeft, prcl->yBottom,
                            prcl->xRight, prcl->yTop, clrFore, clrBack, flCmd) +
                            text + "\"");
    return LONG(text.size());
}

BOOL GpiSetColor(HPS hps, LONG lColor) {
    std::lock_guard lk(TheCore().mu);
    PresSpace* ps = LockedSpace(hps);
    if (!ps) return FALSE;
    // The colour is kept for GpiQueryColor; the drawing entries in the log do not repeat it.
    ps->color = lColor;
    LockedLog(ps->hwnd, Fmt("SetColor %d", lColor));
    return TRUE;
}

LONG GpiQueryColor(HPS hps) {
    std::lock_guard lk(TheCore().mu);
    PresSpace* ps = LockedSpace(hps);
    return ps ? ps->color : CLR_ERROR;
}

BOOL GpiSetBackColor(HPS hps, LONG lColor) {
    std::lock_guard lk(TheCore().mu);
    PresSpace* ps = LockedSpace(hps);
    if (!ps) return FALSE;
    ps->backColor = lColor;
    LockedLog(ps->hwnd, Fmt("SetBackColor %d", lColor));
    return TRUE;
}

BOOL GpiMove(HPS hps, POINTL* pptl) {
    if (!pptl) return FALSE;
    std::lock_guard lk(TheCore().mu);
    PresSpace* ps = LockedSpace(hps);
    if (!ps) return FALSE;
    ps->pos = *pptl;
    LockedLog(ps->hwnd, Fmt("Move %d,%d", pptl->x, pptl->y));
    return TRUE;
}

LONG GpiLine(HPS hps, POINTL* pptlEndPoint) {
    if (!pptlEndPoint) return GPI_ERROR;
    std::lock_guard lk(TheCore().mu);
    PresSpace* ps = LockedSpace(hps);
    if (!ps) return GPI_ERROR;
    LockedLog(ps->hwnd, Fmt("Line %d,%d", pptlEndPoint->x, pptlEndPoint->y));
    ps->pos = *pptlEndPoint;
    return GPI_OK;
}

LONG GpiPolyLine(HPS hps, LONG lCount, POINTL* aptlPoints) {
    // At least one point is required, as the last one becomes the current position.
    if (!aptlPoints || lCount < 1) return GPI_ERROR;
    std::lock_guard lk(TheCore().mu);
    PresSpace* ps = LockedSpace(hps);
    if (!ps) return GPI_ERROR;
    std::string e = "PolyLine";
    // All points go into one log entry, formatted one at a time so that the length limit of Fmt
    // does not cut a long line.
    for (LONG i = 0; i < lCount; ++i) e += Fmt(" %d,%d", aptlPoints[i].x, aptlPoints[i].y);
    LockedLog(ps->hwnd, e);
    ps->pos = aptlPoints[lCount - 1];
    return GPI_OK;
}

LONG GpiBox(HPS hps, LONG lControl, POINTL* pptlPoint, LONG lHRound, LONG lVRound) {
    if (!pptlPoint) return GPI_ERROR;
    std::lock_guard lk(TheCore().mu);
    PresSpace* ps = LockedSpace(hps);
    if (!ps) return GPI_ERROR;
    // The current position is the first corner, so it is logged before it moves to the opposite
    // one.
    LockedLog(ps->hwnd, Fmt("Box %d,%d-%d,%d control=%d round=%d,%d", ps->pos.x, ps->pos.y, pptlPoint->x,
                            pptlPoint->y, lControl, lHRound, lVRound));
    ps->pos = *pptlPoint;
    return GPI_OK;
}

LONG GpiCharStringAt(HPS hps, POINTL* pptlPoint, LONG lCount, PCSZ pchString) {
    if (!pptlPoint || !pchString || lCount < 0) return GPI_ERROR;
    std::lock_guard lk(TheCore().mu);
    PresSpace* ps = LockedSpace(hps);
    if (!ps) return GPI_ERROR;
    LockedLog(ps->hwnd, Fmt("CharStringAt %d,%d \"", pptlPoint->x, pptlPoint->y) +
                            std::string(pchString, size_t(lCount)) + "\"");
    // The position moves past the text by one cell per character, so three characters in cells 8
    // wide add 24 to x.
    ps->pos = POINTL{pptlPoint->x + lCount * FONT_CELL_CX, pptlPoint->y};
    return GPI_OK;
}

BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, POINTL* aptlPoints) {
    if (!pchString || !aptlPoints || lCount1 < 0 || lCount2 < 0) return FALSE;
    {
        std::lock_guard lk(TheCore().mu);
        if (!LockedSpace(hps)) return FALSE;
    }
    // Fixed cells: 12 pixels above the baseline, 4 below.
    LONG w = lCount1 * FONT_CELL_CX;
    // The order is top left, bottom left, top right, bottom right, then the point where following
    // text would start. Three characters in cells 8 wide give w = 24.
    const POINTL box[TXTBOX_COUNT] = {{0, 12}, {0, -4}, {w, 12}, {w, -4}, {w, 0}};
    // The caller may ask for fewer points than there are; a larger count fills only these.
    for (LONG i = 0; i < std::min<LONG>(lCount2, TXTBOX_COUNT); ++i) aptlPoints[i] = box[i];
    return TRUE;
}

BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount, PLONG alTable) {
    std::lock_guard lk(TheCore().mu);
    PresSpace* ps = LockedSpace(hps);
    if (!ps || lCount < 0 || (lCount > 0 && !alTable)) return FALSE;
    // Only the mode is kept, not the table's entries; any format other than LCOLF_RGB switches
    // back to colour indexes.
    ps->rgb = lFormat == LCOLF_RGB;
    LockedLog(ps->hwnd, Fmt("CreateLogColorTable options=0x%x format=%d start=%d count=%d", flOptions,
                            lFormat, lStart, lCount));
    return TRUE;
}

LONG GpiQueryFonts(HPS, ULONG, PCSZ pszFacename, PLONG plReqFonts, LONG lMetricsLength,
                   PFONTMETRICS afmMetrics) {
    EnsureStarted();
    std::vector<std::string> match;
    {
        std::lock_guard lk(TheCore().mu);
        for (const std::string& f : TheCore().faces)
            if (!pszFacename || f == pszFacename) match.push_back(f);
    }
    // With a count of 0 or no count at all, nothing is filled and the result is the number of
    // matching fonts.
    LONG want = plReqFonts ? *plReqFonts : 0;
    LONG filled = 0;
    if (want > 0 && afmMetrics && lMetricsLength > 0) {
        auto* out = reinterpret_cast<BYTE*>(afmMetrics);
        for (; filled < want && filled < LONG(match.size()); ++filled) {
            FONTMETRICS fm{};
            std::snprintf(fm.szFamilyname, FACESIZE, "%s", match[filled].c_str());
            std::snprintf(fm.szFacename, FACESIZE, "%s", match[filled].c_str());
            fm.usCodePage = 850;
            fm.lEmHeight = FONT_CELL_CY;
            fm.lMaxAscender = 12;
            fm.lMaxDescender = 4;
            fm.lAveCharWidth = FONT_CELL_CX;
            fm.lMaxCharInc = FONT_CELL_CX;
            fm.lMaxBaselineExt = FONT_CELL_CY;
            fm.sNominalPointSize = 100;
            fm.lMatch = filled + 1;
            // Entries lie lMetricsLength bytes apart, the size the caller knows. A shorter
            // structure gets only the leading fields, and a longer one keeps its extra bytes
            // untouched.
            size_t n = std::min<size_t>(sizeof fm, size_t(lMetricsLength));
            std::memcpy(out + size_t(filled) * size_t(lMetricsLength), &fm, n);
        }
        *plReqFonts = filled;
    }
    // The number of matches that did not fit: with five matches and room for two, two are filled
    // and 3 is returned.
    return LONG(match.size()) - filled;
}

// --- presentation parameters -------------------------------------------------

namespace {

// Within this range even ids hold colour indexes and odd ids RGB values.
bool IsIndexParam(ULONG id) {
    return id >= PP_FOREGROUNDCOLOR && id <= PP_BORDERCOLORINDEX && id % 2 == 0;
}
bool IsRgbParam(ULONG id) {
    return id >= PP_FOREGROUNDCOLOR && id <= PP_BORDERCOLORINDEX && id % 2 == 1;
}

}  // namespace

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam) {
    if (!pbParam && cbParam) return FALSE;
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        if (!w) return FALSE;
        auto* b = static_cast<const BYTE*>(pbParam);
        // The bytes are copied, so the caller's buffer may go afterwards. A null pointer is
        // accepted only together with a count of 0.
        w->pres[id].assign(b, b + cbParam);
        LockedNotify(hwnd, (ChangeKind::PresParam));
    }
    // Sent after the lock is released. The children are then repainted too, since they inherit
    // parameters that they do not set themselves.
    Notify(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), nullptr);
    WinInvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w || !w->pres.erase(id)) return FALSE;
    LockedNotify(hwnd, (ChangeKind::PresParam));
    return TRUE;
}

namespace os2::pm {

ULONG LockedQueryPresParam(const Window* from, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf,
                           ULONG fs) {
    // Climbs from the window through its parents, stopping before the desktop. The nearest window
    // wins: its id2 is taken even if a parent has id1, and id1 comes first only within one window.
    for (const Window* w = from; w && w->handle != HWND_DESKTOP && w->handle != HWND_OBJECT;
         w = LockedFind(w->parent)) {
        for (ULONG id : {id1, id2}) {
            if (id == 0) continue;
            auto it = w->pres.find(id);
            if (it == w->pres.end()) continue;
            // Works on a copy, so the conversions below leave the stored parameter as it was set.
            std::vector<uint8_t> value = it->second;
            bool toRgb = (id == id1 && (fs & QPF_ID1COLORINDEX)) || (id == id2 && (fs & QPF_ID2COLORINDEX));
            if (value.size() == 4 && (toRgb && IsIndexParam(id))) {
                LONG v;
                std::memcpy(&v, value.data(), 4);
                v = ColorToRgb(v);
                std::memcpy(value.data(), &v, 4);
            } else if (value.size() == 4 && IsRgbParam(id)) {
                // A system colour given where RGB is expected.
                LONG v;
                std::memcpy(&v, value.data(), 4);
                // An RGB value is never negative, so a negative one must be a system colour and is
                // looked up.
                if (v < 0) {
                    v = ColorToRgb(v);
                    std::memcpy(value.data(), &v, 4);
                }
            }
            if (pulId) *pulId = id;
            // A value larger than the buffer is cut, and the result is the number of bytes that
            // fit. With cbBuf 0 the result is 0, though pulId still names the parameter found.
            ULONG n = std::min<ULONG>(cbBuf, ULONG(value.size()));
            if (pbBuf && n) std::memcpy(pbBuf, value.data(), n);
            return n;
        }
        if (fs & QPF_NOINHERIT) break;
    }
    if (pulId) *pulId = 0;
    return 0;
}

}  // namespace os2::pm

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf, ULONG fs) {
    std::lock_guard lk(TheCore().mu);
    // An unknown window gives a null start, for which the search returns 0 and sets the id to 0.
    return LockedQueryPresParam(LockedFind(hwnd), id1, id2, pulId, cbBuf, pbBuf, fs);
}

LONG os2::pm::RgbOfColor(LONG color, bool rgb) {
    // In RGB mode a colour from 0 up is already the value and keeps its low 24 bits, while
    // negative system colours are still looked up. So 2 stays 0x000002 here, but in index mode it
    // is palette entry 2, 0xFF0000.
    if (rgb && color >= 0) return color & 0xFFFFFF;
    return ColorToRgb(color);
}

LONG WinQuerySysColor(HWND, LONG clr, LONG) {
    LONG rgb = SysColorRgb(clr);
    // An unknown system colour is reported as black, so the result is never negative.
    return rgb < 0 ? 0 : rgb;
}
