#include "win32/dialog.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include "win32/help.h"
#include "win32/tests/dialog_driver.h"

namespace {

using dialog_testing::Driver;

constexpr UINT kTemplate = 500;

// Exercises every piece of the layer: exchange of each kind, a subclassed
// button that takes the Enter key, and the handlers' order.
class LayerDialog : public win32::Dialog {
 public:
  LayerDialog() : win32::Dialog(kTemplate, nullptr) {}

  std::string text = "hello";
  int number = 42;
  bool checked = true;
  int index = 2;
  SYSTEMTIME time{2000, 1, 6, 1, 7, 5, 30, 0};
  int itemEnterCount = 0;
  bool initialised = false;
  std::string textAtInit;

 protected:
  void DoDataExchange(win32::DataExchange& exchange) override {
    exchange.Text(10, text);
    exchange.Number(15, number);
    exchange.Check(11, checked);
    exchange.ListIndex(12, index);
    exchange.Time(13, time);
  }
  BOOL OnInitDialog() override {
    for (const char* item : {"zero", "one", "two"})
      ::SendDlgItemMessageA(Handle(), 12, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    UpdateData(false);  // the list was empty at the first exchange
    textAtInit = ItemText(10);
    initialised = true;
    SubclassItem(14);
    return TRUE;
  }
  LRESULT OnItemMessage(int id, HWND, UINT message, WPARAM wParam, LPARAM lParam,
                        bool& handled) override {
    if (id != 14) return 0;
    if (message == WM_GETDLGCODE && lParam &&
        reinterpret_cast<const MSG*>(lParam)->message == WM_KEYDOWN && wParam == VK_RETURN) {
      handled = true;
      return DLGC_WANTMESSAGE;
    }
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
      ++itemEnterCount;
      handled = true;
    }
    return 0;
  }
};

TEST(DialogLayer, MissingTemplateFailsTheModalCall) {
  class Missing : public win32::Dialog {
   public:
    Missing() : win32::Dialog(4999, nullptr) {}
  } missing;
  EXPECT_EQ(missing.DoModal(), -1);
}

TEST(DialogLayer, DataGoesInAtInitialisationAndOutOnOK) {
  Driver driver;
  LayerDialog dialog;
  std::string shownText, shownNumber;
  bool shownCheck = false;
  LRESULT shownIndex = -1;
  INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND window = d.WaitForDialog(10);
    ASSERT_TRUE(window);
    shownText = Driver::Text(window, 10);
    shownNumber = Driver::Text(window, 15);
    shownCheck = Driver::Checked(window, 11);
    shownIndex = ::SendDlgItemMessageA(window, 12, CB_GETCURSEL, 0, 0);
    Driver::Type(window, 10, "changed");
    Driver::Type(window, 15, "8080abc");
    Driver::Click(window, 11);
    ::PostMessageA(::GetDlgItem(window, 12), CB_SETCURSEL, 0, 0);
    SYSTEMTIME later{2000, 1, 6, 1, 23, 59, 1, 0};
    ::SendMessageA(::GetDlgItem(window, 13), DTM_SETSYSTEMTIME, GDT_VALID,
                   reinterpret_cast<LPARAM>(&later));
    Driver::Click(window, IDOK);
    EXPECT_TRUE(Driver::WaitClosed(window));
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(dialog.initialised);
  EXPECT_EQ(dialog.textAtInit, "hello");
  EXPECT_EQ(shownText, "hello");
  EXPECT_EQ(shownNumber, "42");
  EXPECT_TRUE(shownCheck);
  EXPECT_EQ(shownIndex, 2);
  EXPECT_EQ(dialog.text, "changed");
  EXPECT_EQ(dialog.number, 8080);  // leading digits
  EXPECT_FALSE(dialog.checked);
  EXPECT_EQ(dialog.index, 0);
  EXPECT_EQ(dialog.time.wHour, 23);
  EXPECT_EQ(dialog.time.wMinute, 59);
  EXPECT_EQ(dialog.time.wSecond, 1);
}

struct EndCase {
  const char* name;
  std::function<void(HWND)> act;
  INT_PTR expected;
};

TEST(DialogLayer, EndCodesOfTheUsualWaysOut) {
  const EndCase cases[] = {
      {"OK button", [](HWND w) { Driver::Click(w, IDOK); }, IDOK},
      {"Cancel button", [](HWND w) { Driver::Click(w, IDCANCEL); }, IDCANCEL},
      {"Escape", [](HWND w) { Driver::Key(w, VK_ESCAPE); }, IDCANCEL},
      {"Enter on the edit", [](HWND w) { Driver::Focus(w, 10); Driver::Key(w, VK_RETURN); }, IDOK},
      {"close box", [](HWND w) { Driver::Close(w); }, IDCANCEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Driver driver;
    LayerDialog dialog;
    INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
      HWND window = d.WaitForDialog(10);
      ASSERT_TRUE(window);
      c.act(window);
      EXPECT_TRUE(Driver::WaitClosed(window));
    });
    EXPECT_EQ(result, c.expected);
  }
}

TEST(DialogLayer, SubclassedControlReceivesTheEnterKey) {
  Driver driver;
  LayerDialog dialog;
  INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND window = d.WaitForDialog(10);
    ASSERT_TRUE(window);
    Driver::Focus(window, 14);
    Driver::Key(window, VK_RETURN);
    EXPECT_TRUE(::IsWindowVisible(window));  // the item took Enter, the dialog stays
    Driver::Click(window, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.itemEnterCount, 1);
}

TEST(DialogLayer, HelpButtonAndF1OpenTheHelpContentsThroughWinHelp) {
  win32::SetHelpFile("C:\\help\\Torvane.hlp");
  dialog_testing::WinHelpCapture capture;
  Driver driver;
  LayerDialog dialog;
  driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND window = d.WaitForDialog(10);
    ASSERT_TRUE(window);
    Driver::Click(window, IDHELP);
    Driver::Focus(window, 10);
    Driver::Press(window, VK_F1);
    Driver::Click(window, IDCANCEL);
  });
  ASSERT_EQ(capture.Calls().size(), 2u);
  for (const auto& call : capture.Calls()) {
    EXPECT_EQ(call.command, static_cast<UINT>(HELP_CONTENTS));
    EXPECT_EQ(call.data, 0);
    EXPECT_EQ(call.file, "C:\\help\\Torvane.hlp");
  }
}

TEST(DialogLayer, HelpCallsGoThroughTheReplaceableFunction) {
  win32::SetHelpFile("X:\\h.hlp");
  dialog_testing::RecordedHelp().clear();
  auto previous = win32::SetHelpFunction(&dialog_testing::RecordHelp);
  static const DWORD map[] = {5, 6, 7, static_cast<DWORD>(-1), 0, 0};
  HWND control = reinterpret_cast<HWND>(0x1234);
  HELPINFO info{sizeof info, HELPINFO_WINDOW, 5, control, 0, {0, 0}};
  EXPECT_TRUE(win32::ShowHelpContents(nullptr));
  EXPECT_TRUE(win32::ShowHelpTopic(nullptr, 105));
  EXPECT_TRUE(win32::ShowControlHelp(info, map));
  EXPECT_TRUE(win32::ShowContextMenuHelp(control, map));
  win32::SetHelpFunction(previous);
  const auto& calls = dialog_testing::RecordedHelp();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].command, static_cast<UINT>(HELP_CONTENTS));
  EXPECT_EQ(calls[1].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(calls[1].data, 105u);
  EXPECT_EQ(calls[2].command, static_cast<UINT>(HELP_WM_HELP));
  EXPECT_EQ(calls[2].window, control);
  EXPECT_EQ(calls[3].command, static_cast<UINT>(HELP_CONTEXTMENU));
  std::vector<DWORD> expectedMap{5, 6, 7, static_cast<DWORD>(-1)};
  EXPECT_EQ(calls[2].map, expectedMap);
  EXPECT_EQ(calls[3].map, expectedMap);
  for (const auto& call : calls) EXPECT_EQ(call.file, "X:\\h.hlp");
}

TEST(DialogLayer, TopicHelpReachesTheHelpEngine) {
  win32::SetHelpFile("C:\\help\\Torvane.hlp");
  dialog_testing::WinHelpCapture capture;
  EXPECT_TRUE(win32::ShowHelpTopic(nullptr, 105));
  ASSERT_EQ(capture.Calls().size(), 1u);
  EXPECT_EQ(capture.Calls()[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(capture.Calls()[0].data, 105);
}

}  // namespace
