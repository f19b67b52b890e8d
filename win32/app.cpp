#include "win32/app.h"

#include "win32/resources.h"

namespace win32 {

Application* Application::current_ = nullptr;

Application::Application() { current_ = this; }

Application::~Application() {
  if (current_ == this) current_ = nullptr;
}

int Application::Run(HINSTANCE instance, const char* commandLine) {
  instance_ = instance;
  commandLine_ = commandLine ? commandLine : "";
  SetResourceModule(instance);
  InitInstance();
  return ExitInstance();
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  std::string folder(path, n);
  auto cut = folder.find_last_of('\\');
  return cut == std::string::npos ? std::string() : folder.substr(0, cut);
}

}  // namespace win32
