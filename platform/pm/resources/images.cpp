// Pointers, icons and bitmaps: pictures decoded from their templates into
// handles of their own, so a handle outlives the module it came from.
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "os2/pmres.h"
#include "pm/resources/registry.h"

namespace {

// Bounds of a sound picture; larger sizes are misread templates or
// stretches no screen needs, and would only exhaust memory.
constexpr ULONG kMaxSide = 4096;
constexpr size_t kMaxPalette = 256;

enum class ImageKind { pointer, bitmap };

struct ImageEntry {
    ImageKind kind;
    Os2Image image;
};

class ImageTable {
  public:
    LHANDLE Add(ImageKind kind, Os2Image image) {
        std::lock_guard lock(mutex_);
        LHANDLE handle;
        do {
            handle = next_++;
        } while (handle == NULLHANDLE || entries_.contains(handle));
        entries_.emplace(handle, ImageEntry{kind, std::move(image)});
        return handle;
    }

    bool Remove(ImageKind kind, LHANDLE handle) {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(handle);
        if (it == entries_.end() || it->second.kind != kind) return false;
        entries_.erase(it);
        return true;
    }

    size_t Count(ImageKind kind) {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (const auto& [handle, entry] : entries_)
            if (entry.kind == kind) ++n;
        return n;
    }

    std::optional<Os2Image> Get(ImageKind kind, LHANDLE handle) {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(handle);
        if (it == entries_.end() || it->second.kind != kind) return std::nullopt;
        return it->second.image;
    }

  private:
    std::mutex mutex_;
    // Started away from 0 and from small numbers so that a window id or a
    // count passed by mistake is not taken for a handle.
    LHANDLE next_ = 0x00A00001;
    std::unordered_map<LHANDLE, ImageEntry> entries_;
};

ImageTable& Images() {
    static ImageTable table;
    return table;
}

USHORT BitCountFor(size_t colours) {
    if (colours <= 2) return 1;
    if (colours <= 16) return 4;
    return 8;
}

// Turns the text rows of a template into pixels; nothing for a template
// whose rows do not match its size or that uses a colour it does not list.
std::optional<Os2Image> Decode(const ImageTemplate& tpl) {
    if (tpl.cx == 0 || tpl.cy == 0 || tpl.cx > kMaxSide || tpl.cy > kMaxSide) return std::nullopt;
    if (tpl.rows.size() != tpl.cy || tpl.rows.data() == nullptr) return std::nullopt;
    if (tpl.palette.empty() || tpl.palette.size() > kMaxPalette || tpl.palette.data() == nullptr) {
        return std::nullopt;
    }
    uint32_t colourOf[256];
    bool known[256] = {};
    for (const ImageColor& colour : tpl.palette) {
        const auto key = static_cast<unsigned char>(colour.key);
        if (known[key]) continue;  // the first entry of a key holds
        known[key] = true;
        colourOf[key] = colour.rgb == IMAGE_TRANSPARENT ? 0u : 0xFF000000u | (colour.rgb & 0x00FFFFFFu);
    }
    Os2Image image;
    image.cx = tpl.cx;
    image.cy = tpl.cy;
    image.xHotspot = tpl.xHotspot < tpl.cx ? tpl.xHotspot : 0;
    image.yHotspot = tpl.yHotspot < tpl.cy ? tpl.yHotspot : 0;
    image.cBitCount = BitCountFor(tpl.palette.size());
    image.argb.reserve(size_t{tpl.cx} * tpl.cy);
    for (const char* row : tpl.rows) {
        if (row == nullptr || strnlen(row, size_t{tpl.cx} + 1) != tpl.cx) return std::nullopt;
        for (size_t x = 0; x < tpl.cx; ++x) {
            const auto key = static_cast<unsigned char>(row[x]);
            if (!known[key]) return std::nullopt;
            image.argb.push_back(colourOf[key]);
        }
    }
    return image;
}

// Nearest-neighbour stretch, as a display would show a bitmap loaded at
// another size.
Os2Image Stretch(const Os2Image& from, ULONG cx, ULONG cy) {
    Os2Image to = from;
    to.cx = cx;
    to.cy = cy;
    to.xHotspot = static_cast<USHORT>(ULONG{from.xHotspot} * cx / from.cx);
    to.yHotspot = static_cast<USHORT>(ULONG{from.yHotspot} * cy / from.cy);
    to.argb.assign(size_t{cx} * cy, 0);
    for (ULONG y = 0; y < cy; ++y) {
        const ULONG sy = y * from.cy / cy;
        for (ULONG x = 0; x < cx; ++x) {
            to.argb[size_t{y} * cx + x] = from.argb[size_t{sy} * from.cx + x * from.cx / cx];
        }
    }
    return to;
}

BOOL QueryImage(ImageKind kind, LHANDLE handle, Os2Image* out) {
    if (out == nullptr) return FALSE;
    std::optional<Os2Image> image = Images().Get(kind, handle);
    if (!image) return FALSE;
    *out = std::move(*image);
    return TRUE;
}

}  // namespace

HPOINTER WinLoadPointer(HWND, HMODULE hmod, ULONG idres) {
    const ImageTemplate* tpl = FindImageTemplate(hmod, RT_POINTER, idres);
    if (tpl == nullptr) return NULLHANDLE;
    std::optional<Os2Image> image = Decode(*tpl);
    if (!image) return NULLHANDLE;
    return Images().Add(ImageKind::pointer, std::move(*image));
}

BOOL WinDestroyPointer(HPOINTER hptr) {
    return Images().Remove(ImageKind::pointer, hptr) ? TRUE : FALSE;
}

HBITMAP GpiLoadBitmap(HPS, HMODULE hmod, ULONG idBitmap, LONG lWidth, LONG lHeight) {
    if (lWidth < 0 || lHeight < 0 || ULONG(lWidth) > kMaxSide || ULONG(lHeight) > kMaxSide) return NULLHANDLE;
    const ImageTemplate* tpl = FindImageTemplate(hmod, RT_BITMAP, idBitmap);
    if (tpl == nullptr) return NULLHANDLE;
    std::optional<Os2Image> image = Decode(*tpl);
    if (!image) return NULLHANDLE;
    if (lWidth != 0 && lHeight != 0) *image = Stretch(*image, ULONG(lWidth), ULONG(lHeight));
    return Images().Add(ImageKind::bitmap, std::move(*image));
}

BOOL GpiDeleteBitmap(HBITMAP hbm) {
    return Images().Remove(ImageKind::bitmap, hbm) ? TRUE : FALSE;
}

BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData) {
    if (pbmpData == nullptr) return FALSE;
    const ULONG cbFix = pbmpData->cbFix;
    if (cbFix != sizeof(BITMAPINFOHEADER) && (cbFix < 16 || cbFix > sizeof(BITMAPINFOHEADER2))) return FALSE;
    std::optional<Os2Image> image = Images().Get(ImageKind::bitmap, hbm);
    if (!image) return FALSE;

    if (cbFix == sizeof(BITMAPINFOHEADER)) {
        // The old form has 16-bit sizes, which every loadable size fits.
        BITMAPINFOHEADER old{};
        old.cbFix = cbFix;
        old.cx = static_cast<USHORT>(image->cx);
        old.cy = static_cast<USHORT>(image->cy);
        old.cPlanes = 1;
        old.cBitCount = image->cBitCount;
        std::memcpy(pbmpData, &old, sizeof old);
        return TRUE;
    }
    BITMAPINFOHEADER2 full{};
    full.cbFix = cbFix;
    full.cx = image->cx;
    full.cy = image->cy;
    full.cPlanes = 1;
    full.cBitCount = image->cBitCount;
    full.ulCompression = BCA_UNCOMP;
    full.cbImage = (image->cx * image->cBitCount + 31) / 32 * 4 * image->cy;
    full.cclrUsed = 1u << image->cBitCount;
    // Only the caller's cbFix bytes: a shorter record ends there.
    std::memcpy(pbmpData, &full, cbFix);
    return TRUE;
}

BOOL QueryPointerImage(HPOINTER hptr, Os2Image* out) {
    return QueryImage(ImageKind::pointer, hptr, out);
}

BOOL QueryBitmapImage(HBITMAP hbm, Os2Image* out) {
    return QueryImage(ImageKind::bitmap, hbm, out);
}

size_t LoadedBitmapCount() {
    return Images().Count(ImageKind::bitmap);
}
