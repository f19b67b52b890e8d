#pragma once
// The names the schedule's tasks are registered under. Pure.
#include <string>
#include <vector>

namespace schedule {

// Fixed and never translated: a change of language must not leave a second
// task behind. The interactive name is the one English installations always
// had, so that they keep their task.
inline constexpr const wchar_t* kTaskName = L"Cadrelle Update";
// The task run as SYSTEM when a machine policy asks for it.
inline constexpr const wchar_t* kMachineTaskName = L"Cadrelle Machine Update";

// The names to remove besides the one being registered: the other fixed
// name, and each task name earlier versions took from a language's text
// (`earlierNames`, one per resource library) that is not a fixed name.
// Without empty names or repeats, in the order first met.
std::vector<std::wstring> NamesToRemove(const std::wstring& registered,
                                        const std::vector<std::wstring>& earlierNames);

}  // namespace schedule
