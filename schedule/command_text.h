#pragma once
// The texts that start the client later: its program path inside the
// installation folder and the command lines of the schedule. Pure.
#include <optional>
#include <string>

namespace schedule {

// installation folder + "\Cadrelle\Cadrelle.exe", with doubled backslashes
// reduced to one (so a folder with or without a trailing backslash gives one
// separator). The leading pair of a network path (\\server\share) is kept.
// Nothing when the path does not fit a path buffer (260 characters with
// the terminating NUL) or the folder is empty: a cut path would name
// another program.
std::optional<std::string> ClientProgramPath(const std::string& installFolder);

// Whether `programPath` (the running program's) is the installed client of
// `installFolder`: letters a to z compared without regard to case, runs of
// backslashes as one. False for an empty folder.
bool IsInstalledClient(const std::string& programPath, const std::string& installFolder);

// Reduces every run of backslashes to one, except a leading "\\".
std::string CollapseBackslashes(const std::string& path);

// The parameters of a scheduled start: "/S /L:" + language.
std::string ScheduledParameters(const std::string& language);

// The parameters of the machine task's start: the silent run,
// "/quiet /L:" + language.
std::string MachineParameters(const std::string& language);

// The scheduled command line of the Run entry and the network job: the
// program path, in quotes when it holds a blank (Windows would otherwise try
// "C:\Program.exe" first), then " /S /L:" + language. Nothing when the
// program path does not fit.
std::optional<std::string> ScheduledCommandLine(const std::string& installFolder,
                                                const std::string& language);

// The same line as schedules made by earlier versions wrote it: the path
// never in quotes. Used only to find such schedules again.
std::optional<std::string> UnquotedCommandLine(const std::string& installFolder,
                                               const std::string& language);

}  // namespace schedule
