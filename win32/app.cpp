#include "win32/app.h"

#include "win32/callback_guard.h"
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
  // Neither hook lets an exception out of WinMain: the exit hook still runs
  // after a failed start, and a failed exit ends the program with code 1.
  RunGuarded("start-up", [this] { InitInstance(); });
  return CallGuarded("exit", 1, [this] { return ExitInstance(); });
}

std::string ProgramPath() {
  return TextFromPathBuffer([](char* buffer, DWORD size) {
           return ::GetModuleFileNameA(nullptr, buffer, size);
         }).value_or(std::string());
}

}  // namespace win32
