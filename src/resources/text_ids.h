// Ids of the program's string and message tables. The language library
// carries its texts under the same ids.
#pragma once

#include "os2/types.h"

// String table: menu bar texts and the main window's field labels.
enum : ULONG {
    IDS_MENU_FILE = 3003,
    IDS_MENU_SETTINGS = 3004,
    IDS_MENU_EXIT = 3006,
    IDS_MENU_HELP = 3007,
    IDS_MENU_HELPINDEX = 3008,
    IDS_MENU_PRODUCTINFO = 3009,
    IDS_LABEL_TITLE = 3101,
    IDS_LABEL_ARTIST = 3102,
};

// Message table: the texts of the CD-ROM module's result codes (same ids
// as the codes; 307 has none) and of the start-up failure boxes.
enum : ULONG {
    IDM_CDU001 = 301,
    IDM_CDU002 = 302,
    IDM_CDU003 = 303,
    IDM_CDU004 = 304,
    IDM_CDU005 = 305,
    IDM_CDU006 = 306,
    IDM_CDU008 = 308,
    IDM_CDU009 = 309,
    IDM_CDU010 = 310,
    IDM_CDU011 = 311,
    IDM_CDU012 = 312,
    IDM_CDU013 = 313,
    IDM_ERROR_CAPTION = 2001,
    IDM_NO_MSGQUEUE = 2013,
    IDM_NO_REGISTER = 2014,
    IDM_NO_WINDOW = 2015,
    IDM_NO_CDROM_INIT = 2018,
    IDM_ALREADY_RUNNING = 2019,
    IDM_DRAG_ERROR = 2043,
};
