// The Advanced page (305): the priorities of the writer thread with their
// automatic mode, the grabbing options and the jitter options. The page
// keeps nothing of its own: everything lives in its controls.
#include "common/ini.h"
#include "common/settings_access.h"
#include "resources/resource_ids.h"
#include "settings/settings_pages.h"

namespace {

// A spin button of the page and the key it shows; its limits are the
// key's range.
struct AdvancedSpin {
    ULONG id;
    const SettingKey& key;
};
const AdvancedSpin kSpins[] = {
    {IDC_ADV_GRABCLASS, SK_ADVANCED_GRABCLASS}, {IDC_ADV_GRABDELTA, SK_ADVANCED_GRABDELTA},
    {IDC_ADV_ENCCLASS, SK_ADVANCED_ENCCLASS},   {IDC_ADV_ENCDELTA, SK_ADVANCED_ENCDELTA},
    {IDC_ADV_SECBURST, SK_ADVANCED_SECBURST},   {IDC_ADV_SECRETRY, SK_ADVANCED_SECRETRY},
    {IDC_ADV_SPINDELAY, SK_ADVANCED_SPINDELAY}, {IDC_ADV_JITTRETRY, SK_ADVANCED_JITTRETRY},
};

const AdvancedSpin* AdvancedFindSpin(ULONG id) {
    for (const AdvancedSpin& s : kSpins) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

// The four priority spin buttons and their labels.
constexpr ULONG kPriorityControls[] = {IDC_ADV_GRABCLASS, IDC_ADV_GRABDELTA,  IDC_ADV_ENCDELTA,
                                       IDC_ADV_ENCCLASS,  IDC_ADV_CLASSLABEL, IDC_ADV_DELTALABEL,
                                       IDC_ADV_ENCLABEL,  IDC_ADV_GRABLABEL};
// What de-jittering enables.
constexpr ULONG kJitterControls[] = {IDC_ADV_JITTERGROUP, IDC_ADV_JITTERLABEL, IDC_ADV_CONTAFTERFAIL,
                                     IDC_ADV_JITTRETRY};

// A spin button from the profile; a value missing or outside its key's
// range gives its default.
void AdvancedLoadSpin(HWND page, HINI hini, ULONG id) {
    const AdvancedSpin* spin = AdvancedFindSpin(id);
    LONG value = 0;
    if (spin != nullptr && SettingFind(hini, spin->key, &value))
        PageSetSpinValue(page, id, value);
    else
        AdvancedPageSetDefault(page, id);
}

void AdvancedEnableJitter(HWND page, BOOL on) {
    PageEnableControls(page, kJitterControls, on);
}

}  // namespace

void AdvancedPageSetDefault(HWND page, ULONG id) {
    const AdvancedSpin* spin = AdvancedFindSpin(id);
    if (spin != nullptr) PageSetSpinValue(page, id, spin->key.numDefault);
}

void AdvancedPageSetAutoPriority(HWND page, BOOL on) {
    if (on) {
        for (ULONG id : {IDC_ADV_ENCDELTA, IDC_ADV_GRABDELTA, IDC_ADV_ENCCLASS, IDC_ADV_GRABCLASS})
            AdvancedPageSetDefault(page, id);
    }
    PageSetCheck(page, IDC_ADV_PRIOAUTO, on ? 1 : 0);
    PageEnableControls(page, kPriorityControls, !on);
}

void AdvancedPageLoad(HWND page) {
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) {
        // Nothing can be read: every spin button shows its default.
        for (const AdvancedSpin& s : kSpins) AdvancedPageSetDefault(page, s.id);
        AdvancedPageSetAutoPriority(page, TRUE);
        return;
    }
    LONG jitter = 0;
    SettingFind(hini, SK_ADVANCED_JITTEROPTS, &jitter);
    PageSetCheck(page, IDC_ADV_DEJITTER, USHORT(jitter));
    AdvancedEnableJitter(page, jitter != 0);

    AdvancedLoadSpin(page, hini, IDC_ADV_JITTRETRY);

    LONG contAfterFail = 0;
    SettingFind(hini, SK_ADVANCED_CONTAFTERFAIL, &contAfterFail);
    PageSetCheck(page, IDC_ADV_CONTAFTERFAIL, USHORT(contAfterFail));

    LONG prioAuto = 1;
    SettingFind(hini, SK_ADVANCED_PRIOAUTO, &prioAuto);
    if (prioAuto == 1) {
        AdvancedPageSetAutoPriority(page, TRUE);
    } else {
        for (ULONG id : {IDC_ADV_GRABCLASS, IDC_ADV_ENCCLASS, IDC_ADV_GRABDELTA, IDC_ADV_ENCDELTA})
            AdvancedLoadSpin(page, hini, id);
    }

    for (ULONG id : {IDC_ADV_SECBURST, IDC_ADV_SECRETRY, IDC_ADV_SPINDELAY}) AdvancedLoadSpin(page, hini, id);
    IniClose(hini);
}

void AdvancedPageSave(HWND page) {
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) return;
    SettingWriteNumber(hini, SK_ADVANCED_PRIOAUTO, LONG(PageQueryCheck(page, IDC_ADV_PRIOAUTO)));
    SettingWriteNumber(hini, SK_ADVANCED_GRABCLASS, PageQuerySpinValue(page, IDC_ADV_GRABCLASS));
    SettingWriteNumber(hini, SK_ADVANCED_ENCCLASS, PageQuerySpinValue(page, IDC_ADV_ENCCLASS));
    SettingWriteNumber(hini, SK_ADVANCED_GRABDELTA, PageQuerySpinValue(page, IDC_ADV_GRABDELTA));
    SettingWriteNumber(hini, SK_ADVANCED_ENCDELTA, PageQuerySpinValue(page, IDC_ADV_ENCDELTA));
    SettingWriteNumber(hini, SK_ADVANCED_SECBURST, PageQuerySpinValue(page, IDC_ADV_SECBURST));
    SettingWriteNumber(hini, SK_ADVANCED_SPINDELAY, PageQuerySpinValue(page, IDC_ADV_SPINDELAY));
    SettingWriteNumber(hini, SK_ADVANCED_SECRETRY, PageQuerySpinValue(page, IDC_ADV_SECRETRY));
    SettingWriteNumber(hini, SK_ADVANCED_JITTRETRY, PageQuerySpinValue(page, IDC_ADV_JITTRETRY));
    SettingWriteNumber(hini, SK_ADVANCED_JITTEROPTS, LONG(PageQueryCheck(page, IDC_ADV_DEJITTER)));
    SettingWriteNumber(hini, SK_ADVANCED_CONTAFTERFAIL, LONG(PageQueryCheck(page, IDC_ADV_CONTAFTERFAIL)));
    IniClose(hini);
}

MRESULT AdvancedPageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            for (const AdvancedSpin& s : kSpins)
                WinSendDlgItemMsg(hwnd, s.id, SPBM_SETLIMITS, MPFROMLONG(ULONG(s.key.max)),
                                  MPFROMLONG(ULONG(s.key.min)));
            AdvancedPageLoad(hwnd);
            return nullptr;
        case WM_CONTROL:
            switch (SHORT1FROMMP(mp1)) {
                case IDC_ADV_PRIOAUTO:
                    // The box is not automatic: each click toggles it here.
                    // Only the click itself counts, so that the second half
                    // of a double click does not toggle it back.
                    if (SHORT2FROMMP(mp1) == BN_CLICKED)
                        AdvancedPageSetAutoPriority(hwnd, PageQueryCheck(hwnd, IDC_ADV_PRIOAUTO) == 0);
                    break;
                case IDC_ADV_DEJITTER: {
                    ULONG checked = PageQueryCheck(hwnd, IDC_ADV_DEJITTER);
                    PageSetCheck(hwnd, IDC_ADV_DEJITTER, checked);
                    AdvancedEnableJitter(hwnd, checked != 0);
                    break;
                }
                default:
                    break;
            }
            return nullptr;
        case WM_COMMAND:
            // Never to the default procedure, which would dismiss the page:
            // Enter and Escape in its fields arrive as commands.
            return nullptr;
        case WM_SETTINGS_SAVE:
            AdvancedPageSave(hwnd);
            return nullptr;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
