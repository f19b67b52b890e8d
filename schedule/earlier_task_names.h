#pragma once
// The names earlier versions gave the schedule's task: the translated text
// 1062 of each language's resource library.
#include <string>
#include <vector>

namespace schedule {

// String 1062 of every `<programFolder>\<language>\gelvane.dll` and of the
// current resource module, widened with the ANSI code page as the task
// names were. Libraries without the text give nothing.
std::vector<std::wstring> EarlierTaskNames(const std::string& programFolder);

// The folder of the running program.
std::string OwnProgramFolder();

}  // namespace schedule
