/*
 * Opens a help page as the user's unelevated shell would. It first asks the running desktop shell
 * to ShellExecute the page, reached by walking from the shell windows collection to the desktop
 * view's Application object. If that fails, it starts Explorer by full path with the page on its
 * command line. Every COM pointer, BSTR and process handle is released by an owning object on each
 * return path.
 */
#include "win32/page_opener.h"

#include <exdisp.h>
#include <oleauto.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include <vector>

#include "win32/files.h"
#include "win32/handles.h"
#include "win32/wide_text.h"

namespace win32 {
namespace {

// A BSTR that is freed.
class WideString {
 public:
  // SysAllocString gives null when out of memory; OpenThroughDesktopShell checks for that before
  // use.
  explicit WideString(const std::wstring& text) : text_(::SysAllocString(text.c_str())) {}
  ~WideString() { ::SysFreeString(text_); }
  WideString(const WideString&) = delete;
  WideString& operator=(const WideString&) = delete;
  BSTR get() const { return text_; }

 private:
  BSTR text_;
};

// The desktop's shell dispatch object: the desktop window's view, through
// its top-level browser, gives the shell's Application object.
ComPtr<IShellDispatch2> DesktopShell() {
  ComPtr<IShellWindows> windows;
  // A local server: the object lives in the running shell's process, so this fails when no shell
  // runs.
  if (FAILED(::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER,
                                IID_IShellWindows, windows.put_void())))
    return {};
  // VT_EMPTY, passed as both location arguments.
  VARIANT nowhere;
  ::VariantInit(&nowhere);
  long desktopWindow = 0;
  ComPtr<IDispatch> desktop;
  // FindWindowSW returns S_FALSE when it finds no window, which FAILED would let through, hence
  // the test against S_OK.
  if (windows->FindWindowSW(&nowhere, &nowhere, SWC_DESKTOP, &desktopWindow, SWFO_NEEDDISPATCH,
                            desktop.put()) != S_OK ||
      !desktop)
    return {};
  // Each later step can fail too; any failure returns an empty pointer, and the caller falls back
  // to Explorer.
  auto provider = desktop.As<IServiceProvider>(IID_IServiceProvider);
  if (!provider) return {};
  ComPtr<IShellBrowser> browser;
  if (FAILED(provider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.put_void())))
    return {};
  ComPtr<IShellView> view;
  if (FAILED(browser->QueryActiveShellView(view.put())) || !view) return {};
  ComPtr<IDispatch> background;
  // The view's background object is the one whose dual folder view leads to Application.
  if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.put_void())))
    return {};
  auto folderView = background.As<IShellFolderViewDual>(IID_IShellFolderViewDual);
  if (!folderView) return {};
  ComPtr<IDispatch> application;
  if (FAILED(folderView->get_Application(application.put())) || !application) return {};
  return application.As<IShellDispatch2>(IID_IShellDispatch2);
}

std::string WindowsFolder() {
  // An unreadable Windows folder gives empty text, which makes OpenWithExplorer return false.
  return TextFromPathBuffer([](char* buffer, DWORD size) {
           return ::GetWindowsDirectoryA(buffer, size);
         }).value_or(std::string());
}

}  // namespace

ExplorerStart ExplorerStartFor(const std::string& windowsFolder, const std::string& page) {
  std::string folder = windowsFolder;
  // Example: "C:\Windows\" and "C:\Windows" both give "C:\Windows\explorer.exe".
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  // The command line starts with the program name as its first argument, and the quotes keep a
  // page path with spaces in one piece.
  return {folder + "\\explorer.exe", "explorer.exe \"" + page + "\""};
}

bool OpenThroughDesktopShell(const std::string& page) {
  // A page that does not convert within kMaxPath is not opened this way.
  auto wide = WideText(page, kMaxPath);
  if (!wide) return false;
  // Apartment-threaded around this one use, as the shell's objects expect.
  ComScope com;
  if (!com.ok()) return false;
  // Declared after `com`, so the shell object is released before COM is uninitialized.
  ComPtr<IShellDispatch2> shell = DesktopShell();
  if (!shell) return false;
  WideString file(*wide);
  WideString verb(L"open");
  VARIANT none, operation, show;
  ::VariantInit(&none);
  ::VariantInit(&operation);
  // The variant only borrows verb's BSTR; only WideString frees it.
  operation.vt = VT_BSTR;
  operation.bstrVal = verb.get();
  ::VariantInit(&show);
  show.vt = VT_I4;
  show.lVal = SW_SHOWNORMAL;
  return file.get() && SUCCEEDED(shell->ShellExecute(file.get(), none, none, operation, show));
}

bool OpenWithExplorer(const std::string& windowsFolder, const std::string& page) {
  if (windowsFolder.empty()) return false;
  ExplorerStart start = ExplorerStartFor(windowsFolder, page);
  // CreateProcessA may write into the command line, so it gets a writable, null-ended copy.
  std::vector<char> line(start.commandLine.begin(), start.commandLine.end());
  line.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessA(start.program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &started))
    return false;
  // Both handles close when this returns; the started process is not waited for.
  KernelHandle process(started.hProcess);
  KernelHandle thread(started.hThread);
  return true;
}

bool OpenPageUnelevated(HWND, const std::string& page) {
  // Explorer is tried only when the desktop shell could not be asked; the window is not used.
  return OpenThroughDesktopShell(page) || OpenWithExplorer(WindowsFolder(), page);
}

}  // namespace win32
