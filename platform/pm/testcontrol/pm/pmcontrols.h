// The typed, read-only copy of a control's state, for a display and the
// test driver: taken under the window manager's lock, so that it is one
// consistent moment of the control, and never parsed from the dump. The
// window's own fields (class, id, text, style, position, visibility) are in
// WindowInfo (pmstate.h); a copy holds only what the control keeps beside
// them. Each standard class (and each class of the controls library) fills
// its own struct; Describe turns a copy into the state part of its line in
// the window-tree dump.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "os2/pmwin.h"

namespace os2::pm {

// WC_STATIC.
struct StaticSnapshot {
    ULONG kind = 0;             // SS_TEXT, SS_GROUPBOX, SS_BITMAP, SS_ICON, ...
    ULONG align = 0;            // DT_LEFT, DT_CENTER or DT_RIGHT (text statics)
    bool disabledLook = false;  // drawn halftone: the window is disabled
    ULONG handle = 0;           // the bitmap or icon shown (SS_BITMAP, SS_ICON)
};

// WC_BUTTON.
struct ButtonSnapshot {
    ULONG kind = 0;          // BS_PUSHBUTTON, BS_CHECKBOX, BS_AUTORADIOBUTTON, ...
    ULONG checked = 0;       // 0, 1, or 2 (indeterminate)
    bool hilite = false;     // shown pressed
    bool isDefault = false;  // the default push button (BS_DEFAULT)
};

// WC_ENTRYFIELD.
struct EntryFieldSnapshot {
    ULONG limit = 0;  // characters it takes
    bool readOnly = false;
    bool changed = false;  // since the last EM_QUERYCHANGED
    USHORT selFirst = 0;   // selection: first character and the one after the last
    USHORT selLast = 0;
    ULONG align = 0;        // ES_LEFT, ES_CENTER or ES_RIGHT
    USHORT firstShown = 0;  // first character shown (ES_AUTOSCROLL keeps the end of the text in view)
};

// WC_MLE: the window text holds the whole text, lines split at '\n'.
struct MleSnapshot {
    LONG limit = -1;  // characters it takes; -1: no limit
    bool readOnly = false;
    bool changed = false;
    bool wordWrap = false;
    std::vector<std::string> lines;  // at least one, empty for an empty text
    LONG anchor = 0;                 // the selection runs from the anchor to the cursor
    LONG cursor = 0;                 //   (characters from the start of the text)
};

// WC_LISTBOX.
struct ListBoxSnapshot {
    std::vector<std::string> items;
    LONG selected = -1;           // the first selected item, LIT_NONE (-1) when none
    std::vector<LONG> selection;  // every selected item (more than one with LS_MULTIPLESEL, LS_EXTENDEDSEL)
    LONG top = 0;                 // first item shown
    LONG cursor = 0;              // the item the keyboard is at
    LONG rows = 1;                // items the window shows at once (a character cell high each)
};

// WC_COMBOBOX: the entry line's text is the window text.
struct ComboBoxSnapshot {
    ULONG kind = 0;  // CBS_SIMPLE, CBS_DROPDOWN or CBS_DROPDOWNLIST
    std::vector<std::string> items;
    LONG selected = -1;
    bool listShown = false;  // the list is down (always for CBS_SIMPLE)
    ULONG limit = 0;         // characters the user may type into the line
    bool changed = false;    // since the last EM_QUERYCHANGED
    LONG top = 0;            // first item of the list shown
    LONG entryCy = 0;        // the entry line: the top of the window; the list fills the rest
    LONG rows = 1;           // items the list shows at once
};

// WC_SPINBUTTON.
struct SpinButtonSnapshot {
    bool numeric = true;             // limits, else an array of texts
    LONG value = 0;                  // the number, or the index into texts
    LONG lower = 0, upper = 0;       // numeric limits
    std::vector<std::string> texts;  // SPBM_SETARRAY
    std::string shown;               // what the field shows (may differ from value while typed)
    bool valid = false;              // shown stands for a value (a number within the limits, or a text)
    bool readOnly = false;           // SPBS_READONLY
    bool numericOnly = false;        // SPBS_NUMERICONLY
    bool master = false;             // SPBS_MASTER: it has the arrows
    HWND masterWindow = 0;           // a servant's master (SPBM_SETMASTER)
    ULONG justify = 0;               // SPBS_JUSTLEFT, SPBS_JUSTRIGHT or SPBS_JUSTCENTER
    ULONG limit = 0;                 // characters the user may type
};

// WC_CONTAINER. The records live in the program's memory; the copy holds
// what the container last drew of them (it reads them on insertion, on
// CM_INVALIDATERECORD, on the program's emphasis changes and at each paint,
// always on the container's own thread). Positions are window coordinates,
// after scrolling: what a display draws and where a click lands.
struct ContainerColumnSnapshot {
    std::string title;
    ULONG flData = 0;       // CFA_* of the data: its type (CFA_STRING, CFA_ULONG, CFA_BITMAPORICON), look
    ULONG flTitle = 0;      // CFA_* of the title
    LONG x = 0;             // left edge in the detail view
    LONG cx = 0;            // width (FIELDINFO cxWidth, or as wide as its widest entry)
    bool editable = false;  // a text the user can edit in place (CFA_STRING, not CFA_FIREADONLY)
};
struct ContainerRecordSnapshot {
    const RECORDCORE* record = nullptr;  // in the program's memory: an identity for input calls only
    std::string text;      // its name as the view shows it (pszIcon, pszName or pszText; pszIcon in
                           // the detail view, which shows columns)
    ULONG attributes = 0;  // flRecordAttr: CRA_SELECTED, CRA_CURSORED, CRA_SOURCE, ...
    HPOINTER icon = 0;     // the icon drawn (hptrMiniIcon in a mini view when it has one)
    std::vector<std::string> columns;  // the detail columns' values as drawn, in column order (an
                                       // icon column holds the handle in decimal)
    RECTL rect{};                      // where it stands in the current view
    RECTL textRect{};                  // the part of it that holds the name (the icon has the rest)
};
struct ContainerSnapshot {
    ULONG windowAttr = 0;         // CNRINFO flWindowAttr: the view (CV_ICON, CV_DETAIL, ...) and its options
    ULONG view = 0;               // the view shown: CV_ICON, CV_NAME, CV_TEXT or CV_DETAIL
    bool miniIcons = false;       // CV_MINI with the CCS_MINIICONS style
    bool columnTitles = false;    // detail view with CA_DETAILSVIEWTITLES
    LONG titleCy = 0;             // height of the container title at the top (0: none)
    LONG columnTitleCy = 0;       // height of the column titles below it (0: none)
    std::string title;            // the container's title (CA_CONTAINERTITLE)
    ULONG selection = 0;          // CCS_SINGLESEL, CCS_MULTIPLESEL or CCS_EXTENDSEL
    bool readOnly = false;        // CCS_READONLY: nothing is edited in place
    bool sourceEmphasis = false;  // the container itself (CM_SETRECORDEMPHASIS with no record)
    std::vector<ContainerColumnSnapshot> columns;
    std::vector<ContainerRecordSnapshot> records;  // in item order
    LONG scrollX = 0;                              // pixels scrolled right and down from the start
    LONG scrollY = 0;
    SIZEL workspace{};  // the size of everything the view holds
    // The in-place edit under way, if any.
    const RECORDCORE* editing = nullptr;
    LONG editColumn = -1;  // its column (-1: the name in the icon, name or text view)
    std::string editText;  // what the edit window holds now
    ULONG editLimit = 0;   // characters it takes
    HWND editWindow = 0;   // the edit window (CID_MLE)
    // Something dragged over the container, if anything.
    bool dragOver = false;
    const RECORDCORE* dragTarget = nullptr;  // the record the owner was asked about
    ULONG dragAnswer = 0;                    // the owner's last answer (DOR_* | DO_* << 16)
};

// WC_NOTEBOOK. Rectangles are in the notebook's own coordinates. A page
// shows a tab when it is a major page, or a minor page with a tab text in
// the classic look (the tabbed-dialog look, BKS_TABBEDDIALOG, shows major
// tabs only); every page is reached with the arrows beside the status line.
struct NotebookPageSnapshot {
    ULONG id = 0;        // page id (BKM_INSERTPAGE)
    ULONG style = 0;     // BKA_MAJOR, BKA_MINOR, BKA_STATUSTEXTON, BKA_AUTOPAGESIZE
    std::string tab;     // tab text ("" for a minor page without a tab)
    std::string status;  // status line text (shown with BKA_STATUSTEXTON)
    HWND window = 0;     // the page window (BKM_SETPAGEWINDOWHWND)
    RECTL tabRect{};     // where its tab is; empty when it shows none
};
struct NotebookSnapshot {
    std::vector<NotebookPageSnapshot> pages;  // in book order
    ULONG current = 0;                        // the page turned to (0: none)
    RECTL pageArea{};                         // where the page windows lie
    RECTL statusArea{};                       // the status line of the page turned to
    RECTL previousButton{};                   // the page arrows
    RECTL nextButton{};
    bool canPrevious = false;  // a page before the one turned to
    bool canNext = false;      // a page after it
    SIZEL majorTab{};          // BKM_SETDIMENSIONS
    SIZEL minorTab{};
    SIZEL pageButton{};
};

// WC_MENU.
struct MenuItemSnapshot {
    USHORT id = 0;
    std::string text;
    USHORT style = 0;      // MIS_*
    USHORT attribute = 0;  // MIA_*
    HWND submenu = 0;
};
struct MenuSnapshot {
    std::vector<MenuItemSnapshot> items;
    bool popupActive = false;  // WinPopupMenu runs it now
};

// The controls library: "WC_TOOLBAR". Its items are laid out in its child
// window TOOLBAR_ITEMS_ID (area), whose coordinates the rectangles use.
struct ToolbarItemSnapshot {
    ULONG id = 0;
    bool separator = false;
    ULONG group = 0;
    HWND window = 0;                    // the item's control (0 for a separator)
    std::string tooltip;                // TBM_SETTOOLTIP
    LONG x = 0, y = 0, cx = 0, cy = 0;  // where the item lies in the area (a separator's gap too)
};
struct ToolbarSnapshot {
    std::vector<ToolbarItemSnapshot> items;
    ULONG flags = 0;         // TBF_*: TBF_VERTICAL
    HWND area = 0;           // the child window that holds the item windows
    LONG separatorGap = 0;   // pixels a separator leaves (creation data)
    ULONG tooltipDelay = 0;  // milliseconds before a tool tip shows (creation data)
};

// "WC_STATUS": text and colours; the text is the window text.
struct StatusSnapshot {
    ULONG foreground = 0;  // 0xRRGGBB, as its presentation parameters (or its parents') give it
    ULONG background = 0;
    bool sizeGrip = false;  // STS_SIZEGRIP: the corner box, drawn as a size grip without text
};

// "WC_WINBUTTON": a push button showing bitmaps of the program.
struct WinButtonSnapshot {
    std::vector<ULONG> bitmaps;  // ids from its "#id\t" text: the normal picture, then the pressed one
    std::vector<ULONG> handles;  // the loaded bitmaps, one per id (0: the program has no such bitmap)
    std::string label;           // the text shown: after the tab, or the whole text without bitmaps
    bool hilite = false;         // shown pressed
    bool isDefault = false;      // BS_DEFAULT: what Enter presses in its dialog
};

// "WC_PROGRESSBAR".
struct ProgressBarSnapshot {
    ULONG percent = 0;       // 0 to 100
    bool showsText = false;  // PBS_PERCENTTEXT: the bar shows "n%"
};

// The directory chooser of the controls library: the list of its dialog.
struct DirChooserSnapshot {
    std::string directory;             // the directory shown, an OS/2 path ("C:\home\me"; the root "C:\")
    std::vector<std::string> entries;  // ".." (except at the root), then its subdirectories, sorted
    LONG selected = -1;                // -1: none
    LONG top = 0;                      // first entry shown
    bool opening = false;              // the user opened an entry; the chooser has not yet gone there
    ULONG error = 0;                   // why the last entry opened could not be shown (0: it was)
};

// The file dialog (WinFileDlg): the list of the directory it shows, a
// control of its own inside the dialog. The name field, the OK and Cancel
// buttons (DID_OK, DID_CANCEL) and the texts around it are standard
// controls of the dialog, with these ids.
inline constexpr ULONG FILEDLG_ID_NAME = 258;       // the entry field: a name, a path or a pattern
inline constexpr ULONG FILEDLG_ID_DIRECTORY = 263;  // the static showing the directory
inline constexpr ULONG FILEDLG_ID_LIST = 266;       // the list (FileDialogSnapshot)
struct FileDialogEntrySnapshot {
    std::string name;  // ".." for the parent
    bool directory = false;
    ULONG size = 0;  // bytes (files)
};
struct FileDialogSnapshot {
    std::string title;
    std::string okText;                            // the OK button's text
    bool saveAs = false;                           // FDS_SAVEAS_DIALOG: the name need not exist
    std::string directory;                         // the OS/2 path shown ("C:\home\me")
    std::string pattern;                           // "*.DLL"
    std::vector<FileDialogEntrySnapshot> entries;  // directories first, then the matching files
    LONG selected = -1;                            // -1: none
    std::string message;  // why the last OK did not end the dialog ("" when it did not fail)
};

// A file drag under way (DrgDragFiles): the state of the drag's own object
// window. A display offers the files to the desktop and reports the drop
// with input::DropOnDirectory; see the README.
struct DragFileSnapshot {
    std::string file;    // as the program named it
    std::string target;  // the name it takes in the directory dropped on
    std::string type;    // "Unknown" unless the program gave one
};
struct DragSnapshot {
    std::vector<DragFileSnapshot> files;
    HWND renderWindow = 0;  // renders the files (source rendering)
    bool sourceRender = false;
    HPOINTER pointer = 0;   // shown while dragging
    USHORT endButton = 0;   // the button whose release drops (VK_BUTTON2)
    std::string droppedOn;  // the directory (OS/2 path), "" while dragging
    ULONG rendered = 0;     // files answered so far
    bool cancelled = false;
};

using ControlSnapshot =
    std::variant<std::monostate, StaticSnapshot, ButtonSnapshot, EntryFieldSnapshot, MleSnapshot,
                 ListBoxSnapshot, ComboBoxSnapshot, SpinButtonSnapshot, ContainerSnapshot, NotebookSnapshot,
                 MenuSnapshot, ToolbarSnapshot, StatusSnapshot, WinButtonSnapshot, ProgressBarSnapshot,
                 FileDialogSnapshot, DragSnapshot, DirChooserSnapshot>;

// The state part of a control's line in the window-tree dump ("" for a
// window without control state).
std::string Describe(const ControlSnapshot& state);

}  // namespace os2::pm
