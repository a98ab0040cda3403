// The CDDB page (301): the servers for cddbp and for HTTP, the proxy that
// HTTP requests may go through, and the directory of the local cache.
#include "common/ini.h"
#include "common/pathfuncs.h"
#include "common/settings_access.h"
#include "resources/resource_ids.h"
#include "settings/settings_pages.h"

namespace {

// As much as the lookup reads of each text.
constexpr ULONG kHostLimit = 255;
// One less than the buffer size, so that the longest path typed still leaves room for its
// terminating zero.
constexpr ULONG kDirectoryLimit = PATH_BUFFER_SIZE - 1;

// Enabled exactly while "U~se Proxy" is checked.
constexpr ULONG kProxyControls[] = {IDC_CDDBPAGE_PROXYSERVER, IDC_CDDBPAGE_PROXYPORT,
                                    IDC_CDDBPAGE_PROXYADDRLABEL, IDC_CDDBPAGE_PROXYPORTLABEL,
                                    IDC_CDDBPAGE_PROXYGROUP};

// Pairs a text key with the entry field that shows it, for the table in CddbPageLoad. The key is
// held by reference, so it must outlive the entry.
struct CddbText {
    const SettingKey& key;
    ULONG id;
};

// A port the connection can use, else the field's default.
void CddbLoadPort(HWND page, HINI hini, const SettingKey& key, ULONG id) {
    LONG port = 0;
    if (SettingFind(hini, key, &port))
        PageSetSpinValue(page, id, port);
    else
        CddbPageSetDefault(page, id);
}

}  // namespace

// Sets the box and its dependent controls from one flag, so they cannot disagree. Both the load
// and the click handler go through here; any nonzero flag enables.
void CddbPageEnableProxy(HWND page, LONG flag) {
    PageSetCheck(page, IDC_CDDBPAGE_USEPROXY, USHORT(flag));
    PageEnableControls(page, kProxyControls, flag != 0);
}

void CddbPageSetDefault(HWND page, ULONG id) {
    switch (id) {
        case IDC_CDDBPAGE_SERVER:
        case IDC_CDDBPAGE_HTTPSERVER:
            WinSetDlgItemText(page, id, DEFAULT_CDDB_SERVER);
            break;
        case IDC_CDDBPAGE_CACHEDIR: {
            // Starts empty, so the field gets a terminated text even if the query writes nothing.
            char dir[PATH_BUFFER_SIZE] = "";
            PathQueryCurrentDir(dir);
            WinSetDlgItemText(page, id, dir);
            break;
        }
        case IDC_CDDBPAGE_HTTPDIR:
            WinSetDlgItemText(page, id, DEFAULT_CDDB_HTTPDIR);
            break;
        case IDC_CDDBPAGE_PORT:
            PageSetSpinValue(page, id, SK_CDDB_PORT.numDefault);
            break;
        case IDC_CDDBPAGE_PROXYPORT:
            PageSetSpinValue(page, id, SK_CDDB_PROXYPORT.numDefault);
            break;
        // An id without a default leaves its control alone. CddbPageLoad relies on this for the
        // proxy server, which has no case here.
        default:
            break;
    }
}

void CddbPageLoad(HWND page) {
    HINI hini = IniOpen(INI_FILE_NAME);
    // Without a profile no control is touched, so not even the defaults are filled in.
    if (hini == 0) return;
    const CddbText texts[] = {
        {SK_CDDB_DIRECTORY, IDC_CDDBPAGE_CACHEDIR},      {SK_CDDB_SERVER, IDC_CDDBPAGE_SERVER},
        {SK_CDDB_PROXYSERVER, IDC_CDDBPAGE_PROXYSERVER}, {SK_CDDB_HTTPSERVER, IDC_CDDBPAGE_HTTPSERVER},
        {SK_CDDB_HTTPDIR, IDC_CDDBPAGE_HTTPDIR},
    };
    for (const CddbText& t : texts) {
        char text[SETTINGS_TEXT_BUFFER];
        // An empty stored text counts as missing: a blank server entry comes up as
        // DEFAULT_CDDB_SERVER.
        if (SettingReadText(hini, t.key, text) > 0)
            WinSetDlgItemText(page, t.id, text);
        else
            CddbPageSetDefault(page, t.id);
    }
    CddbLoadPort(page, hini, SK_CDDB_PORT, IDC_CDDBPAGE_PORT);
    CddbLoadPort(page, hini, SK_CDDB_PROXYPORT, IDC_CDDBPAGE_PROXYPORT);
    LONG value = 0;
    // With no stored value the box and the proxy controls keep the state they already have.
    if (SettingFind(hini, SK_CDDB_USEPROXY, &value)) CddbPageEnableProxy(page, value);
    // The variable is shared with the proxy flag. Without this reset, a stored proxy flag of 1
    // would also check the HTTP box when the HTTP key is missing.
    value = 0;
    SettingFind(hini, SK_CDDB_USEHTTP, &value);
    PageSetCheck(page, IDC_CDDBPAGE_USEHTTP, USHORT(value));
    IniClose(hini);
}

void CddbPageSave(HWND page) {
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) return;
    PageWriteField(hini, SK_CDDB_DIRECTORY, page, IDC_CDDBPAGE_CACHEDIR);
    PageWriteField(hini, SK_CDDB_SERVER, page, IDC_CDDBPAGE_SERVER);
    SettingWriteNumber(hini, SK_CDDB_PORT, PageQuerySpinValue(page, IDC_CDDBPAGE_PORT));
    PageWriteField(hini, SK_CDDB_HTTPSERVER, page, IDC_CDDBPAGE_HTTPSERVER);
    PageWriteField(hini, SK_CDDB_HTTPDIR, page, IDC_CDDBPAGE_HTTPDIR);
    // The proxy server and port are written whether or not the box is checked, so switching the
    // proxy off does not lose them.
    PageWriteField(hini, SK_CDDB_PROXYSERVER, page, IDC_CDDBPAGE_PROXYSERVER);
    SettingWriteNumber(hini, SK_CDDB_PROXYPORT, PageQuerySpinValue(page, IDC_CDDBPAGE_PROXYPORT));
    SettingWriteNumber(hini, SK_CDDB_USEPROXY, LONG(PageQueryCheck(page, IDC_CDDBPAGE_USEPROXY)));
    SettingWriteNumber(hini, SK_CDDB_USEHTTP, LONG(PageQueryCheck(page, IDC_CDDBPAGE_USEHTTP)));
    IniClose(hini);
}

MRESULT CddbPageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            // The message takes the upper limit first, then the lower. Limits go in before
            // CddbPageLoad sets the values.
            WinSendDlgItemMsg(hwnd, IDC_CDDBPAGE_PORT, SPBM_SETLIMITS, MPFROMLONG(SK_CDDB_PORT.max),
                              MPFROMLONG(SK_CDDB_PORT.min));
            WinSendDlgItemMsg(hwnd, IDC_CDDBPAGE_PROXYPORT, SPBM_SETLIMITS, MPFROMLONG(SK_CDDB_PROXYPORT.max),
                              MPFROMLONG(SK_CDDB_PROXYPORT.min));
            for (ULONG id : {IDC_CDDBPAGE_SERVER, IDC_CDDBPAGE_PROXYSERVER, IDC_CDDBPAGE_HTTPSERVER,
                             IDC_CDDBPAGE_HTTPDIR})
                PageSetTextLimit(hwnd, id, kHostLimit);
            // Text limits also precede the load: a PM entry field holds only 32 characters by
            // default and would cut a longer stored text.
            PageSetTextLimit(hwnd, IDC_CDDBPAGE_CACHEDIR, kDirectoryLimit);
            CddbPageLoad(hwnd);
            return nullptr;
        case WM_CONTROL:
            // The box has toggled itself; setting the same state again
            // tells nobody, so this runs once per click.
            if (SHORT1FROMMP(mp1) == IDC_CDDBPAGE_USEPROXY)
                CddbPageEnableProxy(hwnd, LONG(PageQueryCheck(hwnd, IDC_CDDBPAGE_USEPROXY)));
            return nullptr;
        // Every command ends here, because the default dialog procedure would dismiss the page,
        // for instance on Enter or Escape.
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == IDC_CDDBPAGE_BROWSE) PageRunDirChooser(hwnd, IDC_CDDBPAGE_CACHEDIR);
            return nullptr;
        // Edits live only in the controls until this message arrives.
        case WM_SETTINGS_SAVE:
            CddbPageSave(hwnd);
            return nullptr;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
