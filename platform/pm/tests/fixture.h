// Shared setup of the window manager tests: the test's thread is the PM
// thread, and a small resource table holds the dialogs and menus used.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "os2/pmwin.h"
#include "support/pmthread.h"

inline constexpr ULONG kDlgClose = 900;    // title bar, system menu, Cancel, a static, an entry field
inline constexpr ULONG kDlgChooser = 901;  // title bar, system menu, default OK, an entry field
inline constexpr char kChooserTitle[] = "Found inexact matches, list follows:";
inline constexpr ULONG kMenuBar = 101;     // "~File" with 505 and 703, "~Help" with 700
inline constexpr ULONG kMenuPopup = 6660;  // 720 checked, 730, 707 disabled
inline constexpr ULONG kIdStatus = 431;
inline constexpr ULONG kIdEntry = 910;
// Statics as the about box has them: no title bar, a bitmap static sized to
// its picture (kIdPicture, bitmap kBitmapPicture), two centred texts.
inline constexpr ULONG kDlgAbout = 902;
inline constexpr ULONG kIdPicture = 461;
inline constexpr ULONG kBitmapPicture = 1403;  // 6 x 4 pixels
inline constexpr ULONG kBitmapLight = 1400;    // 2 x 2 pixels
// Statics as the drive information has them: a group box, left, centred
// and right texts, a bitmap static without picture (418), a disabled text (410).
inline constexpr ULONG kDlgInfo = 903;
// Buttons and fields as the settings pages have them: a non-automatic check
// box 1211, an automatic one 1212, radio groups 1124-1126 and 1127-1129,
// push button 501, default push button 514, fields 910 (ES_AUTOSCROLL) and
// 916 (ES_READONLY).
inline constexpr ULONG kDlgPage = 904;
// The settings notebook's shape: a sizeable dialog holding notebook 1000
// (style 0x0844: major tabs on top, the tabbed-dialog look) above OK and
// Cancel, and a page for it (no frame, hidden until turned to) holding the
// entry field kIdEntry.
inline constexpr ULONG kDlgBook = 905;
inline constexpr ULONG kIdNotebook = 1000;
inline constexpr ULONG kDlgBookPage = 906;
// The chooser of inexact matches: a group box, list box 1501, push button
// OK (DID_OK, not the default: Enter gives DID_OK all the same).
inline constexpr ULONG kDlgMatches = 920;
inline constexpr ULONG kIdMatchList = 1501;
// Lists, spin buttons and a multi-line text as the settings pages have
// them: the read-only help text (an MLE, id 65535, six lines), drop-down
// list 600 ("Searching..."), numeric master spin buttons 1301 (left) and
// 1300, read-only master spin buttons 1311 (for an array) and 1314
// (numeric, right-justified), entry field 910.
inline constexpr ULONG kDlgLists = 921;
// Labelled fields as the General page has them: "~Username:" (a label with
// DT_MNEMONIC) before field 1602, "Sample value:" between; a group box
// "~Network:" (DT_MNEMONIC) before "~Hostname:" (no DT_MNEMONIC) and field
// 1605; push button "~OK".
inline constexpr ULONG kDlgLabels = 922;
inline constexpr ULONG kIdHelpText = 65535;
inline constexpr char kHelpText[] =
    "Information about mnemonics:\n%a - Artist\n%t - Title\n%n - Number of track (only for filename)\n"
    "%s - Song name (only for filename)\n%c - Mnemonic for CDDB ID";

// Registers the test resources (once per process).
void UseTestResources();

// The test's thread is the PM thread; the test resources are registered,
// and so is the recorder class.
class PmTest : public os2test::PmThreadTest {
  protected:
    void SetUp() override;
};

// A window class whose procedure records what it receives (per window,
// in order) and answers the WM_USER messages the tests use.
inline constexpr char kRecorderClass[] = "TestRecorder";
struct Received {
    HWND hwnd;
    ULONG msg;
    ULONG mp1;
};
std::vector<Received> ReceivedBy(HWND hwnd);
void RegisterRecorder(HAB hab);
