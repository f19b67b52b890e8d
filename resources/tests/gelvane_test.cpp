// What the programs ask of each language's resource library: every template
// with the control numbers the code uses, every string (with the same
// placeholders as the English one), the icon, the picture buttons and the
// animation clips, which the animation control must be able to open.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "resources/ids.h"
#include "testing/scratch.h"
#include "win32/dialog.h"
#include "win32/handles.h"

namespace {

// The folder names of the three resource libraries; each test repeats its checks for all three.
const char* const kLanguages[] = {"ENGLISH", "FRENCH", "GERMAN"};

// Builds the path from the distribution folder, a subfolder and the language folder, ending in
// gelvane.dll. LoadLibraryA gives null when the file is absent or cannot load, and each test
// catches that with ASSERT_TRUE before using the library.
win32::Module Load(const std::string& language) {
  return win32::Module(::LoadLibraryA(
      (testing_support::DistFolder() + "\\Cadrelle\\" + language + "\\gelvane.dll").c_str()));
}

struct Control {
  int id;
  // nullptr skips the class comparison below, leaving only the check that the control exists.
  const char* windowClass;  // nullptr: any
};

// Control numbers are written out instead of taken from the IDC_ names, because one number names
// different controls in different dialogs. For example, 1022 is the help button of 131 and 1016,
// Browse in 153, Change Schedule in 156 and a picture button in 1055.
const std::map<UINT, std::vector<Control>> kTemplates = {
    {IDD_FAILURE_CHOICE, {{1023, "Static"}, {1009, "Static"}, {1003, "Button"}, {1004, "Button"}, {IDCANCEL, "Button"},
                          {1022, "Button"}}},
    {IDD_DISK_FULL, {{1009, "Static"}, {1030, "Static"}, {IDOK, "Button"}, {IDCANCEL, "Button"}}},
    {IDD_CONFIRM, {{1009, "Static"}, {1030, "Static"}, {IDOK, "Button"}, {IDCANCEL, "Button"}}},
    {IDD_MESSAGE, {{1009, "Static"}, {1030, "Static"}, {IDOK, "Button"}}},
    {IDD_SCHEDULE, {{1036, "ComboBox"}, {1037, "ComboBox"}, {1038, DATETIMEPICK_CLASSA},
                    {1040, "Static"}, {1041, "Edit"}, {1022, "Button"}, {IDOK, "Button"},
                    {IDCANCEL, "Button"}, {IDHELP, "Button"}}},
    {IDD_SCHEDULED_RUN, {{1042, "Button"}, {1043, "Button"}, {1044, "Button"}, {1045, "Button"},
                         {1046, "Static"}, {1022, "Button"}, {1062, "Static"}, {1033, "Static"},
                         {IDOK, "Button"}}},
    {IDD_FIRST_RUN, {{IDYES, "Button"}, {IDNO, "Button"}, {1009, "Static"}}},
    {IDD_ACCOUNT, {{1052, "Edit"}, {1053, "Edit"}, {IDOK, "Button"}, {IDCANCEL, "Button"}}},
    {IDD_PROGRESS, {{1009, "Static"}, {1026, PROGRESS_CLASSA}, {1029, ANIMATE_CLASSA},
                    {1031, "Button"}, {1032, "Static"}}},
    {IDD_CONNECTION, {{1024, "Button"}, {1025, "Edit"}, {1026, "Edit"}, {1028, "Static"},
                      {1029, "Static"}, {IDOK, "Button"}, {IDCANCEL, "Button"}, {1022, "Button"}}},
    {IDD_LAUNCHER_ABOUT, {{IDOK, "Button"}}},
    {IDD_LAUNCHER_MAIN, {{1005, "Button"}, {1017, "Static"}, {1008, "Static"}, {1023, "Button"},
                         {1024, "Button"}, {1022, "Button"}, {1060, "Static"}, {1061, "Static"}}},
    {IDD_LAUNCHER_INTERNET, {{1009, "Static"}, {IDOK, "Button"}, {IDCANCEL, "Button"}}},
};

// Builds 55 ids: nine early ones starting at 101, the 27 from 1037 to 1063 (the weekdays 1049 to
// 1055 included), the 14 from 1065 to 1078 past the gap at 1064, then 1079 and the four refused
// and expand-failed strings.
std::vector<UINT> StringIds() {
  std::vector<UINT> ids{101, 1010, 1012, 1027, 1031, 1032, 1033, 1034, 1035};
  for (UINT id = 1037; id <= 1063; ++id) ids.push_back(id);
  for (UINT id = 1065; id <= 1078; ++id) ids.push_back(id);
  ids.push_back(1079);
  ids.push_back(IDS_REFUSED_TITLE);
  ids.push_back(IDS_REFUSED_TEXT);
  ids.push_back(IDS_EXPAND_FAILED_TITLE);
  ids.push_back(IDS_EXPAND_FAILED_TEXT);
  return ids;
}

// LoadStringA returns the number of characters copied, or 0 when the id has no string. The guard
// turns 0 into an empty result, and a text longer than 4095 characters is cut.
std::string String(HMODULE module, UINT id) {
  char text[4096] = {};
  int n = ::LoadStringA(module, id, text, sizeof text);
  return std::string(text, n > 0 ? n : 0);
}

// The printf placeholders of a text, in order ("%s", "%d"; "%%" is none).
std::string Placeholders(const std::string& text) {
  // A percent sign and the character after it form one placeholder: "%s of %d" gives "%s%d", "%1"
  // gives "%1", and "50%%" gives nothing. The i + 1 < size bound ignores a lone % at the end, and
  // an empty text gives an empty result.
  std::string found;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%') {
      if (text[i + 1] != '%') found += text.substr(i, 2);
      // Skips the second character, so "%%s" counts as an escaped percent followed by a plain s,
      // not as %s.
      ++i;
    }
  return found;
}

// Handles no message, so the dialogs are only built from their templates and nothing initialises
// their controls.
INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST(ResourceLibrary, TemplatesHoldTheirControls) {
  // Runs before any dialog is created, since the templates use date-time picker, progress and
  // animation controls.
  win32::InitDialogControls();
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    win32::Module library = Load(language);
    ASSERT_TRUE(library);
    for (const auto& [id, expected] : kTemplates) {
      SCOPED_TRACE(id);
      // Creates the dialog modeless and without an owner from this language's library. A missing
      // template, or one naming a class that is not registered, makes the call return null.
      HWND dialog = ::CreateDialogParamA(library.get(), MAKEINTRESOURCEA(id), nullptr, &Quiet, 0);
      ASSERT_TRUE(dialog);
      for (const Control& control : expected) {
        HWND item = ::GetDlgItem(dialog, control.id);
        EXPECT_TRUE(item) << "control " << control.id;
        // Stays empty when item is null, since GetClassNameA then copies nothing.
        char name[64] = {};
        ::GetClassNameA(item, name, sizeof name);
        // Class names are compared without regard to case, so "ComboBox" in the table matches
        // however the class name is spelled when registered.
        if (item && control.windowClass) {
          EXPECT_STRCASEEQ(name, control.windowClass) << control.id;
        }
      }
      ::DestroyWindow(dialog);
    }
  }
}

// The kind of each button the code relies on: check boxes and radio buttons
// are read as such, the launcher's picture buttons are drawn by the program.
TEST(ResourceLibrary, ButtonKinds) {
  const struct {
    UINT dialog;
    int id;
    // BS_TYPEMASK keeps the low four bits of a button style, which hold the button's kind.
    LONG kind;  // BS_TYPEMASK part of the style
  } cases[] = {
      {IDD_CONNECTION, IDC_USE_PROXY, BS_AUTOCHECKBOX},
      {IDD_SCHEDULED_RUN, IDC_UPDATE_NOW, BS_AUTORADIOBUTTON},
      {IDD_SCHEDULED_RUN, IDC_NOT_NOW, BS_AUTORADIOBUTTON},
      {IDD_SCHEDULED_RUN, IDC_SWITCH_OFF, BS_AUTORADIOBUTTON},
      {IDD_SCHEDULED_RUN, IDC_CHOICE_GROUP, BS_GROUPBOX},
      {IDD_SCHEDULED_RUN, IDC_CHANGE_SCHEDULE, BS_PUSHBUTTON},
      {IDD_FAILURE_CHOICE, IDC_HELP_BUTTON, BS_PUSHBUTTON},
      {IDD_PROGRESS, IDC_PROGRESS_CANCEL, BS_PUSHBUTTON},
      {IDD_LAUNCHER_MAIN, IDC_LAUNCHER_OPTION, BS_AUTOCHECKBOX},
      {IDD_LAUNCHER_MAIN, IDC_LAUNCHER_FIRST, BS_OWNERDRAW},
      {IDD_LAUNCHER_MAIN, IDC_LAUNCHER_SECOND, BS_OWNERDRAW},
      {IDD_LAUNCHER_MAIN, IDC_LAUNCHER_HELP, BS_OWNERDRAW},
  };
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    win32::Module library = Load(language);
    ASSERT_TRUE(library);
    for (const auto& c : cases) {
      HWND dialog =
          ::CreateDialogParamA(library.get(), MAKEINTRESOURCEA(c.dialog), nullptr, &Quiet, 0);
      ASSERT_TRUE(dialog) << c.dialog;
      // GWL_STYLE reads the control's style as the template created it.
      LONG style = ::GetWindowLongA(::GetDlgItem(dialog, c.id), GWL_STYLE);
      EXPECT_EQ(style & BS_TYPEMASK, c.kind) << c.dialog << " control " << c.id;
      ::DestroyWindow(dialog);
    }
  }
}

// The scheduled-run choice has no button with the cancel number: there,
// that number would change the schedule, and Escape asks whether to stop.
TEST(ResourceLibrary, ScheduledRunChoiceHasNoCancelButton) {
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    win32::Module library = Load(language);
    ASSERT_TRUE(library);
    HWND dialog = ::CreateDialogParamA(library.get(), MAKEINTRESOURCEA(IDD_SCHEDULED_RUN),
                                       nullptr, &Quiet, 0);
    ASSERT_TRUE(dialog);
    // GetDlgItem returns null when no child carries the number of IDCANCEL.
    EXPECT_FALSE(::GetDlgItem(dialog, IDCANCEL));
    ::DestroyWindow(dialog);
  }
}

TEST(ResourceLibrary, StringsAreThereWithTheEnglishPlaceholders) {
  win32::Module english = Load("ENGLISH");
  ASSERT_TRUE(english);
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    win32::Module library = Load(language);
    ASSERT_TRUE(library);
    // Every language, English included, must have every id non-empty. Its placeholder sequence
    // must equal English's in order, so a translation with "%d ... %s" against an English "%s ...
    // %d" fails.
    for (UINT id : StringIds()) {
      std::string text = String(library.get(), id);
      EXPECT_FALSE(text.empty()) << "string " << id;
      EXPECT_EQ(Placeholders(text), Placeholders(String(english.get(), id))) << "string " << id;
    }
    // The next-run sentence is cut at its first "%": the date comes first.
    EXPECT_EQ(Placeholders(String(library.get(), IDS_NEXT_RUN)), "%s%s");
  }
}

TEST(ResourceLibrary, IconAndPictureButtons) {
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    win32::Module library = Load(language);
    ASSERT_TRUE(library);
    // The application icon must load at both 32 and 16 pixels.
    EXPECT_TRUE(::LoadImageA(library.get(), MAKEINTRESOURCEA(IDI_QUORVEX), IMAGE_ICON, 32, 32, 0));
    EXPECT_TRUE(::LoadImageA(library.get(), MAKEINTRESOURCEA(IDI_QUORVEX), IMAGE_ICON, 16, 16, 0));
    // Each picture button finds its bitmaps by its own caption.
    HWND launcher = ::CreateDialogParamA(library.get(), MAKEINTRESOURCEA(IDD_LAUNCHER_MAIN),
                                         nullptr, &Quiet, 0);
    ASSERT_TRUE(launcher);
    std::vector<std::string> captions;
    // Reads the captions of the three picture buttons. An empty caption would reduce the bitmap
    // names below to the bare state letters, so it is flagged here.
    for (int id : {IDC_LAUNCHER_FIRST, IDC_LAUNCHER_SECOND, IDC_LAUNCHER_HELP}) {
      char caption[64] = {};
      ::GetDlgItemTextA(launcher, id, caption, sizeof caption);
      EXPECT_STRNE(caption, "") << id;
      captions.push_back(caption);
    }
    ::DestroyWindow(launcher);
    for (const std::string& button : captions)
      for (const char* state : {"U", "D", "F", "X"}) {
        std::string name = button + state;
        win32::GdiObject bitmap(::LoadImageA(library.get(), name.c_str(), IMAGE_BITMAP, 0, 0, 0));
        EXPECT_TRUE(bitmap) << name;
      }
  }
}

TEST(ResourceLibrary, AnimationClipsOpenAndPlay) {
  win32::InitDialogControls();
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    win32::Module library = Load(language);
    ASSERT_TRUE(library);
    for (UINT clip : {IDR_CLIP_TRANSFER, IDR_CLIP_CONNECT, IDR_CLIP_SCHEDULE}) {
      SCOPED_TRACE(clip);
      // The clip must be a resource of the string type "AVI", not of a numbered type.
      EXPECT_TRUE(::FindResourceA(library.get(), MAKEINTRESOURCEA(clip), "AVI"));
      HWND animation = ::CreateWindowExA(0, ANIMATE_CLASSA, "", WS_POPUP | ACS_TRANSPARENT, 0, 0,
                                         400, 60, nullptr, nullptr, library.get(), nullptr);
      ASSERT_TRUE(animation);
      // ACM_OPENA, given the library as wParam and the id as lParam, opens the clip from that
      // library's resources and returns nonzero on success. A clip in a format the animation
      // control cannot play fails here or at the play below.
      EXPECT_TRUE(::SendMessageA(animation, ACM_OPENA, reinterpret_cast<WPARAM>(library.get()),
                                 reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(clip))));
      // Plays once (wParam 1) from frame 0 to 0xFFFF, which as a 16-bit -1 means the last frame.
      EXPECT_TRUE(::SendMessageA(animation, ACM_PLAY, 1, MAKELPARAM(0, 0xFFFF)));
      ::SendMessageA(animation, ACM_STOP, 0, 0);
      ::DestroyWindow(animation);
    }
    // A clip that is not there is refused.
    HWND animation = ::CreateWindowExA(0, ANIMATE_CLASSA, "", WS_POPUP, 0, 0, 100, 60, nullptr,
                                       nullptr, library.get(), nullptr);
    // 145 lies between the transfer and connect clip ids and is not a clip id in ids.h, so opening
    // it must return zero.
    EXPECT_FALSE(::SendMessageA(animation, ACM_OPENA, reinterpret_cast<WPARAM>(library.get()),
                                reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(145))));
    ::DestroyWindow(animation);
  }
}

}  // namespace
