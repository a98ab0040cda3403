// The menu bar and the four pop-up menus of the main window. The menu
// bar's texts are empty here: start-up sets them from the language texts.
// The check marks and disabled states are the starting state the commands
// rely on (the view and mini-icon choice, whether MP3 and VBR are offered).
#include "os2/pmmenu.h"
#include "resources/resource_ids.h"
#include "resources/resource_tables.h"

namespace {

constexpr MenuItemTemplate Item(ULONG id, const char* text, USHORT attributes = 0) {
    return {.id = id, .pszText = text, .afStyle = MIS_TEXT, .afAttribute = attributes};
}

constexpr MenuItemTemplate Submenu(ULONG id, const char* text, std::span<const MenuItemTemplate> items) {
    return {.id = id, .pszText = text, .afStyle = MIS_TEXT | MIS_SUBMENU, .submenu = items};
}

constexpr MenuItemTemplate kSeparator = {.afStyle = MIS_SEPARATOR};

// 101: the menu bar. "~Help" becomes a button item set apart at the right
// end at start-up, when its texts are set.
constexpr MenuItemTemplate kFileItems[] = {
    Item(CMD_SETTINGS, ""),
    kSeparator,
    Item(CMD_EXIT, ""),
};
constexpr MenuItemTemplate kHelpItems[] = {
    Item(CMD_HELP_INDEX, ""),
    kSeparator,
    Item(CMD_ABOUT, ""),
};
constexpr MenuItemTemplate kMenuBar[] = {
    Submenu(MENU_FILE, "", kFileItems),
    Submenu(MENU_HELP, "", kHelpItems),
};

// 6660: the track container's background. Both views start checked; the
// saved view (or the icon view) is chosen at start-up.
constexpr MenuItemTemplate kViewItems[] = {
    Item(CMD_VIEW_DETAIL, "Detail View", MIA_CHECKED),
    Item(CMD_VIEW_ICON, "Icon View", MIA_CHECKED),
    kSeparator,
    Item(CMD_VIEW_MINI, "Mini Icons", MIA_CHECKED),
};
constexpr MenuItemTemplate kContainerItems[] = {
    Submenu(MENU_VIEW, "View", kViewItems),
    kSeparator,
    Item(CMD_RESCAN, "Rescan drive"),
    Item(CMD_WRITE_SELECTED, "Write selected track(s)"),
    kSeparator,
    Item(CMD_SETTINGS, "Settings"),
    kSeparator,
    Item(CMD_SELECT_ALL, "Select all"),
};

// 6661: the output type; MP3 is offered once an encoder plug-in is found.
constexpr MenuItemTemplate kFormatItems[] = {
    Item(CMD_FORMAT_WAV, "WAV"),
    Item(CMD_FORMAT_RAW, "RAW"),
    Item(CMD_FORMAT_MP3, "MP3", MIA_DISABLED),
};

// 6662: the bitrates, each under 3500 + its kbps; VBR is offered once the
// plug-in supports it and the MP3 options ask for it.
constexpr MenuItemTemplate kBitrateItems[] = {
    Item(CMD_BITRATE_BASE + 32, "32"),
    Item(CMD_BITRATE_BASE + 40, "40"),
    Item(CMD_BITRATE_BASE + 48, "48"),
    Item(CMD_BITRATE_BASE + 56, "56"),
    Item(CMD_BITRATE_BASE + 64, "64"),
    Item(CMD_BITRATE_BASE + 80, "80"),
    Item(CMD_BITRATE_BASE + 96, "96"),
    Item(CMD_BITRATE_BASE + 112, "112"),
    Item(CMD_BITRATE_BASE + 128, "128"),
    Item(CMD_BITRATE_BASE + 160, "160"),
    Item(CMD_BITRATE_BASE + 192, "192"),
    Item(CMD_BITRATE_BASE + 224, "224"),
    Item(CMD_BITRATE_BASE + 256, "256"),
    Item(CMD_BITRATE_BASE + 320, "320"),
    kSeparator,
    Item(CMD_BITRATE_VBR, "VBR", MIA_DISABLED),
};

// 6663: a track record.
constexpr MenuItemTemplate kTrackItems[] = {
    Item(CMD_WRITE_TRACK, "Write this track"),
    Item(CMD_PLAY_TRACK, "Play this track"),
};

constexpr MenuTemplate kMenus[] = {
    {.id = IDR_MAIN, .items = kMenuBar},
    {.id = IDR_POPUP_CONTAINER, .items = kContainerItems},
    {.id = IDR_POPUP_FORMAT, .items = kFormatItems},
    {.id = IDR_POPUP_BITRATE, .items = kBitrateItems},
    {.id = IDR_POPUP_TRACK, .items = kTrackItems},
};

}  // namespace

const std::span<const MenuTemplate> ResMenuTable = kMenus;
