#include "dialogs/quiet_answers.h"

#include <utility>

namespace dialogs {
namespace {

struct Row {
  QuietPrompt prompt;
  QuietAnswer answer;
  const char* name;
};

// Nothing may wait for a person, and a run that cannot finish must leave the
// installation as it was: a failure ends the run (a local install would
// start an installer that asks its own questions), a full disk is not
// retried for ever, and the stored proxy is used as the user last left it.
constexpr Row kTable[] = {
    {QuietPrompt::ConnectionSettings, QuietAnswer::AsStored, "connection settings"},
    {QuietPrompt::ScheduledRun, QuietAnswer::UpdateNow, "scheduled-run question"},
    {QuietPrompt::FirstRun, QuietAnswer::NotAnswered, "first-start question"},
    {QuietPrompt::ScheduleSettings, QuietAnswer::NotAnswered, "schedule settings"},
    {QuietPrompt::FailureChoice, QuietAnswer::Stop, "failure choice"},
    {QuietPrompt::CancelConfirm, QuietAnswer::Yes, "cancel question"},
    {QuietPrompt::DiskFull, QuietAnswer::GiveUp, "disk full"},
    {QuietPrompt::RetryAfterError, QuietAnswer::GiveUp, "retry question"},
    // A line the run did not open may be someone else's.
    {QuietPrompt::HangUp, QuietAnswer::No, "hang-up question"},
    {QuietPrompt::Message, QuietAnswer::Logged, "message"},
    {QuietPrompt::ErrorMessage, QuietAnswer::Logged, "error message"},
    {QuietPrompt::Placement, QuietAnswer::Skipped, "placement"},
    {QuietPrompt::Account, QuietAnswer::NotAnswered, "account question"},
};

const Row* RowOf(QuietPrompt prompt) {
  for (const Row& row : kTable)
    if (row.prompt == prompt) return &row;
  return nullptr;
}

QuietAnswerLog& Log() {
  static QuietAnswerLog log;
  return log;
}

}  // namespace

QuietAnswer AnswerFor(QuietPrompt prompt) {
  const Row* row = RowOf(prompt);
  return row ? row->answer : QuietAnswer::NotAnswered;
}

const char* PromptName(QuietPrompt prompt) {
  const Row* row = RowOf(prompt);
  return row ? row->name : "prompt";
}

const char* AnswerName(QuietAnswer answer) {
  switch (answer) {
    case QuietAnswer::AsStored: return "as stored";
    case QuietAnswer::UpdateNow: return "update now";
    case QuietAnswer::NotAnswered: return "not answered";
    case QuietAnswer::Stop: return "stop";
    case QuietAnswer::Yes: return "yes";
    case QuietAnswer::No: return "no";
    case QuietAnswer::GiveUp: return "give up";
    case QuietAnswer::Logged: return "logged";
    case QuietAnswer::Skipped: return "skipped";
  }
  return "?";
}

void SetQuietAnswerLog(QuietAnswerLog log) { Log() = std::move(log); }

std::string QuietAnswerText(QuietPrompt prompt, QuietAnswer answer, const std::string& said) {
  std::string text = std::string(PromptName(prompt)) + ": " + AnswerName(answer);
  if (said.empty()) return text;
  // One line in the log, whatever breaks the prompt's text had.
  std::string flat;
  for (char c : said) {
    if (c == '\r') continue;
    flat += c == '\n' ? ' ' : c;
  }
  text += " (" + flat + ")";
  return text;
}

QuietAnswer LogQuietAnswer(QuietPrompt prompt, QuietAnswer answer, const std::string& said) {
  if (Log()) Log()(prompt, answer, said);
  return answer;
}

QuietAnswer AnswerQuietly(QuietPrompt prompt, const std::string& said) {
  return LogQuietAnswer(prompt, AnswerFor(prompt), said);
}

}  // namespace dialogs
