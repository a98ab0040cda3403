// The catalogue of RIPWELL.INI: every application and key the program
// stores, with its storage form, the default its settings page shows and,
// for numbers, the range the program stores.
//
// Readers and pages name keys only through these records and read and
// write them through settings_access.h, so a key, its range and its
// defaults are spelled once. How values are stored, counted as missing and
// deleted is the profile access layer's business (ini.h).
#pragma once

#include <limits>
#include <optional>

#include "os2/types.h"

// The one profile file, in the current directory.
inline constexpr char INI_FILE_NAME[] = "RIPWELL.INI";

enum SettingForm : ULONG {
    SETTING_NUMBER,  // 32-bit signed, 4 bytes; missing unless exactly 4 bytes are stored
    SETTING_TEXT,    // text and its NUL as binary data; an empty text is the NUL alone
    SETTING_STRING,  // a profile string; writing the empty text deletes the key
};

// One key of the catalogue. `numDefault` holds for numbers, `textDefault`
// for texts and strings; a text default of none means the page computes
// it (see the key's comment).
//
// A number outside min to max is one the program never stores: every
// reader counts it as missing, so a damaged profile cannot make a retry
// sleep for days or a port name nothing. The program's readers other than
// the settings pages take `readerDefault` for a missing number where it
// has one, else `numDefault`.
struct SettingKey {
    const char* app;
    const char* key;
    SettingForm form;
    LONG numDefault = 0;
    const char* textDefault = nullptr;
    LONG min = std::numeric_limits<LONG>::min();
    LONG max = std::numeric_limits<LONG>::max();
    std::optional<LONG> readerDefault = std::nullopt;
};

// Applications.
inline constexpr char APP_GENERAL[] = "General";
inline constexpr char APP_ADVANCED[] = "Advanced";
inline constexpr char APP_FILES[] = "Files";
inline constexpr char APP_FILES2[] = "Files2";
inline constexpr char APP_MP3[] = "MP3";
inline constexpr char APP_CDDB[] = "CDDB";
inline constexpr char APP_ID3[] = "ID3";
inline constexpr char APP_VIEW[] = "View";
inline constexpr char APP_POSITION[] = "Position";        // the main window
inline constexpr char APP_SETTINGSPOS[] = "SettingsPos";  // the settings notebook dialog

// The five keys of a window position (ini.h).
inline constexpr char KEY_POS_STATE[] = "state";
inline constexpr char KEY_POS_X[] = "x";
inline constexpr char KEY_POS_Y[] = "y";
inline constexpr char KEY_POS_CX[] = "cx";
inline constexpr char KEY_POS_CY[] = "cy";

// Texts that several keys take as their default.
inline constexpr char DEFAULT_USER_NAME[] = "anonymous";
inline constexpr char DEFAULT_HOST_NAME[] = "localhost";  // the placeholder host name
inline constexpr char DEFAULT_CDDB_SERVER[] = "gnudb.gnudb.org";
inline constexpr LONG DEFAULT_CDDB_PORT = 8880;
inline constexpr char DEFAULT_CDDB_HTTPDIR[] = "/~cddb/cddb.cgi";

// --- General ---------------------------------------------------------------
// 0-based drive index of the CD-ROM module; -1 when the page's list had no
// selection. Every reader takes 0 when it is missing.
inline constexpr SettingKey SK_GENERAL_CDROM = {APP_GENERAL, "CD-ROM", SETTING_NUMBER, 0, nullptr};
// Default: the environment's TEMP, else TMP, else TMPDIR, else empty (EnvQueryTempDir).
inline constexpr SettingKey SK_GENERAL_TEMPDIR = {APP_GENERAL, "TempDir", SETTING_TEXT, 0, nullptr};
inline constexpr SettingKey SK_GENERAL_USERNAME = {APP_GENERAL, "UserName", SETTING_TEXT, 0,
                                                   DEFAULT_USER_NAME};
inline constexpr SettingKey SK_GENERAL_HOSTNAME = {APP_GENERAL, "HostName", SETTING_TEXT, 0,
                                                   DEFAULT_HOST_NAME};
// "WAV", "RAW" or "MP3", read with a 4-byte buffer.
inline constexpr SettingKey SK_GENERAL_FORMAT = {APP_GENERAL, "Format", SETTING_STRING, 0, "WAV"};
inline constexpr ULONG FORMAT_READ_SIZE = 4;
// kbps as decimal text ("32" to "320") or "VBR", which reads as 0.
inline constexpr SettingKey SK_GENERAL_BITRATE = {APP_GENERAL, "Bitrate", SETTING_STRING, 0, "128"};

// --- Advanced (numbers) -----------------------------------------------------
// Priority classes 0 (no change) to 4, deltas -31 to 31.
inline constexpr LONG ADVANCED_CLASS_MAX = 4;
inline constexpr LONG ADVANCED_DELTA_MIN = -31;
inline constexpr LONG ADVANCED_DELTA_MAX = 31;
inline constexpr LONG ADVANCED_COUNT_MAX = 999;  // SecRetry, SpinDelay, JittRetry
inline constexpr SettingKey SK_ADVANCED_PRIOAUTO = {APP_ADVANCED, "PrioAuto", SETTING_NUMBER, 1, nullptr};
inline constexpr SettingKey SK_ADVANCED_GRABCLASS = {.app = APP_ADVANCED,
                                                     .key = "GrabClass",
                                                     .form = SETTING_NUMBER,
                                                     .numDefault = 0,
                                                     .min = 0,
                                                     .max = ADVANCED_CLASS_MAX};
inline constexpr SettingKey SK_ADVANCED_GRABDELTA = {.app = APP_ADVANCED,
                                                     .key = "GrabDelta",
                                                     .form = SETTING_NUMBER,
                                                     .numDefault = 0,
                                                     .min = ADVANCED_DELTA_MIN,
                                                     .max = ADVANCED_DELTA_MAX};
inline constexpr SettingKey SK_ADVANCED_ENCCLASS = {.app = APP_ADVANCED,
                                                    .key = "EncClass",
                                                    .form = SETTING_NUMBER,
                                                    .numDefault = 1,
                                                    .min = 0,
                                                    .max = ADVANCED_CLASS_MAX};
inline constexpr SettingKey SK_ADVANCED_ENCDELTA = {.app = APP_ADVANCED,
                                                    .key = "EncDelta",
                                                    .form = SETTING_NUMBER,
                                                    .numDefault = 0,
                                                    .min = ADVANCED_DELTA_MIN,
                                                    .max = ADVANCED_DELTA_MAX};
// Sectors per burst.
inline constexpr SettingKey SK_ADVANCED_SECBURST = {
    .app = APP_ADVANCED, .key = "SecBurst", .form = SETTING_NUMBER, .numDefault = 27, .min = 1, .max = 27};
inline constexpr SettingKey SK_ADVANCED_SECRETRY = {.app = APP_ADVANCED,
                                                    .key = "SecRetry",
                                                    .form = SETTING_NUMBER,
                                                    .numDefault = 20,
                                                    .min = 0,
                                                    .max = ADVANCED_COUNT_MAX};
inline constexpr SettingKey SK_ADVANCED_SPINDELAY = {.app = APP_ADVANCED,
                                                     .key = "SpinDelay",
                                                     .form = SETTING_NUMBER,
                                                     .numDefault = 0,
                                                     .min = 0,
                                                     .max = ADVANCED_COUNT_MAX};
inline constexpr SettingKey SK_ADVANCED_JITTEROPTS = {APP_ADVANCED, "JitterOpts", SETTING_NUMBER, 0, nullptr};
inline constexpr SettingKey SK_ADVANCED_JITTRETRY = {.app = APP_ADVANCED,
                                                     .key = "JittRetry",
                                                     .form = SETTING_NUMBER,
                                                     .numDefault = 10,
                                                     .min = 0,
                                                     .max = ADVANCED_COUNT_MAX};
inline constexpr SettingKey SK_ADVANCED_CONTAFTERFAIL = {APP_ADVANCED, "ContAfterFail", SETTING_NUMBER, 0,
                                                         nullptr};

// --- Files ------------------------------------------------------------------
inline constexpr SettingKey SK_FILES_DIRPATTERN = {APP_FILES, "DirPattern", SETTING_TEXT, 0, "%a - %t"};
inline constexpr SettingKey SK_FILES_FILEPATTERN = {APP_FILES, "FilePattern", SETTING_TEXT, 0,
                                                    "%a - %n - %s"};
// Default: the current drive and directory (PathQueryCurrentDir).
inline constexpr SettingKey SK_FILES_DIRECTORY = {APP_FILES, "Directory", SETTING_TEXT, 0, nullptr};
// Acts only on exactly 1.
inline constexpr SettingKey SK_FILES_CREATEDIRS = {APP_FILES, "CreateDirs", SETTING_NUMBER, 0, nullptr};

// --- Files2 -----------------------------------------------------------------
inline constexpr LONG FILESCASE_KEEP = 1124;
inline constexpr LONG FILESCASE_LOWER = 1125;
inline constexpr LONG FILESCASE_UPPER = 1126;
inline constexpr LONG DIRSCASE_KEEP = 1127;
inline constexpr LONG DIRSCASE_LOWER = 1128;
inline constexpr LONG DIRSCASE_UPPER = 1129;
inline constexpr SettingKey SK_FILES2_FILESCASE = {APP_FILES2, "FilesCase", SETTING_NUMBER, FILESCASE_KEEP,
                                                   nullptr};
inline constexpr SettingKey SK_FILES2_DIRSCASE = {APP_FILES2, "DirsCase", SETTING_NUMBER, DIRSCASE_KEEP,
                                                  nullptr};
// One character; empty: blanks are removed instead of replaced.
inline constexpr SettingKey SK_FILES2_REPLACEWITH = {APP_FILES2, "ReplaceWith", SETTING_TEXT, 0, ""};
// Acts only on exactly 1.
inline constexpr SettingKey SK_FILES2_REPLACE = {APP_FILES2, "Replace", SETTING_NUMBER, 0, nullptr};

// --- MP3 --------------------------------------------------------------------
// Full path of the encoder plug-in; empty: no MP3 output.
inline constexpr SettingKey SK_MP3_PLUGIN = {APP_MP3, "Plugin", SETTING_TEXT, 0, ""};
inline constexpr LONG CHANNELS_MONO = 1229;
inline constexpr LONG CHANNELS_STEREO = 1230;
inline constexpr LONG CHANNELS_JOINT = 1231;
inline constexpr SettingKey SK_MP3_CHANNELS = {.app = APP_MP3,
                                               .key = "Channels",
                                               .form = SETTING_NUMBER,
                                               .numDefault = CHANNELS_JOINT,
                                               .min = CHANNELS_MONO,
                                               .max = CHANNELS_JOINT};
inline constexpr SettingKey SK_MP3_ORIGINAL = {APP_MP3, "Original", SETTING_NUMBER, 0, nullptr};
inline constexpr SettingKey SK_MP3_PROTECTED = {APP_MP3, "Protected", SETTING_NUMBER, 0, nullptr};
inline constexpr SettingKey SK_MP3_USEVBR = {APP_MP3, "UseVBR", SETTING_NUMBER, 0, nullptr};
inline constexpr SettingKey SK_MP3_CREATEVBRTAG = {APP_MP3, "CreateVBRTAG", SETTING_NUMBER, 0, nullptr};
inline constexpr LONG MP3_QUALITY_MAX = 9;
// The plug-in loader takes the best variable quality when none is stored.
inline constexpr SettingKey SK_MP3_VBRQUALITY = {.app = APP_MP3,
                                                 .key = "VBRQuality",
                                                 .form = SETTING_NUMBER,
                                                 .numDefault = 3,
                                                 .min = 0,
                                                 .max = MP3_QUALITY_MAX,
                                                 .readerDefault = 0};
inline constexpr SettingKey SK_MP3_ENCODERQUALITY = {.app = APP_MP3,
                                                     .key = "EncoderQuality",
                                                     .form = SETTING_NUMBER,
                                                     .numDefault = 5,
                                                     .min = 0,
                                                     .max = MP3_QUALITY_MAX};

// The 14 bitrates (kbps) that the bitrate indexes name.
inline constexpr ULONG MP3_BITRATE_COUNT = 14;
inline constexpr LONG MP3_BITRATES[MP3_BITRATE_COUNT] = {32,  40,  48,  56,  64,  80,  96,
                                                         112, 128, 160, 192, 224, 256, 320};
// The index of a bitrate of the list; -1 for none of them.
constexpr LONG Mp3BitrateIndexOf(LONG kbps) {
    for (ULONG i = 0; i < MP3_BITRATE_COUNT; ++i)
        if (MP3_BITRATES[i] == kbps) return LONG(i);
    return -1;
}
// Indexes into MP3_BITRATES. The page's list starts at 32 kbps, but the
// plug-in loader takes 160 kbps for a missing minimum; a missing maximum
// is 192 kbps for both, as OK would otherwise store 32 kbps and make every
// variable bitrate 32 kbps.
inline constexpr SettingKey SK_MP3_MINIMUMBITRATE = {.app = APP_MP3,
                                                     .key = "MinimumBitrate",
                                                     .form = SETTING_NUMBER,
                                                     .numDefault = 0,
                                                     .min = 0,
                                                     .max = MP3_BITRATE_COUNT - 1,
                                                     .readerDefault = Mp3BitrateIndexOf(160)};
inline constexpr SettingKey SK_MP3_MAXIMUMBITRATE = {.app = APP_MP3,
                                                     .key = "MaximumBitrate",
                                                     .form = SETTING_NUMBER,
                                                     .numDefault = Mp3BitrateIndexOf(192),
                                                     .min = 0,
                                                     .max = MP3_BITRATE_COUNT - 1};

// --- CDDB -------------------------------------------------------------------
// Default: the current drive and directory (PathQueryCurrentDir).
inline constexpr SettingKey SK_CDDB_DIRECTORY = {APP_CDDB, "Directory", SETTING_TEXT, 0, nullptr};
inline constexpr SettingKey SK_CDDB_SERVER = {APP_CDDB, "Server", SETTING_TEXT, 0, DEFAULT_CDDB_SERVER};
// The ports a connection can use: a 16-bit number, and 0 names none.
inline constexpr LONG CDDB_PORT_MIN = 1;
inline constexpr LONG CDDB_PORT_MAX = 65535;
inline constexpr SettingKey SK_CDDB_PORT = {.app = APP_CDDB,
                                            .key = "Port",
                                            .form = SETTING_NUMBER,
                                            .numDefault = DEFAULT_CDDB_PORT,
                                            .min = CDDB_PORT_MIN,
                                            .max = CDDB_PORT_MAX};
inline constexpr SettingKey SK_CDDB_USEHTTP = {APP_CDDB, "UseHTTP", SETTING_NUMBER, 0, nullptr};
inline constexpr SettingKey SK_CDDB_HTTPSERVER = {APP_CDDB, "HTTPServer", SETTING_TEXT, 0,
                                                  DEFAULT_CDDB_SERVER};
inline constexpr SettingKey SK_CDDB_HTTPDIR = {APP_CDDB, "HTTPDir", SETTING_TEXT, 0, DEFAULT_CDDB_HTTPDIR};
inline constexpr SettingKey SK_CDDB_USEPROXY = {APP_CDDB, "UseProxy", SETTING_NUMBER, 0, nullptr};
inline constexpr SettingKey SK_CDDB_PROXYSERVER = {APP_CDDB, "ProxyServer", SETTING_TEXT, 0, ""};
inline constexpr SettingKey SK_CDDB_PROXYPORT = {.app = APP_CDDB,
                                                 .key = "ProxyPort",
                                                 .form = SETTING_NUMBER,
                                                 .numDefault = 80,
                                                 .min = CDDB_PORT_MIN,
                                                 .max = CDDB_PORT_MAX};

// --- ID3 --------------------------------------------------------------------
inline constexpr LONG ID3_TITLE_CDDB = 1216;
inline constexpr LONG ID3_TITLE_PATTERN = 1217;
inline constexpr LONG ID3_TITLE_EMPTY = 1218;
inline constexpr LONG ID3_ARTIST_REQUEST = 1219;
inline constexpr LONG ID3_ARTIST_PATTERN = 1220;
inline constexpr LONG ID3_ARTIST_EMPTY = 1221;
inline constexpr LONG ID3_ALBUM_REQUEST = 1222;
inline constexpr LONG ID3_ALBUM_PATTERN = 1223;
inline constexpr LONG ID3_ALBUM_EMPTY = 1224;
inline constexpr LONG ID3_COMMENT_CDDB = 1225;
inline constexpr LONG ID3_COMMENT_PATTERN = 1226;
inline constexpr LONG ID3_COMMENT_EMPTY = 1227;
inline constexpr SettingKey SK_ID3_TITLEOPTION = {APP_ID3, "TitleOption", SETTING_NUMBER, ID3_TITLE_CDDB,
                                                  nullptr};
inline constexpr SettingKey SK_ID3_ARTISTOPTION = {APP_ID3, "ArtistOption", SETTING_NUMBER,
                                                   ID3_ARTIST_REQUEST, nullptr};
inline constexpr SettingKey SK_ID3_ALBUMOPTION = {APP_ID3, "AlbumOption", SETTING_NUMBER, ID3_ALBUM_REQUEST,
                                                  nullptr};
// The page offers the pattern, but a tag gets a comment only when the
// pattern choice is stored.
inline constexpr SettingKey SK_ID3_COMMENTOPTION = {.app = APP_ID3,
                                                    .key = "CommentOption",
                                                    .form = SETTING_NUMBER,
                                                    .numDefault = ID3_COMMENT_PATTERN,
                                                    .readerDefault = ID3_COMMENT_EMPTY};
inline constexpr SettingKey SK_ID3_TITLEPATTERN = {APP_ID3, "TitlePattern", SETTING_TEXT, 0, ""};
inline constexpr SettingKey SK_ID3_ARTISTPATTERN = {APP_ID3, "ArtistPattern", SETTING_TEXT, 0, ""};
inline constexpr SettingKey SK_ID3_ALBUMPATTERN = {APP_ID3, "AlbumPattern", SETTING_TEXT, 0, ""};
inline constexpr SettingKey SK_ID3_COMMENTPATTERN = {APP_ID3, "CommentPattern", SETTING_TEXT, 0,
                                                     "encoded using Ripwell!"};

// --- View (numbers) ---------------------------------------------------------
inline constexpr LONG VIEW_DETAIL = 720;  // menu command ids
inline constexpr LONG VIEW_ICON = 730;
inline constexpr LONG VIEW_MINIICONS_CMD = 731;
inline constexpr LONG MINIICONS_CHECKED = 0x2000;  // the menu item's check-mark attribute
inline constexpr SettingKey SK_VIEW_VIEW = {APP_VIEW, "View", SETTING_NUMBER, VIEW_ICON, nullptr};
inline constexpr SettingKey SK_VIEW_MINIICONS = {APP_VIEW, "MiniIcons", SETTING_NUMBER, 0, nullptr};

// --- Position and SettingsPos -----------------------------------------------
inline constexpr LONG WINPOS_STATE_NORMAL = 0;
inline constexpr LONG WINPOS_STATE_MINIMIZED = 0x400;
inline constexpr LONG WINPOS_STATE_MAXIMIZED = 0x800;
