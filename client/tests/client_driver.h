#pragma once
// Runs the real client and answers its windows the way a user would: each
// window is found by its title and answered through its control ids. Every
// window met is recorded, with the text it showed.
#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace update_run_testing {

// Window titles of the English resource library.
inline constexpr const char* kConnectionTitle = "Connection Settings";
inline constexpr const char* kConnectingTitle = "Connecting";
inline constexpr const char* kDownloadTitle = "Downloading updates";
inline constexpr const char* kFailureTitle = "No Connection";
// The same choice after a file that arrived but failed its checks.
inline constexpr const char* kRefusedTitle = "File Refused";
inline constexpr const char* kConfirmTitle = "Cancel Update";
inline constexpr const char* kMessageTitle = "Cadrelle";
inline constexpr const char* kScheduledRunTitle = "Automatic Update";

struct SeenWindow {
  std::string title;
  std::string text;  // the text of control 1009, or of a message box
};

class ClientDriver {
 public:
  // An answer: called with the window; it clicks what the user would.
  using Answer = std::function<void(HWND)>;

  ClientDriver();
  // Sets the answer to a title; a title without one is only recorded.
  void On(const std::string& title, Answer answer) { answers_[title] = std::move(answer); }
  // Answers in turn: the n-th window of this title gets the n-th answer (the
  // last one repeats).
  void OnEach(const std::string& title, std::vector<Answer> answers);
  // Acts the moment a window of this title is first seen (each window once).
  void OnSight(const std::string& title, Answer answer) { sights_[title] = std::move(answer); }
  // Acts once, the moment a window of this title shows a text that contains
  // one of `parts` (control 1009 of a progress dialog: the file in transfer).
  void WhenShown(const std::string& title, std::vector<std::string> parts, Answer answer) {
    whenTitle_ = title;
    whenTexts_ = std::move(parts);
    whenAnswer_ = std::move(answer);
  }
  // Ends the client at that moment, as a crash or a power cut would.
  void KillWhenShown(const std::string& title, std::vector<std::string> parts) {
    WhenShown(title, std::move(parts), [this](HWND) { Kill(); });
  }
  // Runs Cadrelle.exe with the arguments, answering until it ends; its exit
  // code, or nothing when it had to be killed after the time limit.
  std::optional<DWORD> Run(const std::string& client, const std::string& arguments,
                           DWORD timeoutMs = 180000);
  // Ends the running client at once, as a crash or a power cut would.
  void Kill();

  std::vector<SeenWindow> Seen() const;
  int Count(const std::string& title) const;
  std::string Transcript() const;

  static Answer Click(int id);

 private:
  void Poll();

  std::map<std::string, Answer> answers_;
  std::map<std::string, std::vector<Answer>> sequences_;
  std::map<std::string, Answer> sights_;
  std::string whenTitle_;
  std::vector<std::string> whenTexts_;
  Answer whenAnswer_;
  std::map<std::string, size_t> used_;
  std::map<HWND, DWORD> answered_;  // window -> tick of the last answer
  mutable std::mutex mutex_;
  std::vector<SeenWindow> seen_;
  std::atomic<HANDLE> process_{nullptr};
};

}  // namespace update_run_testing
