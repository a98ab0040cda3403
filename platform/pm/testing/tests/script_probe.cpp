// A small program of the platform for the scripted driver's tests: a frame
// "Script probe" with a menu bar and controls, a modal dialog (from the menu
// or a push button), a message
// box and a pop-up menu. It tells on standard output what the user did, a
// line per event, and ends with exit code 3 when its window is closed.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "cdrom/cdrom_control.h"
#include "os2/pmcnr.h"
#include "os2/pmdrag.h"
#include "os2/pmmenu.h"
#include "os2/pmres.h"
#include "os2/pmstdctl.h"
#include "os2/pmstddlg.h"
#include "os2/pmtemplates.h"
#include "os2/pmwin.h"
#include "panelkit/panelkit.h"

namespace {

// Builds a small Presentation Manager window whose controls, menus and dialogs report the user's
// actions as lines of text. main registers the constant menu and dialog tables, creates the frame
// and runs the message loop; ClientProc builds the controls on WM_CREATE and then turns
// notifications and commands into calls of Tell. Tell writes to standard output and, once g_client
// is set, to static 17 as well, so a line can be read from outside or awaited in the window.
// Button ids and menu commands meet in one WM_COMMAND switch, so their numbers must stay distinct;
// scripts also address controls by these numbers.
enum : ULONG {
    kMenuBar = 100,
    kMenuPopup = 200,
    kDlgAsk = 300,
    kDlgBook = 301,
    // menu commands
    kCmdDialog = 501,
    kCmdQuestion = 502,
    kCmdPopup = 503,
    kCmdQuit = 504,
    kCmdCheckDisc = 505,
    kCmdFolder = 506,
    kCmdOpen = 507,
    kCmdDrag = 508,
    kCmdBook = 509,
    kCmdFirst = 601,  // pop-up items
    kCmdSecond = 602,
    kCmdDisabled = 603,
    // controls of the client
    kIdHello = 10,
    kIdName = 11,
    kIdStatus = 12,
    kIdCheck = 13,
    kIdList = 14,
    kIdCombo = 15,
    kIdSpin = 16,
    kIdLast = 17,  // the last event told
    kIdFruit = 18,
    kIdAsk = 19,  // a push button that opens the modal dialog
    // of the dialog
    kIdAnswer = 20,
    kIdBook = 30,
};

constexpr MenuItemTemplate kFileItems[] = {
    {.id = kCmdDialog, .pszText = "~Dialog...", .afStyle = MIS_TEXT},
    {.id = kCmdQuestion, .pszText = "~Question...", .afStyle = MIS_TEXT},
    {.id = kCmdPopup, .pszText = "~Pop-up", .afStyle = MIS_TEXT},
    {.id = kCmdCheckDisc, .pszText = "Check ~disc", .afStyle = MIS_TEXT},
    {.id = kCmdFolder, .pszText = "~Folder...", .afStyle = MIS_TEXT},
    {.id = kCmdOpen, .pszText = "~Open...", .afStyle = MIS_TEXT},
    {.id = kCmdDrag, .pszText = "D~rag", .afStyle = MIS_TEXT},
    {.id = kCmdBook, .pszText = "~Book...", .afStyle = MIS_TEXT},
    {.afStyle = MIS_SEPARATOR},
    {.id = kCmdQuit, .pszText = "~Quit", .afStyle = MIS_TEXT},
};
// Id 700 belongs to the submenu entry itself; the commands that reach ClientProc are the ids
// inside kFileItems.
constexpr MenuItemTemplate kBarItems[] = {
    {.id = 700, .pszText = "~File", .afStyle = MIS_TEXT | MIS_SUBMENU, .submenu = kFileItems},
};
// The three items differ on purpose in state: plain, checked and disabled. A window tree dump
// shows the last two as "checked" and "disabled", and choosing 603 is refused, so changing an
// attribute changes what scripts see.
constexpr MenuItemTemplate kPopupItems[] = {
    {.id = kCmdFirst, .pszText = "First", .afStyle = MIS_TEXT},
    {.id = kCmdSecond, .pszText = "Second", .afStyle = MIS_TEXT, .afAttribute = MIA_CHECKED},
    {.id = kCmdDisabled, .pszText = "Not now", .afStyle = MIS_TEXT, .afAttribute = MIA_DISABLED},
};
constexpr MenuTemplate kMenus[] = {{.id = kMenuBar, .items = kBarItems},
                                   {.id = kMenuPopup, .items = kPopupItems}};

// Positions are in dialog units with y counted upwards from the bottom, so the buttons at y 4 lie
// below the entry field at y 30. DID_OK and DID_CANCEL let the default dialog procedure end the
// dialog with 1 or 2.
constexpr DlgControl kAskControls[] = {
    {.pszClass = WC_ENTRYFIELD,
     .id = kIdAnswer,
     .pszText = "",
     .flStyle = WS_VISIBLE | WS_TABSTOP | ES_MARGIN,
     .x = 8,
     .y = 30,
     .cx = 120,
     .cy = 8},
    {.pszClass = WC_BUTTON,
     .id = DID_OK,
     .pszText = "~OK",
     .flStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT,
     .x = 8,
     .y = 4,
     .cx = 40,
     .cy = 14},
    {.pszClass = WC_BUTTON,
     .id = DID_CANCEL,
     .pszText = "~Cancel",
     .flStyle = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
     .x = 56,
     .y = 4,
     .cx = 40,
     .cy = 14},
};
// The notebook starts out empty here; BookProc puts its pages in when the dialog is initialised.
constexpr DlgControl kBookControls[] = {
    {.pszClass = WC_NOTEBOOK,
     .id = kIdBook,
     .pszText = "",
     .flStyle = WS_VISIBLE,
     .x = 4,
     .y = 20,
     .cx = 200,
     .cy = 120},
    {.pszClass = WC_BUTTON,
     .id = DID_OK,
     .pszText = "~OK",
     .flStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT,
     .x = 8,
     .y = 2,
     .cx = 40,
     .cy = 14},
};
constexpr DlgTemplate kDialogs[] = {
    {.id = kDlgBook,
     .flStyle = FS_DLGBORDER,
     .flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU,
     .pszTitle = "Probe book",
     .cx = 210,
     .cy = 150,
     .controls = kBookControls},
    {.id = kDlgAsk,
     .flStyle = FS_DLGBORDER,
     .flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU,
     .pszTitle = "Ask the probe",
     .cx = 140,
     .cy = 60,
     .controls = kAskControls},
};
// Ties the tables together for main to register. Menus and dialogs are later found in it by id,
// with 0 given as the module.
constexpr Os2ResourceTable kTable = {.dialogs = kDialogs, .menus = kMenus};

// Loaded once in WM_CREATE and shown again for each pop-up command.
HWND g_popup = 0;
// Strings of the spin button, by index. The count 3 passed with SPBM_SETARRAY has to follow any
// change here, and the first step up from "None" gives "year 1999".
const char* g_years[] = {"None", "1999", "2000"};
bool g_up = false;  // the user's changes only: the set-up's own are not told

// Stays 0 until WM_CREATE has made all the controls, which keeps Tell from looking for static 17
// too early.
HWND g_client = 0;

// A line on standard output, and the same in static 17 for a script to
// wait for.
void Tell(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Redirected output is buffered in blocks, so without the flush a reader would not see a line
    // while the program runs, and an abrupt end of the process could lose it. The flush also comes
    // before the static changes: whoever sees the text in static 17 can rely on the line being
    // out.
    std::fflush(stdout);
    if (g_client) WinSetWindowText(WinWindowFromID(g_client, kIdLast), line.c_str());
}

// Reads a window's text through a fixed buffer, so anything beyond 255 characters is cut off.
std::string TextOf(HWND hwnd) {
    char buf[256];
    WinQueryWindowText(hwnd, sizeof buf, buf);
    return buf;
}

// The answer is told before WinDefDlgProc gets the command and ends the dialog, so "dialog text
// 42" comes ahead of "dialog ended 1". Cancel tells no text; the caller still reports the end as
// "dialog ended 2".
MRESULT AskProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_OK)
        Tell("dialog text " + TextOf(WinWindowFromID(hwnd, kIdAnswer)));
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Two pages with a tab each, told when the user turns to one.
MRESULT BookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND book = WinWindowFromID(hwnd, kIdBook);
    if (msg == WM_INITDLG) {
        // BKA_LAST appends, so "Sound" becomes the first page and "Names" the second. The id
        // returned by the insertion is needed for both the tab text and the page window.
        for (const char* tab : {"Sound", "Names"}) {
            ULONG page = LONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, nullptr,
                                               MPFROM2SHORT(BKA_MAJOR | BKA_AUTOPAGESIZE, BKA_LAST)));
            WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(page), MPFROMP(tab));
            // The static is created without WS_VISIBLE and with a token size, since the notebook
            // takes it over as the page's window and shows it with its page.
            HWND w = WinCreateWindow(hwnd, WC_STATIC, tab, SS_TEXT | DT_LEFT, 0, 0, 10, 10, hwnd, HWND_TOP, 0,
                                     nullptr, nullptr);
            WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(page), MPFROMHWND(w));
        }
        return nullptr;
    }
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == kIdBook && SHORT2FROMMP(mp1) == BKN_PAGESELECTED) {
        auto* n = static_cast<PAGESELECTNOTIFY*>(mp2);
        // A zero ulPageIdCur means that no page was on top before, as when the first page comes up
        // during set-up. That is not the user turning a page and is not told.
        if (n->ulPageIdCur) Tell("page " + std::to_string(n->ulPageIdNew));
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// A container of three records, each named by a heap text of its own.
void FillFruit(HWND cnr) {
    // One call allocates all three records, chained through preccNextRecord, and the loop walks
    // that chain. The 3 here, the number of names and cRecordsInsert must agree.
    auto* first =
        static_cast<RECORDCORE*>(PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(0), MPFROMLONG(3))));
    RECORDCORE* r = first;
    for (const char* name : {"Apple", "Banana", "Cherry"}) {
        // The three text pointers share one allocation. Freeing and renaming therefore delete
        // pszIcon alone and set all three together.
        r->pszIcon = r->pszText = r->pszName = new char[std::strlen(name) + 1];
        std::strcpy(r->pszIcon, name);
        r = r->preccNextRecord;
    }
    // With the parent left null the records go in at the top level, and CMA_END keeps their order:
    // Apple is 0, Banana 1, Cherry 2.
    RECORDINSERT ri{};
    ri.cb = sizeof ri;
    ri.pRecordOrder = reinterpret_cast<PRECORDCORE>(CMA_END);
    ri.fInvalidateRecord = TRUE;
    ri.zOrder = CMA_TOP;
    ri.cRecordsInsert = 3;
    WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(first), MPFROMP(&ri));
}

// The names go with the window; the container frees the records.
void FreeFruitNames(HWND cnr) {
    auto* r = static_cast<RECORDCORE*>(
        PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
    while (r) {
        delete[] r->pszIcon;
        // The records outlive their texts for a while, so the pointers are cleared to leave
        // nothing dangling in the container. The record itself is still valid and serves as the
        // starting point for the query of the next one.
        r->pszIcon = r->pszText = r->pszName = nullptr;
        r = static_cast<RECORDCORE*>(
            PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))));
    }
}

// A null record stands for the container's empty background, so a context menu asked for there is
// told as "context none".
std::string NameOf(const RECORDCORE* r) {
    return r ? r->pszIcon : "none";
}

// What mp2 points to depends on the code: a structure holding the record for enter, drag and edit,
// but the record itself for a context menu. A new case must cast to the type of its own
// notification.
void FruitNotice(HWND client, USHORT code, MPARAM mp2) {
    switch (code) {
        case CN_ENTER:
            Tell("enter " + NameOf(static_cast<NOTIFYRECORDENTER*>(mp2)->pRecord));
            break;
        case CN_CONTEXTMENU:
            Tell("context " + NameOf(static_cast<RECORDCORE*>(mp2)));
            break;
        // The wish to drag is told and nothing more; no drag is begun for a record.
        case CN_INITDRAG:
            Tell("initdrag " + NameOf(static_cast<CNRDRAGINIT*>(mp2)->pRecord));
            break;
        // An edit in place has ended. The new text is read from the container's edit window
        // CID_MLE, and the record gets a buffer of the right size, the old one being freed first
        // since a longer name such as "Blueberry" would not fit into the space of "Banana".
        case CN_REALLOCPSZ: {
            auto* ed = static_cast<CNREDITDATA*>(mp2);
            std::string text = TextOf(WinWindowFromID(ed->hwndCnr, CID_MLE));
            RECORDCORE* r = ed->pRecord;
            delete[] r->pszIcon;
            r->pszIcon = r->pszText = r->pszName = new char[text.size() + 1];
            std::strcpy(r->pszIcon, text.c_str());
            Tell("renamed " + text);
            break;
        }
        default:
            break;
    }
    (void)client;
}

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            WinCreateWindow(hwnd, WC_BUTTON, "~Hello", WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 24, hwnd,
                            HWND_TOP, kIdHello, nullptr, nullptr);
            WinCreateWindow(hwnd, WC_BUTTON, "~Ask...", WS_VISIBLE | BS_PUSHBUTTON, 100, 10, 80, 24, hwnd,
                            HWND_TOP, kIdAsk, nullptr, nullptr);
            WinCreateWindow(hwnd, WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN, 10, 40, 160, 20, hwnd, HWND_TOP,
                            kIdName, nullptr, nullptr);
            WinCreateWindow(hwnd, WC_STATIC, "Ready", WS_VISIBLE | SS_TEXT | DT_LEFT, 10, 70, 160, 16, hwnd,
                            HWND_TOP, kIdStatus, nullptr, nullptr);
            WinCreateWindow(hwnd, WC_BUTTON, "~Loud", WS_VISIBLE | BS_AUTOCHECKBOX, 10, 90, 80, 16, hwnd,
                            HWND_TOP, kIdCheck, nullptr, nullptr);
            // The list box and the drop-down list differ in class, style and y position but get
            // the same items, so index 0 is Blues, 1 Rock and 2 Jazz in both.
            for (ULONG id : {kIdList, kIdCombo}) {
                HWND list =
                    WinCreateWindow(hwnd, id == kIdList ? WC_LISTBOX : WC_COMBOBOX, "",
                                    WS_VISIBLE | (id == kIdCombo ? CBS_DROPDOWNLIST : 0), 200,
                                    id == kIdList ? 10 : 120, 120, 100, hwnd, HWND_TOP, id, nullptr, nullptr);
                for (const char* item : {"Blues", "Rock", "Jazz"})
                    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(item));
            }
            WinSendMsg(WinCreateWindow(hwnd, WC_SPINBUTTON, "", WS_VISIBLE | SPBS_MASTER | SPBS_READONLY, 10,
                                       120, 100, 20, hwnd, HWND_TOP, kIdSpin, nullptr, nullptr),
                       SPBM_SETARRAY, MPFROMP(g_years), MPFROMLONG(3));
            WinCreateWindow(hwnd, WC_STATIC, "", WS_VISIBLE | SS_TEXT | DT_LEFT, 10, 150, 300, 16, hwnd,
                            HWND_TOP, kIdLast, nullptr, nullptr);
            // CCS_EXTENDSEL allows several records to be selected at once, which the scripts'
            // range and select-all steps depend on.
            FillFruit(WinCreateWindow(hwnd, WC_CONTAINER, "", WS_VISIBLE | CCS_EXTENDSEL, 200, 150, 180, 100,
                                      hwnd, HWND_TOP, kIdFruit, nullptr, nullptr));
            // Set after the last control exists, as Tell uses it to find static 17 from here on.
            g_client = hwnd;
            g_popup = WinLoadMenu(hwnd, 0, kMenuPopup);
            return nullptr;
        // The parent gets WM_DESTROY before its children are destroyed, so the container can still
        // be asked for its records here.
        case WM_DESTROY:
            FreeFruitNames(WinWindowFromID(hwnd, kIdFruit));
            return nullptr;
        case WM_CONTROL: {
            USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
            if (id == kIdName && code == EN_CHANGE) {
                std::string text = TextOf(WinWindowFromID(hwnd, kIdName));
                Tell("name " + text);
                // Changed after the line is told, so a script that waits for "Hello Ann" in static
                // 12 knows that "name Ann" has already been written.
                WinSetWindowText(WinWindowFromID(hwnd, kIdStatus), ("Hello " + text).c_str());
            }
            // The two controls report a selection with different codes, but both answer
            // LM_QUERYSELECTION, so one query serves them: choosing Jazz in the list tells "list
            // 2", Rock in the combo box "combo 1".
            if ((id == kIdList && code == LN_SELECT) || (id == kIdCombo && code == CBN_LBSELECT)) {
                LONG at = LONGFROMMR(WinSendMsg(WinWindowFromID(hwnd, id), LM_QUERYSELECTION,
                                                MPFROMSHORT(LIT_FIRST), nullptr));
                Tell(std::string(id == kIdList ? "list " : "combo ") + std::to_string(at));
            }
            if (id == kIdList && code == LN_ENTER) Tell("list enter");
            if (id == kIdFruit) FruitNotice(hwnd, code, mp2);
            if (id == kIdSpin && code == SPBN_CHANGE && g_up) {
                char value[24] = "";
                WinSendMsg(WinWindowFromID(hwnd, kIdSpin), SPBM_QUERYVALUE, MPFROMP(value),
                           MPFROM2SHORT(sizeof value, SPBQ_UPDATEIFVALID));
                Tell(std::string("year ") + value);
            }
            // An automatic check box has already changed its state when BN_CLICKED arrives, so the
            // first click tells "loud 1".
            if (id == kIdCheck && code == BN_CLICKED)
                Tell("loud " + std::to_string(LONGFROMMR(
                                   WinSendMsg(WinWindowFromID(hwnd, kIdCheck), BM_QUERYCHECK, 0, 0))));
            return nullptr;
        }
        // Comes for each file of a drop because kCmdDrag asks DrgDragFiles to let the source do
        // the rendering.
        case DM_RENDERFILE: {
            // A dragged file dropped on a directory: written there.
            auto* rf = static_cast<RENDERFILE*>(mp1);
            char target[CCHMAXPATH] = "";
            DrgQueryStrName(rf->hstrTarget, sizeof target, target);
            std::string name = target;
            // With no backslash in the name, find_last_of gives npos, and adding 1 wraps to 0, so
            // the whole name is told.
            Tell("render " + name.substr(name.find_last_of('\\') + 1));
            // Drops the two characters of the drive and turns the slashes: "X:\out\one.txt"
            // becomes "/out/one.txt". The target must therefore begin with a drive letter and
            // colon.
            std::string linux = name.substr(2);
            for (char& c : linux)
                if (c == '\\') c = '/';
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before DM_FILERENDERED reports it.
            std::ofstream(linux) << "rendered\n";
            WinSendMsg(rf->hwndDragFiles, DM_FILERENDERED, MPFROMP(rf), MPFROMLONG(TRUE));
            return MRFROMLONG(FALSE);
        }
        case WM_CHAR:
            // For a virtual key the code is in the high half of mp2; F5 is 0x24 and is told as
            // "key 36".
            if (SHORT1FROMMP(mp1) & KC_VIRTUALKEY) Tell("key " + std::to_string(SHORT2FROMMP(mp2)));
            return nullptr;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case kIdHello:
                    Tell("hello");
                    break;
                case kIdAsk:
                case kCmdDialog: {
                    // The owner is the frame, the client's parent, so the whole window is disabled
                    // until the dialog ends. The call returns only then, with the id of the button
                    // that ended it.
                    ULONG r = WinDlgBox(HWND_DESKTOP, WinQueryWindow(hwnd, QW_PARENT), AskProc, 0, kDlgAsk,
                                        nullptr);
                    Tell("dialog ended " + std::to_string(r));
                    break;
                }
                case kCmdQuestion: {
                    ULONG r = WinMessageBox(HWND_DESKTOP, hwnd, "Go on?", "Probe question", 0, MB_YESNO);
                    // PM numbers the answers 6 for Yes and 7 for No.
                    Tell("question " + std::to_string(r));
                    break;
                }
                case kCmdPopup:
                    // The choice does not come back from this call but as a WM_COMMAND to the
                    // client, where the default case tells it, for example "command 602".
                    WinPopupMenu(HWND_DESKTOP, hwnd, g_popup, 20, 20, 0, PU_KEYBOARD);
                    break;
                case kCmdCheckDisc: {
                    auto c = os2::cdrom::QueryCounters('E');
                    // No counters for drive E count as no disc, so a missing drive is told as
                    // "disc out" too.
                    Tell(std::string("disc ") + (c && c->discPresent ? "in" : "out"));
                    break;
                }
                case kCmdFolder: {
                    // The chooser starts where the last one ended.
                    static std::string last;
                    DirChooserRequest req{};
                    req.pszCurrent = last.data();
                    ULONG r = PanelkitDirChooser(1, WinQueryWindow(hwnd, QW_PARENT), &req);
                    Tell("folder " + std::to_string(r) + " " + req.szResult);
                    // A cancelled choice leaves the starting place for the next one as it was.
                    if (r == DID_OK) last = req.szResult;
                    break;
                }
                case kCmdOpen: {
                    FILEDLG fd{};
                    fd.cbSize = sizeof fd;
                    fd.fl = FDS_OPEN_DIALOG | FDS_CENTER;
                    fd.pszTitle = "Pick a file";
                    // szFullFile goes in as the pattern and comes back as the chosen path, so the
                    // line told below is "file 1 " and the path after an OK.
                    std::strcpy(fd.szFullFile, "*.TXT");
                    WinFileDlg(HWND_DESKTOP, hwnd, &fd);
                    Tell("file " + std::to_string(fd.lReturn) + " " + fd.szFullFile);
                    break;
                }
                case kCmdDrag: {
                    PCSZ files[] = {"one.txt", "two.txt"};
                    PCSZ types[] = {nullptr, nullptr};
                    // The same names serve as sources and as targets. Since TRUE makes this window
                    // render the files, they need not exist beforehand: the DM_RENDERFILE case
                    // writes them during the call, so the "render" lines precede "drag 1".
                    BOOL ok = DrgDragFiles(hwnd, files, types, files, 2, 0, VK_BUTTON2, TRUE, 0);
                    Tell("drag " + std::to_string(ok));
                    break;
                }
                case kCmdBook:
                    WinDlgBox(HWND_DESKTOP, WinQueryWindow(hwnd, QW_PARENT), BookProc, 0, kDlgBook, nullptr);
                    Tell("book closed");
                    break;
                case kCmdQuit:
                    // Posted, not sent, so this command is finished before the close is handled.
                    // The default handling of WM_CLOSE then posts the WM_QUIT that ends the loop
                    // in main.
                    WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
                    break;
                default:
                    Tell("command " + std::to_string(SHORT1FROMMP(mp1)));
            }
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

int main() {
    // Has to come before the frame is created, which loads menu kMenuBar from this table.
    Os2RegisterProgramResources(&kTable);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "ProbeClient", ClientProc, 0, 0);
    PanelkitRegisterClasses(hab);
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER;
    HWND client = 0;
    HWND frame =
        WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "ProbeClient", "Script probe", 0, 0, kMenuBar, &client);
    // The frame is created hidden and without a position, and this call gives it both place and
    // visibility. Scripts expect exactly 100,100 and 400x300.
    WinSetWindowPos(frame, HWND_TOP, 100, 100, 400, 300, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
    Tell("up");
    g_up = true;
    QMSG q;
    while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
    // Told while the windows still exist, because g_client is not reset and Tell would otherwise
    // write to a destroyed window.
    Tell("down");
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 3;
}
