#pragma once
// The list of texts that the catalogue operations fill: directories, keys,
// copy lists. Some operations append at the tail, others insert at the head.
#include <deque>
#include <string>

namespace catalogue {

using TextList = std::deque<std::string>;

}  // namespace catalogue
