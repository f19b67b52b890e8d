/*
 * Lists the task names to remove when one is registered: the fixed names first, then the earlier
 * language names, each only once, never empty and never the registered one.
 */
#include "schedule/task_names.h"

#include <algorithm>

namespace schedule {

std::vector<std::wstring> NamesToRemove(const std::wstring& registered,
                                        const std::vector<std::wstring>& earlierNames) {
  std::vector<std::wstring> names;
  auto add = [&](const std::wstring& name) {
    if (name.empty() || name == registered) return;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  // Registering kTaskName puts kMachineTaskName first in the list.
  add(kTaskName);
  add(kMachineTaskName);
  for (const std::wstring& name : earlierNames) add(name);
  return names;
}

}  // namespace schedule
