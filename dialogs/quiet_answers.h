#pragma once
// The answers a quiet run ("/quiet") gives in place of a person: one table,
// consulted by every prompt of the run when dialogs are windowless, and one
// log line per answer so that quorvex.log says what was decided for whom.
#include <functional>
#include <string>

namespace dialogs {

// Every kind of question or notice a run can reach.
enum class QuietPrompt {
  ConnectionSettings,  // the proxy choice before connecting
  ScheduledRun,        // the question at a scheduled start
  FirstRun,            // a first start without an installation
  ScheduleSettings,    // the schedule dialog (day, time, folder)
  FailureChoice,       // no connection, or a file refused: try again, install locally, stop
  CancelConfirm,       // "cancel the update?" after a stop
  DiskFull,            // a full disk: retry or cancel
  RetryAfterError,     // a file that could not be expanded: retry or cancel
  HangUp,              // hang up the dial-up line?
  Message,             // information with an OK button (up to date, ...)
  ErrorMessage,        // a failure's message box
  Placement,           // the placement's progress and prompts at a set-up
  Account,             // the task account questions of a set-up
};

enum class QuietAnswer {
  AsStored,    // the stored settings, unchanged
  UpdateNow,   // go ahead with the run
  NotAnswered, // the run cannot be what it asks for: ends as unanswered
  Stop,        // end the run, nothing installed
  Yes,
  No,
  GiveUp,      // cancel the retry: the step fails and the run ends
  Logged,      // only its line in quorvex.log
  Skipped,     // not done, and logged
};

QuietAnswer AnswerFor(QuietPrompt prompt);

// English names for the log: "connection settings", "as stored", ...
const char* PromptName(QuietPrompt prompt);
const char* AnswerName(QuietAnswer answer);

// Where the answers are logged: one call per answer with the prompt, the
// answer and what the prompt said (may be empty). Set once before any
// worker thread exists; null: no line.
using QuietAnswerLog =
    std::function<void(QuietPrompt prompt, QuietAnswer answer, const std::string& said)>;
void SetQuietAnswerLog(QuietAnswerLog log);

// The table's answer for `prompt`, logged.
QuietAnswer AnswerQuietly(QuietPrompt prompt, const std::string& said = {});
// Logs `answer` for `prompt` where the table's cannot be given (the stored
// settings are not usable); returns it.
QuietAnswer LogQuietAnswer(QuietPrompt prompt, QuietAnswer answer, const std::string& said);

// The log line's text for one answer: "<prompt>: <answer>" and, when the
// prompt said something, " (<said>)".
std::string QuietAnswerText(QuietPrompt prompt, QuietAnswer answer, const std::string& said);

}  // namespace dialogs
