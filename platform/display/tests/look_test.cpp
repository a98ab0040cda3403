// How the program's windows look on the screen beyond their places: the
// colours of texts and buttons (a dialog's text colour is not its buttons',
// a disabled text looks disabled whatever its colour), texts with "&" as
// written, a low static's whole line, the buttons of the desktop's title
// bars and a message box's row of buttons.
#include <QApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "display/mirror.h"
#include "fixture.h"
#include "pm/testing/pmtest.h"

namespace displaytest {
namespace {

// Compares the widgets' palettes, texts, sizes and window flags with what the PM windows ask for.
// Each test calls StartMain() first, which makes the frame on the program's thread and waits until
// its widget shows. Controls are then added with Call(), while dialogs and message boxes run under
// Start(), since they keep the program's thread until they are closed; the test thread looks at
// them meanwhile, closes them and waits for Done().
constexpr ULONG kIdStatus = 1401, kIdCancel = 1402, kIdOwn = 1403, kIdAbsent = 1404, kIdValue = 1405;
// The presentation parameters take colours as 0xRRGGBB: kDarkRed, 0x800000, is compared below with
// QColor(0x80, 0, 0).
constexpr LONG kBlue = 0x0000FF, kDarkRed = 0x800000, kGreen = 0x008000, kBlack = 0x000000;

// Expected colours come from the application's palette, so the cases need no fixed numbers for
// what the desktop decides.
QColor Desktop(QPalette::ColorGroup group, QPalette::ColorRole role) {
    return QApplication::palette().color(group, role);
}

class Look : public DisplayTest {
  protected:
    void StartMain() {
        program = std::make_unique<Program>([this](HAB) {
            frame = MakeFrame("Ripwell", FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX, &client);
            WinSetWindowPos(frame, 0, 50, 50, 550, 420, SWP_MOVE | SWP_SIZE | SWP_SHOW);
            return std::vector<HWND>{frame};
        });
        while (!program->Ready()) std::this_thread::yield();
        ASSERT_TRUE(WaitFor([&] { return WidgetFor(frame) && WidgetFor(frame)->isVisible(); }));
    }
    void TearDown() override {
        program.reset();
        DisplayTest::TearDown();
    }
    std::unique_ptr<Program> program;
    HWND frame = 0, client = 0;
};

TEST_F(Look, ADialogsTextColourIsNotItsButtonsAndADisabledTextLooksDisabledWhateverItsColour) {
    StartMain();
    HWND status = 0, cancel = 0, own = 0, absent = 0, value = 0;
    program->Call([&] {
        auto child = [&](PCSZ cls, PCSZ text, ULONG style, LONG y, ULONG id, LONG colour) {
            HWND h = WinCreateWindow(client, cls, text, WS_VISIBLE | style, 10, y, 200, 24, frame, HWND_TOP,
                                     id, nullptr, nullptr);
            // A colour of -1 marks a control that gets none of its own. The test is for >= 0 and
            // not for nonzero, because kBlack is 0 and has to be set.
            if (colour >= 0) WinSetPresParam(h, PP_FOREGROUNDCOLOR, sizeof colour, &colour);
            return h;
        };
        // The lookup dialog's way: its text colour set on itself, for the
        // status text below it.
        WinSetPresParam(client, PP_FOREGROUNDCOLOR, sizeof kBlue, const_cast<LONG*>(&kBlue));
        // Neither this text nor Cancel has a colour of its own, yet they must come out
        // differently: the text takes the client's blue, the button stays with the desktop's
        // button text.
        status = child(WC_STATIC, "Quering CD", SS_TEXT, 300, kIdStatus, -1);
        cancel = child(WC_BUTTON, "~Cancel", BS_PUSHBUTTON, 260, kIdCancel, -1);
        own = child(WC_BUTTON, "~Own colour", BS_PUSHBUTTON, 220, kIdOwn, kGreen);
        // CD-ROM Info's states: disabled statics in colours of their own.
        absent = child(WC_STATIC, "Disk absent", SS_TEXT | WS_DISABLED, 180, kIdAbsent, kDarkRed);
        // The writing dialog's value fields: black on their own.
        value = child(WC_STATIC, "54/3000", SS_TEXT, 140, kIdValue, kBlack);
    });
    auto* statusText = WidgetAs<QLabel>(status);
    auto* cancelButton = WidgetAs<QPushButton>(cancel);
    auto* ownButton = WidgetAs<QPushButton>(own);
    auto* absentText = WidgetAs<QLabel>(absent);
    auto* valueText = WidgetAs<QLabel>(value);
    ASSERT_TRUE(statusText && cancelButton && ownButton && absentText && valueText);
    ASSERT_TRUE(WaitFor([&] { return valueText->isVisible() && valueText->text() == "54/3000"; }));
    const QColor blue(0, 0, 255), darkRed(0x80, 0, 0), green(0, 0x80, 0), black(0, 0, 0);
    // A palette holds a colour for each group, and a disabled widget is drawn from Disabled. So
    // Disk absent comes twice: the desktop's colour in Disabled, its own dark red in Active, ready
    // for when it is enabled.
    struct Case {
        const char* name;
        QWidget* widget;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
        QColor shown;
    } cases[] = {
        {"the status text in the dialog's colour", statusText, QPalette::Active, QPalette::WindowText, blue},
        {"Cancel in the button colours", cancelButton, QPalette::Active, QPalette::ButtonText,
         Desktop(QPalette::Active, QPalette::ButtonText)},
        {"Cancel's face", cancelButton, QPalette::Active, QPalette::Button,
         Desktop(QPalette::Active, QPalette::Button)},
        {"a button's own colour", ownButton, QPalette::Active, QPalette::ButtonText, green},
        {"Disk absent, disabled", absentText, QPalette::Disabled, QPalette::WindowText,
         Desktop(QPalette::Disabled, QPalette::WindowText)},
        {"Disk absent, its colour once enabled", absentText, QPalette::Active, QPalette::WindowText, darkRed},
        {"the value field", valueText, QPalette::Active, QPalette::WindowText, black},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.widget->palette().color(c.group, c.role), c.shown) << c.name;
    }
    // Were the desktop's button text blue itself, the Cancel case could not tell an inherited
    // colour from the desktop's.
    EXPECT_NE(Desktop(QPalette::Active, QPalette::ButtonText), blue);
    EXPECT_FALSE(absentText->isEnabled());
    Screenshot(WidgetFor(frame), "colours");

    // The whole window disabled (a message box over it): the value field
    // shows the disabled look, no black text.
    program->Call([&] { WinEnableWindow(frame, FALSE); });
    ASSERT_TRUE(WaitFor([&] { return !valueText->isEnabled(); }));
    EXPECT_EQ(valueText->palette().color(QPalette::Disabled, QPalette::WindowText),
              Desktop(QPalette::Disabled, QPalette::WindowText));
    // The palette says what should be drawn, the picture what was: the palette check alone would
    // miss text painted in another group's colour.
    QImage shot = valueText->grab().toImage();
    // value() is a pixel's largest channel, from 0 for black to 255. The loop keeps the lowest
    // one; black text would bring it to about 0, while a disabled colour of value 120 has to leave
    // it at 104 or more.
    int darkest = 255;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) darkest = std::min(darkest, shot.pixelColor(x, y).value());
    EXPECT_GE(darkest, Desktop(QPalette::Disabled, QPalette::WindowText).value() - 16);
    Screenshot(WidgetFor(frame), "colours-disabled");
}

TEST_F(Look, TextsWithAnAmpersandShowItAndALowStaticShowsItsWholeLine) {
    StartMain();
    program->Start([&] { WinDlgBox(HWND_DESKTOP, frame, nullptr, 0, kDlgLabels, nullptr); });
    HWND dlg = pmtest::WaitForWindow(
        [](const pmtest::WindowInfo& i) { return i.dialog && i.visible && i.text == "Network"; });
    ASSERT_NE(dlg, 0u);
    QWidget* dialog = WidgetFor(dlg);
    auto* other = WidgetAs<QGroupBox>(WinWindowFromID(dlg, kIdOther));
    auto* network = WidgetAs<QGroupBox>(WinWindowFromID(dlg, kIdNetwork));
    auto* raw = WidgetAs<QLabel>(WinWindowFromID(dlg, kIdRaw));
    auto* user = WidgetAs<QLabel>(WinWindowFromID(dlg, kIdUserLabel));
    auto* song = WidgetAs<QLabel>(WinWindowFromID(dlg, kIdSong));
    ASSERT_TRUE(other && network && raw && user && song);
    ASSERT_TRUE(WaitFor([&] { return dialog->isVisible() && song->text() == "Song name:"; }));
    // A group box's title: "&&" is Qt's plain ampersand, "&" its mnemonic.
    EXPECT_EQ(other->title(), "Other Filenames && Directories Options");
    // mnemonic() skips a doubled ampersand, so an empty result means the title claims no Alt key.
    EXPECT_TRUE(QKeySequence::mnemonic(other->title()).isEmpty());
    EXPECT_EQ(network->title(), "&Network:");
    // A label reads its "&" as written; one with a mnemonic shows it.
    EXPECT_EQ(raw->text(), "Can read raw & cooked sectors:");
    // QLabel takes "&" for a mnemonic only when it has a buddy. Without one the text is shown as
    // it is, so raw must have no buddy for its single ampersand to appear, and user needs one for
    // its U to be a mnemonic.
    EXPECT_EQ(raw->buddy(), nullptr);
    EXPECT_EQ(user->text(), "&Username:");
    EXPECT_NE(user->buddy(), nullptr);
    // 6 dialog units are 12 pixels, less than the font's line: the static
    // grows down from its top to the whole line.
    QRect pm = display->MirrorOf(dlg)->ChildRect(*display->InfoOf(WinWindowFromID(dlg, kIdSong)));
    // pm is the PM window's rectangle in the dialog widget's coordinates, so its y can be held
    // against song->y(): the tops match and only the lower edge goes beyond the 12 pixels.
    EXPECT_EQ(pm.height(), 12);
    EXPECT_EQ(song->y(), pm.y());
    EXPECT_GE(song->height(), song->fontMetrics().height());
    EXPECT_GE(song->contentsRect().height(), song->fontMetrics().height());
    Screenshot(dialog, "texts");
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return program->Done(); }));
}

TEST_F(Look, ADesktopWindowHasTheButtonsItsFrameHasAndABoxsButtonsAreCentred) {
    StartMain();
    auto buttons = [](QWidget* w) {
        Qt::WindowFlags f = w->windowFlags();
        return std::vector<bool>{f.testFlag(Qt::WindowCloseButtonHint),
                                 f.testFlag(Qt::WindowMinimizeButtonHint),
                                 f.testFlag(Qt::WindowMaximizeButtonHint)};
    };
    // The main window: system menu and FCF_MINMAX.
    EXPECT_EQ(buttons(WidgetFor(frame)), (std::vector<bool>{true, true, true}));

    program->Start([&] { WinDlgBox(HWND_DESKTOP, frame, nullptr, 0, kDlgLabels, nullptr); });
    HWND dlg = pmtest::WaitForWindow(
        [](const pmtest::WindowInfo& i) { return i.dialog && i.visible && i.text == "Network"; });
    ASSERT_NE(dlg, 0u);
    QWidget* dialog = WidgetFor(dlg);
    ASSERT_TRUE(WaitFor([&] { return dialog->isVisible(); }));
    // A dialog with a system menu and no FCF_MINMAX: Close only.
    EXPECT_EQ(buttons(dialog), (std::vector<bool>{true, false, false}));
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return program->Done(); }));

    struct Case {
        const char* name;
        ULONG style;
        bool close;
    } cases[] = {
        {"a box the user can move: a system menu", MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, true},
        {"a box without a system menu", MB_OK, false},
    };
    for (const Case& c : cases) {
        program->Start([&] {
            WinMessageBox(HWND_DESKTOP, frame, "Another copy of Ripwell is runing!", "Ripwell Error!!!", 0,
                          c.style);
        });
        HWND box = pmtest::WaitForMessageBox("Ripwell Error!!!");
        ASSERT_NE(box, 0u) << c.name;
        QWidget* w = WidgetFor(box);
        QList<QPushButton*> pushes;
        // The predicate refills pushes on each try, so after the wait it holds the buttons that
        // met the count, ready for the measuring below.
        ASSERT_TRUE(WaitFor([&] {
            pushes = w->findChildren<QPushButton*>();
            // The low four bits of the style choose the set of buttons. Masking drops the icon and
            // MB_MOVEABLE bits, so the first case compares equal to MB_YESNO and expects 2
            // buttons; MB_OK expects 1.
            return w->isVisible() && pushes.size() == ((c.style & 0xF) == MB_YESNO ? 2 : 1);
        })) << c.name;
        EXPECT_EQ(buttons(w), (std::vector<bool>{c.close, false, false})) << c.name;
        int left = w->width(), right = 0;
        for (QPushButton* b : pushes) {
            left = std::min(left, b->x());
            right = std::max(right, b->x() + b->width());
        }
        // The gaps on both sides may differ by one pixel, as when an odd remainder is split: in a
        // width of 301, buttons from 70 to 230 leave 70 and 71.
        EXPECT_LE(std::abs(left - (w->width() - right)), 1) << c.name << ": " << left << " " << right;
        Screenshot(w, std::string("message-box-") + (c.close ? "moveable" : "fixed"));
        // Either button would do; the click ends WinMessageBox, whose result is not looked at.
        QTest::mouseClick(pushes.front(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return program->Done(); })) << c.name;
    }
}

}  // namespace
}  // namespace displaytest
