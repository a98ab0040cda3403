/*
 * Holds the program's string and message texts as two constant arrays of id and text, and
 * publishes each through a constant span. The arrays are private to this file, so other code
 * reaches them only through the spans. Including the header matters here: its extern declarations
 * give the constants external linkage.
 */
#include "resources/text_tables.h"

#include "resources/text_ids.h"

// The texts are the program's own, spelling included.
namespace {

// The tilde marks the letter that selects a menu item, as the i in "Help ~index". The two field
// labels have none.
constexpr StringTableEntry kStrings[] = {
    {IDS_MENU_FILE, "~File"},
    {IDS_MENU_SETTINGS, "~Settings"},
    {IDS_MENU_EXIT, "~Exit"},
    {IDS_MENU_HELP, "~Help"},
    {IDS_MENU_HELPINDEX, "Help ~index"},
    {IDS_MENU_PRODUCTINFO, "~Product information..."},
    {IDS_LABEL_TITLE, "Title:"},
    {IDS_LABEL_ARTIST, "Artist:"},
};

// No message 307: that code has no text.
constexpr MessageTableEntry kMessages[] = {
    {IDM_CDU001, "Error CDU001: No CD disk in drive"},
    {IDM_CDU002, "Error CDU002: Invalid disk"},
    {IDM_CDU003, "Error CDU003: Invalid track"},
    {IDM_CDU004, "Error CDU004: No audio in disk"},
    {IDM_CDU005, "Error CDU005: Out of memory!"},
    {IDM_CDU006, "Error CDU006: CD-ROM helper Module not initialized!?"},
    {IDM_CDU008, "Error CDU008: CD-ROM Device is already in use"},
    {IDM_CDU009, "Error CDU009: Can not find any CD-ROM device!\n Click OK to Exit Ripwell!"},
    {IDM_CDU010, "Error CDU010: Can not find demand sector"},
    {IDM_CDU011, "Error CDU011: Oopps. Internal error"},
    {IDM_CDU012, "Error CDU012: CD-ROM Module not initialized!?"},
    {IDM_CDU013, "Error CDU013: Your CD-ROM dont accept CD-DA format!\nClick OK to Exit Ripwell!"},
    {IDM_ERROR_CAPTION, "Ripwell Error!!!"},
    {IDM_NO_MSGQUEUE, "Can not create message queue!"},
    {IDM_NO_REGISTER, "Can not register window class!"},
    {IDM_NO_WINDOW, "Can not create window!"},
    {IDM_NO_CDROM_INIT, "Can not initialize CD-ROM module!"},
    {IDM_ALREADY_RUNNING, "Another copy of Ripwell is runing!"},
    {IDM_DRAG_ERROR, "Error querying drag item."},
};

}  // namespace

// The spans view the arrays without copying and take their length from them, so a new row needs no
// count changed.
const std::span<const StringTableEntry> ResStringTable = kStrings;
const std::span<const MessageTableEntry> ResMessageTable = kMessages;
