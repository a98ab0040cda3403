// Standard window classes, the messages, styles and notifications of the
// buttons, statics, entry fields, list and combo boxes, multi-line entry
// fields and spin buttons, and the styles of the other standard controls.
#pragma once

#include "os2/types.h"

// Standard class names. PM names its classes by small numbers: "#3" is
// WC_BUTTON. The names are texts here so that constant dialog templates can
// hold them; the window manager also takes the number dressed as a pointer
// (0xFFFF0003), the form PM programs pass.
#define WC_FRAME "#1"
#define WC_COMBOBOX "#2"
#define WC_BUTTON "#3"
#define WC_MENU "#4"
#define WC_STATIC "#5"
#define WC_ENTRYFIELD "#6"
#define WC_LISTBOX "#7"
#define WC_SCROLLBAR "#8"
#define WC_TITLEBAR "#9"
#define WC_MLE "#10"
#define WC_SPINBUTTON "#32"
#define WC_CONTAINER "#37"
#define WC_NOTEBOOK "#40"

// Buttons.
inline constexpr ULONG BS_PUSHBUTTON = 0x0000;
inline constexpr ULONG BS_CHECKBOX = 0x0001;
inline constexpr ULONG BS_AUTOCHECKBOX = 0x0002;
inline constexpr ULONG BS_RADIOBUTTON = 0x0003;
inline constexpr ULONG BS_AUTORADIOBUTTON = 0x0004;
inline constexpr ULONG BS_3STATE = 0x0005;
inline constexpr ULONG BS_AUTO3STATE = 0x0006;
inline constexpr ULONG BS_USERBUTTON = 0x0007;
inline constexpr ULONG BS_PRIMARYSTYLES = 0x000F;
inline constexpr ULONG BS_BITMAP = 0x0040;
inline constexpr ULONG BS_ICON = 0x0080;
inline constexpr ULONG BS_HELP = 0x0100;
inline constexpr ULONG BS_SYSCOMMAND = 0x0200;
inline constexpr ULONG BS_DEFAULT = 0x0400;
inline constexpr ULONG BS_NOPOINTERFOCUS = 0x0800;
inline constexpr ULONG BS_NOBORDER = 0x1000;
inline constexpr ULONG BS_AUTOSIZE = 0x4000;
inline constexpr ULONG BM_CLICK = 0x0120;
inline constexpr ULONG BM_QUERYCHECKINDEX = 0x0121;
inline constexpr ULONG BM_QUERYHILITE = 0x0122;
inline constexpr ULONG BM_SETHILITE = 0x0123;
inline constexpr ULONG BM_QUERYCHECK = 0x0124;
inline constexpr ULONG BM_SETCHECK = 0x0125;
inline constexpr ULONG BM_SETDEFAULT = 0x0126;
inline constexpr USHORT BN_CLICKED = 1;
inline constexpr USHORT BN_DBLCLICKED = 2;
inline constexpr USHORT BN_PAINT = 3;

// Entry fields. A new field takes at most ENTRYFIELD_DEFAULT_LIMIT
// characters until EM_SETTEXTLIMIT; a longer text (typed or set) is cut.
inline constexpr ULONG ES_LEFT = 0x0000;
inline constexpr ULONG ES_CENTER = 0x0001;
inline constexpr ULONG ES_RIGHT = 0x0002;
inline constexpr ULONG ES_AUTOSCROLL = 0x0004;
inline constexpr ULONG ES_MARGIN = 0x0008;
inline constexpr ULONG ES_AUTOTAB = 0x0010;
inline constexpr ULONG ES_READONLY = 0x0020;
inline constexpr ULONG ES_COMMAND = 0x0040;
inline constexpr ULONG ES_UNREADABLE = 0x0080;
inline constexpr ULONG ES_AUTOSIZE = 0x0200;
inline constexpr ULONG EM_QUERYCHANGED = 0x0140;
inline constexpr ULONG EM_QUERYSEL = 0x0141;
inline constexpr ULONG EM_SETSEL = 0x0142;
inline constexpr ULONG EM_SETTEXTLIMIT = 0x0143;
inline constexpr ULONG EM_QUERYREADONLY = 0x014A;
inline constexpr ULONG EM_SETREADONLY = 0x014B;
inline constexpr USHORT EN_SETFOCUS = 0x0001;
inline constexpr USHORT EN_KILLFOCUS = 0x0002;
inline constexpr USHORT EN_CHANGE = 0x0004;
inline constexpr USHORT EN_SCROLL = 0x0008;
inline constexpr USHORT EN_OVERFLOW = 0x0020;
inline constexpr ULONG ENTRYFIELD_DEFAULT_LIMIT = 32;
// ES_MARGIN draws a border this many pixels outside the field's own
// rectangle; the field is moved in by it on creation, as PM does.
inline constexpr LONG ENTRYFIELD_MARGIN = 3;

// Static controls.
inline constexpr ULONG SS_TEXT = 0x0001;
inline constexpr ULONG SS_GROUPBOX = 0x0002;
inline constexpr ULONG SS_ICON = 0x0003;
inline constexpr ULONG SS_BITMAP = 0x0004;
inline constexpr ULONG SS_FGNDRECT = 0x0005;
inline constexpr ULONG SS_HALFTONERECT = 0x0006;
inline constexpr ULONG SS_BKGNDRECT = 0x0007;
inline constexpr ULONG SS_FGNDFRAME = 0x0008;
inline constexpr ULONG SS_HALFTONEFRAME = 0x0009;
inline constexpr ULONG SS_BKGNDFRAME = 0x000A;
inline constexpr ULONG SS_SYSICON = 0x000B;
inline constexpr ULONG SS_AUTOSIZE = 0x0040;
inline constexpr ULONG SM_SETHANDLE = 0x0100;
inline constexpr ULONG SM_QUERYHANDLE = 0x0101;

// Text drawing flags (WinDrawText; also the alignment bits of SS_TEXT).
inline constexpr ULONG DT_LEFT = 0x0000;
inline constexpr ULONG DT_QUERYEXTENT = 0x0002;
inline constexpr ULONG DT_UNDERSCORE = 0x0010;
inline constexpr ULONG DT_STRIKEOUT = 0x0020;
inline constexpr ULONG DT_TEXTATTRS = 0x0040;
inline constexpr ULONG DT_EXTERNALLEADING = 0x0080;
inline constexpr ULONG DT_CENTER = 0x0100;
inline constexpr ULONG DT_RIGHT = 0x0200;
inline constexpr ULONG DT_TOP = 0x0000;
inline constexpr ULONG DT_VCENTER = 0x0400;
inline constexpr ULONG DT_BOTTOM = 0x0800;
inline constexpr ULONG DT_HALFTONE = 0x1000;
inline constexpr ULONG DT_MNEMONIC = 0x2000;
inline constexpr ULONG DT_WORDBREAK = 0x4000;
inline constexpr ULONG DT_ERASERECT = 0x8000;

// List boxes (WC_LISTBOX). An item's index is a SHORT in mp1; LIT_* stand
// in for an index where a message takes one. A selection the program makes
// (LM_SELECTITEM) tells the owner as the user's does: LN_SELECT.
inline constexpr ULONG LS_MULTIPLESEL = 0x0001;
inline constexpr ULONG LS_OWNERDRAW = 0x0002;
inline constexpr ULONG LS_NOADJUSTPOS = 0x0004;
inline constexpr ULONG LS_HORZSCROLL = 0x0008;
inline constexpr ULONG LS_EXTENDEDSEL = 0x0010;
inline constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;
inline constexpr ULONG LM_INSERTITEM = 0x0161;
inline constexpr ULONG LM_SETTOPINDEX = 0x0162;
inline constexpr ULONG LM_DELETEITEM = 0x0163;
inline constexpr ULONG LM_SELECTITEM = 0x0164;
inline constexpr ULONG LM_QUERYSELECTION = 0x0165;
inline constexpr ULONG LM_SETITEMTEXT = 0x0166;
inline constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0167;
inline constexpr ULONG LM_QUERYITEMTEXT = 0x0168;
inline constexpr ULONG LM_SETITEMHANDLE = 0x0169;
inline constexpr ULONG LM_QUERYITEMHANDLE = 0x016A;
inline constexpr ULONG LM_SEARCHSTRING = 0x016B;
inline constexpr ULONG LM_SETITEMHEIGHT = 0x016C;
inline constexpr ULONG LM_QUERYTOPINDEX = 0x016D;
inline constexpr ULONG LM_DELETEALL = 0x016E;
// Indexes of LM_INSERTITEM.
inline constexpr SHORT LIT_END = -1;
inline constexpr SHORT LIT_SORTASCENDING = -2;
inline constexpr SHORT LIT_SORTDESCENDING = -3;
// Indexes of the queries and their answers.
inline constexpr SHORT LIT_CURSOR = -4;
inline constexpr SHORT LIT_ERROR = -3;
inline constexpr SHORT LIT_MEMERROR = -2;
inline constexpr SHORT LIT_NONE = -1;
inline constexpr SHORT LIT_FIRST = -1;
// LM_SEARCHSTRING: the item contains the text, or begins with it (neither:
// the whole item is the text); case counts only when asked.
inline constexpr USHORT LSS_SUBSTRING = 0x0001;
inline constexpr USHORT LSS_PREFIX = 0x0002;
inline constexpr USHORT LSS_CASESENSITIVE = 0x0004;
inline constexpr USHORT LN_SELECT = 1;
inline constexpr USHORT LN_SETFOCUS = 2;
inline constexpr USHORT LN_KILLFOCUS = 3;
inline constexpr USHORT LN_SCROLL = 4;
inline constexpr USHORT LN_ENTER = 5;

// Combo boxes (WC_COMBOBOX): an entry line above a list. The window takes
// in its drop-down list: its height is the entry line's and the list's
// together. The entry line's text is the window text; the list takes the
// list box messages (LM_*), the entry line EM_SETTEXTLIMIT and
// EM_QUERYCHANGED.
inline constexpr ULONG CBS_SIMPLE = 0x0001;
inline constexpr ULONG CBS_DROPDOWN = 0x0002;
inline constexpr ULONG CBS_DROPDOWNLIST = 0x0004;
inline constexpr ULONG CBS_COMPATIBLE = 0x0008;
inline constexpr ULONG CBM_SHOWLIST = 0x0170;
inline constexpr ULONG CBM_HILITE = 0x0171;
inline constexpr ULONG CBM_ISLISTSHOWING = 0x0172;
inline constexpr USHORT CBN_EFCHANGE = 1;
inline constexpr USHORT CBN_EFSCROLL = 2;
inline constexpr USHORT CBN_MEMERROR = 3;
inline constexpr USHORT CBN_LBSELECT = 4;
inline constexpr USHORT CBN_LBSCROLL = 5;
inline constexpr USHORT CBN_SHOWLIST = 6;
inline constexpr USHORT CBN_ENTER = 7;
inline constexpr ULONG CBID_LIST = 0x029A;
inline constexpr ULONG CBID_EDIT = 0x029B;

// Multi-line entry fields (WC_MLE). The window text is the whole text,
// lines ended by '\n'. Positions (IPT) count characters from the start.
inline constexpr ULONG MLS_WORDWRAP = 0x0001;
inline constexpr ULONG MLS_BORDER = 0x0002;
inline constexpr ULONG MLS_VSCROLL = 0x0004;
inline constexpr ULONG MLS_HSCROLL = 0x0008;
inline constexpr ULONG MLS_READONLY = 0x0010;
inline constexpr ULONG MLS_IGNORETAB = 0x0020;
inline constexpr ULONG MLS_DISABLEUNDO = 0x0040;
inline constexpr ULONG MLS_LIMITVSCROLL = 0x0080;
inline constexpr ULONG MLM_SETTEXTLIMIT = 0x01B0;
inline constexpr ULONG MLM_QUERYTEXTLIMIT = 0x01B1;
inline constexpr ULONG MLM_SETWRAP = 0x01B4;
inline constexpr ULONG MLM_QUERYWRAP = 0x01B5;
inline constexpr ULONG MLM_SETREADONLY = 0x01B8;
inline constexpr ULONG MLM_QUERYREADONLY = 0x01B9;
inline constexpr ULONG MLM_QUERYCHANGED = 0x01BA;
inline constexpr ULONG MLM_SETCHANGED = 0x01BB;
inline constexpr ULONG MLM_QUERYLINECOUNT = 0x01BC;
inline constexpr ULONG MLM_CHARFROMLINE = 0x01BD;
inline constexpr ULONG MLM_LINEFROMCHAR = 0x01BE;
inline constexpr ULONG MLM_QUERYLINELENGTH = 0x01BF;
inline constexpr ULONG MLM_QUERYTEXTLENGTH = 0x01C0;
inline constexpr ULONG MLM_DELETE = 0x01C6;
inline constexpr ULONG MLM_INSERT = 0x01C9;
inline constexpr ULONG MLM_SETSEL = 0x01CA;
inline constexpr ULONG MLM_QUERYSEL = 0x01CB;
// MLM_QUERYSEL: which end of the selection.
inline constexpr USHORT MLFQS_MINMAXSEL = 0;
inline constexpr USHORT MLFQS_MINSEL = 1;
inline constexpr USHORT MLFQS_MAXSEL = 2;
inline constexpr USHORT MLFQS_ANCHORSEL = 3;
inline constexpr USHORT MLFQS_CURSORSEL = 4;
inline constexpr USHORT MLN_OVERFLOW = 0x0001;
inline constexpr USHORT MLN_PIXHORZOVERFLOW = 0x0002;
inline constexpr USHORT MLN_PIXVERTOVERFLOW = 0x0003;
inline constexpr USHORT MLN_TEXTOVERFLOW = 0x0004;
inline constexpr USHORT MLN_VSCROLL = 0x0005;
inline constexpr USHORT MLN_HSCROLL = 0x0006;
inline constexpr USHORT MLN_CHANGE = 0x0007;
inline constexpr USHORT MLN_SETFOCUS = 0x0008;
inline constexpr USHORT MLN_KILLFOCUS = 0x0009;

// Spin buttons (WC_SPINBUTTON): a field with a current value, a number
// within limits or an index into an array of texts. What the user types
// stays text until SPBM_QUERYVALUE decides by its SPBQ_* flag.
inline constexpr ULONG SPBS_ALLCHARACTERS = 0x0000;
inline constexpr ULONG SPBS_NUMERICONLY = 0x0001;
inline constexpr ULONG SPBS_READONLY = 0x0002;
inline constexpr ULONG SPBS_SERVANT = 0x0000;
inline constexpr ULONG SPBS_MASTER = 0x0010;
inline constexpr ULONG SPBS_JUSTDEFAULT = 0x0000;
inline constexpr ULONG SPBS_JUSTRIGHT = 0x0004;
inline constexpr ULONG SPBS_JUSTLEFT = 0x0008;
inline constexpr ULONG SPBS_JUSTCENTER = 0x000C;
inline constexpr ULONG SPBS_NOBORDER = 0x0020;
inline constexpr ULONG SPBS_PADWITHZEROS = 0x0080;
inline constexpr ULONG SPBS_FASTSPIN = 0x0100;
inline constexpr ULONG SPBM_OVERRIDESETLIMITS = 0x0200;
inline constexpr ULONG SPBM_QUERYLIMITS = 0x0201;
inline constexpr ULONG SPBM_SETTEXTLIMIT = 0x0202;
inline constexpr ULONG SPBM_SPINUP = 0x0203;
inline constexpr ULONG SPBM_SPINDOWN = 0x0204;
inline constexpr ULONG SPBM_QUERYVALUE = 0x0205;
inline constexpr ULONG SPBM_SETARRAY = 0x0206;
inline constexpr ULONG SPBM_SETLIMITS = 0x0207;
inline constexpr ULONG SPBM_SETCURRENTVALUE = 0x0208;
inline constexpr ULONG SPBM_SETMASTER = 0x0209;
// SPBM_QUERYVALUE mp2: MPFROM2SHORT(buffer size, one of these). A buffer
// size of 0 asks for the number (a LONG: the value or the index).
inline constexpr USHORT SPBQ_UPDATEIFVALID = 0;
inline constexpr USHORT SPBQ_ALWAYSUPDATE = 1;
inline constexpr USHORT SPBQ_DONOTUPDATE = 3;
inline constexpr USHORT SPBN_UPARROW = 0x020A;
inline constexpr USHORT SPBN_DOWNARROW = 0x020B;
inline constexpr USHORT SPBN_ENDSPIN = 0x020C;
inline constexpr USHORT SPBN_CHANGE = 0x020D;
inline constexpr USHORT SPBN_SETFOCUS = 0x020E;
inline constexpr USHORT SPBN_KILLFOCUS = 0x020F;

// Containers.
inline constexpr ULONG CCS_EXTENDSEL = 0x0001;
inline constexpr ULONG CCS_MULTIPLESEL = 0x0002;
inline constexpr ULONG CCS_SINGLESEL = 0x0004;
inline constexpr ULONG CCS_AUTOPOSITION = 0x0008;
inline constexpr ULONG CCS_VERIFYPOINTERS = 0x0010;
inline constexpr ULONG CCS_READONLY = 0x0020;
inline constexpr ULONG CCS_MINIRECORDCORE = 0x0040;
inline constexpr ULONG CCS_MINIICONS = 0x0800;

// Notebooks.
inline constexpr ULONG BKS_BACKPAGESBR = 0x0001;
inline constexpr ULONG BKS_BACKPAGESBL = 0x0002;
inline constexpr ULONG BKS_BACKPAGESTR = 0x0004;
inline constexpr ULONG BKS_BACKPAGESTL = 0x0008;
inline constexpr ULONG BKS_MAJORTABRIGHT = 0x0010;
inline constexpr ULONG BKS_MAJORTABLEFT = 0x0020;
inline constexpr ULONG BKS_MAJORTABTOP = 0x0040;
inline constexpr ULONG BKS_MAJORTABBOTTOM = 0x0080;
inline constexpr ULONG BKS_SQUARETABS = 0x0000;
inline constexpr ULONG BKS_ROUNDEDTABS = 0x0100;
inline constexpr ULONG BKS_POLYGONTABS = 0x0200;
inline constexpr ULONG BKS_BUTTONAREA = 0x0200;
inline constexpr ULONG BKS_SOLIDBIND = 0x0000;
inline constexpr ULONG BKS_SPIRALBIND = 0x0400;
inline constexpr ULONG BKS_TABBEDDIALOG = 0x0800;
inline constexpr ULONG BKS_STATUSTEXTLEFT = 0x0000;
inline constexpr ULONG BKS_STATUSTEXTRIGHT = 0x1000;
inline constexpr ULONG BKS_STATUSTEXTCENTER = 0x2000;
inline constexpr ULONG BKS_TABTEXTLEFT = 0x0000;
inline constexpr ULONG BKS_TABTEXTRIGHT = 0x4000;
inline constexpr ULONG BKS_TABTEXTCENTER = 0x8000;

// Notebook messages, page attributes and notifications. A page id is a
// number the notebook gives at BKM_INSERTPAGE (never 0); mp2 of
// BKM_INSERTPAGE is MPFROM2SHORT(page style, order), of BKM_QUERYPAGEID
// MPFROM2SHORT(order, page style or 0 for any page).
inline constexpr ULONG BKM_CALCPAGERECT = 0x0353;
inline constexpr ULONG BKM_INSERTPAGE = 0x0355;
inline constexpr ULONG BKM_TURNTOPAGE = 0x0357;
inline constexpr ULONG BKM_QUERYPAGECOUNT = 0x0358;
inline constexpr ULONG BKM_QUERYPAGEID = 0x0359;
inline constexpr ULONG BKM_QUERYPAGEDATA = 0x035A;
inline constexpr ULONG BKM_QUERYPAGEWINDOWHWND = 0x035B;
inline constexpr ULONG BKM_QUERYTABTEXT = 0x035D;
inline constexpr ULONG BKM_SETDIMENSIONS = 0x035E;
inline constexpr ULONG BKM_SETPAGEDATA = 0x035F;
inline constexpr ULONG BKM_SETPAGEWINDOWHWND = 0x0360;
inline constexpr ULONG BKM_SETSTATUSLINETEXT = 0x0361;
inline constexpr ULONG BKM_SETTABTEXT = 0x0363;
inline constexpr ULONG BKM_QUERYPAGESTYLE = 0x0365;
inline constexpr ULONG BKM_QUERYSTATUSLINETEXT = 0x0366;
// Page order (BKM_INSERTPAGE, BKM_QUERYPAGEID).
inline constexpr USHORT BKA_FIRST = 0x0001;
inline constexpr USHORT BKA_LAST = 0x0002;
inline constexpr USHORT BKA_NEXT = 0x0004;
inline constexpr USHORT BKA_PREV = 0x0008;
inline constexpr USHORT BKA_TOP = 0x0010;
// Page style.
inline constexpr USHORT BKA_STATUSTEXTON = 0x0001;
inline constexpr USHORT BKA_MAJOR = 0x0040;
inline constexpr USHORT BKA_MINOR = 0x0080;
inline constexpr USHORT BKA_AUTOPAGESIZE = 0x0100;
inline constexpr USHORT BKA_END = 0x0200;  // BKM_QUERYPAGECOUNT: up to the last page
// What BKM_SETDIMENSIONS sizes.
inline constexpr USHORT BKA_MAJORTAB = 0x0001;
inline constexpr USHORT BKA_MINORTAB = 0x0002;
inline constexpr USHORT BKA_PAGEBUTTON = 0x0100;
// Answer of a query given a page that is not in the notebook.
inline constexpr LONG BOOKERR_INVALID_PARAMETERS = -1;
inline constexpr USHORT BKN_PAGESELECTED = 130;  // mp2 PPAGESELECTNOTIFY
inline constexpr USHORT BKN_NEWPAGESIZE = 131;   // mp2 the notebook: its page area changed size

#pragma pack(push, 1)
// mp2 of BKN_PAGESELECTED: the page left (0 when the notebook had none)
// and the page turned to. It lives while the owner handles the message.
struct PAGESELECTNOTIFY {
    HWND hwndBook;
    ULONG ulPageIdCur;
    ULONG ulPageIdNew;
};
static_assert(sizeof(PAGESELECTNOTIFY) == 12);
#pragma pack(pop)
using PPAGESELECTNOTIFY = PAGESELECTNOTIFY*;

// mp2 of BKM_QUERYTABTEXT and BKM_QUERYSTATUSLINETEXT: the buffer and its
// size; the answer is the length copied (the whole length for no buffer).
struct BOOKTEXT {
    PSZ pString;
    ULONG textLen;
};
using PBOOKTEXT = BOOKTEXT*;
