// Ids of the program's dialogs, menus, commands, pictures and of the
// controls that the code addresses. Templates and code take the ids from
// here, so the two cannot drift apart. Several dialogs reuse an id for a
// control of their own (504 "~Browse", 1213); those ids have one name per
// dialog.
#pragma once

#include "os2/types.h"

// A control that the code never addresses (labels, most group boxes).
inline constexpr ULONG IDC_NONE = 65535;

// Dialogs and notebook pages.
enum : ULONG {
    IDD_SETTINGS = 202,       // the settings notebook
    IDD_CDROM_INFO = 203,     // what a drive can do and its state
    IDD_WRITING = 204,        // "Writing track"
    IDD_CDDB_LOOKUP = 205,    // "CDDB Connection..."
    IDD_CDDB_MATCHES = 206,   // the inexact-match chooser
    IDD_ABOUT = 207,          // the splash and the About box
    IDD_PAGE_GENERAL = 300,   // "General"
    IDD_PAGE_CDDB = 301,      // "CDDB"
    IDD_PAGE_ID3 = 304,       // "MP3 ID3 Tag"
    IDD_PAGE_ADVANCED = 305,  // "Advanced"
    IDD_PAGE_FILES = 306,     // "Files & Dirs", first page
    IDD_PAGE_MP3 = 307,       // "MP3 Options"
    IDD_PAGE_FILES2 = 308,    // "Files & Dirs", second page
};

// Menus; 101 is also the main frame's icon.
enum : ULONG {
    IDR_MAIN = 101,              // the menu bar and the program's icon
    IDR_POPUP_CONTAINER = 6660,  // the track container's background
    IDR_POPUP_FORMAT = 6661,     // output type
    IDR_POPUP_BITRATE = 6662,    // bitrate
    IDR_POPUP_TRACK = 6663,      // a track record
    MENU_FILE = 701,             // submenu "~File" of the menu bar
    MENU_HELP = 704,             // submenu "~Help" of the menu bar
    MENU_VIEW = 704,             // submenu "View" of 6660 (another menu, the same id)
};

// Commands of the menus and the toolbar.
enum : ULONG {
    CMD_SETTINGS = 505,
    CMD_RESCAN = 506,
    CMD_WRITE_SELECTED = 507,
    CMD_CDDB_LOOKUP = 509,
    CMD_OUTPUT_MENU = 510,
    CMD_PLAY_TRACK = 511,
    CMD_BITRATE_MENU = 512,
    CMD_WRITE_TRACK = 513,
    CMD_ABOUT = 700,
    CMD_EXIT = 703,
    CMD_HELP_INDEX = 705,  // has no handler
    CMD_FORMAT_RAW = 706,
    CMD_FORMAT_MP3 = 707,
    CMD_FORMAT_WAV = 708,
    CMD_SELECT_ALL = 709,
    CMD_VIEW_DETAIL = 720,
    CMD_VIEW_ICON = 730,
    CMD_VIEW_MINI = 731,
    CMD_BITRATE_VBR = 3501,
    CMD_BITRATE_BASE = 3500,  // + the bitrate in kbps: 3532 ("32") to 3820 ("320")
};

// Pointers and bitmaps.
enum : ULONG {
    IDP_AUDIO_TRACK = 800,  // an audio track; also the pointer of a drag
    IDP_DATA_TRACK = 805,
    IDB_CHECK = 1400,    // a capability the drive has
    IDB_CROSS = 1401,    // one it lacks
    IDB_UNKNOWN = 1402,  // the drive's state could not be read
    IDB_PROGRAM = 1403,  // the program's picture (splash, About)
    IDB_TOOL_RESCAN = 5000,
    IDB_TOOL_WRITE = 5001,
    IDB_TOOL_CDDB = 5002,
    IDB_TOOL_SETTINGS = 5003,
    IDB_TOOL_SETTINGS_PRESSED = 5103,  // the settings button's second picture: pressed in
};

// The settings notebook (202).
enum : ULONG {
    IDC_NOTEBOOK = 1000,
};

// The CD-ROM Info dialog (203): a text and a bitmap per capability bit.
enum : ULONG {
    IDC_INFO_DESCRIPTION = 400,
    IDC_INFO_RAW_TEXT = 401,
    IDC_INFO_WRITE_TEXT = 402,
    IDC_INFO_PLAY_TEXT = 403,
    IDC_INFO_INTERLEAVE_TEXT = 404,
    IDC_INFO_PREFETCH_TEXT = 405,
    IDC_INFO_CHANNELS_TEXT = 406,
    IDC_INFO_REDBOOK_TEXT = 407,
    IDC_INFO_XA_TEXT = 408,
    IDC_INFO_CDDA_TEXT = 409,
    IDC_INFO_PLAYING = 410,
    IDC_INFO_LOCKED = 411,
    IDC_INFO_DOOROPEN = 412,
    IDC_INFO_NODISC = 413,
    IDC_INFO_RAW_BMP = 418,
    IDC_INFO_WRITE_BMP = 419,
    IDC_INFO_PLAY_BMP = 420,
    IDC_INFO_INTERLEAVE_BMP = 421,
    IDC_INFO_PREFETCH_BMP = 422,
    IDC_INFO_CHANNELS_BMP = 423,
    IDC_INFO_REDBOOK_BMP = 424,
    IDC_INFO_XA_BMP = 425,
    IDC_INFO_CDDA_BMP = 426,
};

// The writing dialog (204).
enum : ULONG {
    IDC_WRITE_SONG = 456,
    IDC_WRITE_SECTOR = 430,
    IDC_WRITE_SPEED = 441,
    IDC_WRITE_TIME = 442,
    IDC_WRITE_ETA = 443,
    IDC_WRITE_PROGRESS = 6000,
};

// The splash and About box (207).
enum : ULONG {
    IDC_ABOUT_PICTURE = 461,
    IDC_ABOUT_LINE1 = 462,  // the upper credit line
    IDC_ABOUT_LINE2 = 463,
};

// Page "General" (300).
enum : ULONG {
    IDC_GEN_TEST = 501,
    IDC_GEN_BROWSE = 504,
    IDC_GEN_DRIVES = 600,
    IDC_GEN_TEMPDIR = 910,
    IDC_GEN_USERNAME = 911,
    IDC_GEN_HOSTNAME = 912,
};

// The CDDB lookup (205) and the inexact-match chooser (206).
enum : ULONG {
    IDC_CDDB_STATUS = 431,      // the lookup's status text
    IDC_CDDB_MATCHLIST = 1501,  // the matches
};

// Page "CDDB" (301).
enum : ULONG {
    IDC_CDDBPAGE_HTTPGROUP = 303,
    IDC_CDDBPAGE_PROXYADDRLABEL = 448,
    IDC_CDDBPAGE_PROXYPORTLABEL = 449,
    IDC_CDDBPAGE_PROXYGROUP = 450,
    IDC_CDDBPAGE_BROWSE = 504,
    IDC_CDDBPAGE_SERVER = 908,
    IDC_CDDBPAGE_CACHEDIR = 909,
    IDC_CDDBPAGE_PROXYSERVER = 917,
    IDC_CDDBPAGE_HTTPSERVER = 918,
    IDC_CDDBPAGE_HTTPDIR = 919,
    IDC_CDDBPAGE_USEPROXY = 1214,
    IDC_CDDBPAGE_USEHTTP = 1215,
    IDC_CDDBPAGE_PORT = 1300,
    IDC_CDDBPAGE_PROXYPORT = 1309,
};

// Page "MP3 ID3 Tag" (304): four groups of three buttons, a label and a
// pattern field; a field's id is its label's + 468.
enum : ULONG {
    IDC_ID3_ARTISTGROUP = 415,
    IDC_ID3_ALBUMGROUP = 416,
    IDC_ID3_COMMENTGROUP = 417,
    IDC_ID3_TITLEGROUP = 451,
    IDC_ID3_COMMENT_LABEL = 452,
    IDC_ID3_TITLE_LABEL = 453,
    IDC_ID3_ARTIST_LABEL = 454,
    IDC_ID3_ALBUM_LABEL = 455,
    IDC_ID3_COMMENT_TEXT = 920,
    IDC_ID3_TITLE_TEXT = 921,
    IDC_ID3_ARTIST_TEXT = 922,
    IDC_ID3_ALBUM_TEXT = 923,
    IDC_ID3_TITLE_CDDB = 1216,
    IDC_ID3_TITLE_PATTERN = 1217,
    IDC_ID3_TITLE_EMPTY = 1218,
    IDC_ID3_ARTIST_CDDB = 1219,
    IDC_ID3_ARTIST_PATTERN = 1220,
    IDC_ID3_ARTIST_EMPTY = 1221,
    IDC_ID3_ALBUM_CDDB = 1222,
    IDC_ID3_ALBUM_PATTERN = 1223,
    IDC_ID3_ALBUM_EMPTY = 1224,
    IDC_ID3_COMMENT_CDDB = 1225,
    IDC_ID3_COMMENT_PATTERN = 1226,
    IDC_ID3_COMMENT_EMPTY = 1227,
};

// Page "Advanced" (305).
enum : ULONG {
    IDC_ADV_PRIOGROUP = 432,
    IDC_ADV_CLASSLABEL = 433,
    IDC_ADV_DELTALABEL = 434,
    IDC_ADV_ENCLABEL = 435,
    IDC_ADV_GRABLABEL = 438,
    IDC_ADV_JITTERGROUP = 439,
    IDC_ADV_JITTERLABEL = 440,
    IDC_ADV_PRIOAUTO = 1211,
    IDC_ADV_DEJITTER = 1212,
    IDC_ADV_CONTAFTERFAIL = 1213,
    IDC_ADV_GRABCLASS = 1301,
    IDC_ADV_GRABDELTA = 1302,
    IDC_ADV_ENCCLASS = 1303,
    IDC_ADV_ENCDELTA = 1304,
    IDC_ADV_SECBURST = 1305,
    IDC_ADV_SECRETRY = 1306,
    IDC_ADV_SPINDELAY = 1307,
    IDC_ADV_JITTRETRY = 1308,
};

// Page "Files & Dirs", first page (306).
enum : ULONG {
    IDC_FILES_DIRSAMPLE = 444,
    IDC_FILES_FILESAMPLE = 445,
    IDC_FILES_SAMPLELABEL = 446,
    IDC_FILES_PATTERNLABEL = 447,
    IDC_FILES_BROWSE = 504,
    IDC_FILES_DIRPATTERN = 914,
    IDC_FILES_FILEPATTERN = 915,
    IDC_FILES_DIRECTORY = 916,
    IDC_FILES_CREATEDIRS = 1213,
};

// Page "MP3 Options" (307).
enum : ULONG {
    IDC_MP3_VBRGROUP = 457,
    IDC_MP3_MINLABEL = 458,
    IDC_MP3_MAXLABEL = 459,
    IDC_MP3_OPTGROUP = 460,
    IDC_MP3_VBRQLABEL = 464,
    IDC_MP3_FIND = 514,
    IDC_MP3_PLUGIN = 924,
    IDC_MP3_ORIGINAL = 1201,
    IDC_MP3_COPYRIGHT = 1202,
    IDC_MP3_MONO = 1229,
    IDC_MP3_STEREO = 1230,
    IDC_MP3_JOINT = 1231,
    IDC_MP3_USEVBR = 1232,
    IDC_MP3_VBRHEADER = 1233,
    IDC_MP3_MINBITRATE = 1311,
    IDC_MP3_MAXBITRATE = 1312,
    IDC_MP3_VBRQUALITY = 1313,
    IDC_MP3_ENCQUALITY = 1314,
};

// Page "Files & Dirs", second page (308).
enum : ULONG {
    IDC_FILES2_DIRSGROUP = 108,
    IDC_FILES2_REPLACEWITH = 925,
    IDC_FILES2_FILES_ASIS = 1124,
    IDC_FILES2_FILES_LOWER = 1125,
    IDC_FILES2_FILES_UPPER = 1126,
    IDC_FILES2_DIRS_ASIS = 1127,
    IDC_FILES2_DIRS_LOWER = 1128,
    IDC_FILES2_DIRS_UPPER = 1129,
    IDC_FILES2_REPLACE = 1234,
};
