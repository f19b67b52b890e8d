#include "publish_plan.h"

#include <algorithm>
#include <set>

#include "catalogue/catalogue_lines.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/catalogue_text.h"
#include "catalogue/directory_map.h"
#include "catalogue/safe_path.h"
#include "szdd.h"

namespace publisher {
namespace {

// Names compared and ordered as the client folds them.
using win32::ToUpper;

const std::string kCompressedFolder = "INSTALL_";
constexpr const char* kScheduleSet = "ScheduleUpdate";
constexpr const char* kClientFolder = "Cadrelle";
constexpr const char* kClientProgram = "Cadrelle\\Cadrelle.exe";
constexpr const char* kClientLibrary = "gelvane.dll";

struct SetLines {
  std::string name;
  std::vector<std::string> lines;
};

// The sets as the client's list reader takes them: the line after a header
// always belongs to it, then lines up to an empty line or the next header.
// Lines that a set would lose after an empty line are errors: the maker
// meant them, the client would never read them.
std::vector<SetLines> ReadSets(const std::string& text, std::vector<std::string>& errors) {
  std::vector<SetLines> sets;
  // Split as the client splits the directory map these sets become.
  const std::vector<std::string> lines = catalogue::SplitCatalogueLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    auto header = catalogue::HeaderName(lines[i]);
    if (!header) {
      if (sets.empty() && !lines[i].empty())
        errors.push_back("line " + std::to_string(i + 1) + " stands before the first set: " + lines[i]);
      continue;
    }
    SetLines set{std::string(*header), {}};
    for (auto& known : sets)
      if (ToUpper(known.name) == ToUpper(set.name))
        errors.push_back("set [" + set.name + "] is described twice; the client reads only the first");
    size_t j = i + 1;
    if (j < lines.size()) set.lines.push_back(lines[j++]);
    while (j < lines.size() && !lines[j].empty() && lines[j][0] != '[') set.lines.push_back(lines[j++]);
    while (j < lines.size() && lines[j].empty()) ++j;
    if (j < lines.size() && lines[j][0] != '[')
      errors.push_back("set [" + set.name + "]: an empty line ends the set, so the client never reads \"" +
                       lines[j] + "\"");
    sets.push_back(std::move(set));
    i = j - 1;
  }
  return sets;
}

bool IsPlainName(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Why the client could not keep a catalogue name exactly as written, or
// nothing when it can.
std::string NameProblem(const std::string& path) {
  if (!IsPlainName(path)) return "holds a character outside printable ASCII";
  if (!catalogue::IsSafeRelativePath(path)) return "is not a safe relative path";
  if (path.find('=') != std::string::npos) return "holds \"=\", which ends a catalogue key";
  if (path[0] == '[') return "begins with \"[\", which the client reads as a section header";
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (!part.empty() && (part.back() == '.' || part.back() == ' '))
      return "has a part ending in a dot or blank, which Windows drops";
    start = end + 1;
  }
  return {};
}

// The source folder of a server directory: every "Install_" written
// "Install" (the client's expansion rule, any case).
std::string SourceFolderOf(const std::string& directory, bool& compressed) {
  std::string folder = directory;
  compressed = false;
  for (size_t at = ToUpper(folder).find(kCompressedFolder); at != std::string::npos;
       at = ToUpper(folder).find(kCompressedFolder, at)) {
    folder.erase(at + kCompressedFolder.size() - 1, 1);
    compressed = true;
  }
  return folder;
}

// Every directory one set line can stand for: the update run's reading
// (only the language replaced) and the copy list's (operating system and
// driver folders too) for each language and each system.
std::vector<std::string> DirectoriesOfLine(const std::string& line,
                                           const std::vector<std::string>& languages) {
  std::vector<std::string> all;
  for (const std::string& language : languages) {
    all.push_back(catalogue::DirectoryListLine(line, language));
    for (env::OsKind os : {env::Win95, env::WinNT, env::NtAfter4}) {
      catalogue::TextList expanded;
      catalogue::ExpandDirectoryLine(line, language, os, expanded);
      all.insert(all.end(), expanded.begin(), expanded.end());
    }
  }
  std::vector<std::string> unique;
  std::set<std::string> seen;
  for (const std::string& directory : all)
    if (seen.insert(ToUpper(directory)).second) unique.push_back(directory);
  return unique;
}

// The files of one section in the client's order (names folded), each
// with its catalogue key; an error for every name the client could not
// keep and for two files that would be published under one key.
std::vector<PlannedFile> PlanFiles(const std::string& directory, bool compressed,
                                   const std::string& folder, std::vector<std::string> names,
                                   std::map<std::string, std::string>& keys,
                                   std::vector<std::string>& errors) {
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return ToUpper(a) < ToUpper(b); });
  std::vector<PlannedFile> files;
  for (const std::string& name : names) {
    PlannedFile file;
    file.compressed = compressed;
    file.source = folder.empty() ? name : folder + "\\" + name;
    if (std::string problem = NameProblem(name); !problem.empty()) {
      errors.push_back("file \"" + file.source + "\" " + problem);
      continue;
    }
    file.key = directory + "\\" + (compressed ? szdd::CompressedName(name, &file.missingLetter) : name);
    if (std::string problem = NameProblem(file.key); !problem.empty()) {
      errors.push_back("catalogue key \"" + file.key + "\" " + problem);
      continue;
    }
    auto [it, added] = keys.emplace(ToUpper(file.key), file.source);
    if (!added) {
      errors.push_back("files \"" + it->second + "\" and \"" + file.source +
                       "\" would both be published as \"" + file.key + "\"");
      continue;
    }
    files.push_back(std::move(file));
  }
  return files;
}

std::string NestingError(const std::string& set, const std::string& directory) {
  const std::string parent = directory.substr(0, directory.find_last_of('\\'));
  return "set [" + set + "]: the client makes one folder level per file, so \"" + directory +
         "\" needs a file in \"" + parent + "\", listed before it in the set";
}

// The schedule set-up copies the set "ScheduleUpdate" into the folder the
// user chose, key by key to the same relative path, and then registers
// Cadrelle\Cadrelle.exe there. A set that misses the program or its
// language's library leaves a schedule that can never start the client.
void CheckClientPlacement(const std::vector<SetLines>& sets,
                          const std::vector<std::string>& languages, PublishPlan& plan) {
  const SetLines* schedule = nullptr;
  for (const SetLines& set : sets)
    if (ToUpper(set.name) == ToUpper(kScheduleSet)) {
      schedule = &set;
      break;
    }
  if (!schedule) return;
  std::map<std::string, std::set<std::string>> keysOf;  // folded section -> folded keys
  for (const PlannedSection& section : plan.sections)
    for (const PlannedFile& file : section.files)
      keysOf[ToUpper(section.directory)].insert(ToUpper(file.key));
  std::vector<std::string> missing;
  for (const std::string& language : languages) {
    const std::string needed[] = {kClientProgram,
                                  std::string(kClientFolder) + "\\" + language + "\\" + kClientLibrary};
    for (env::OsKind os : {env::Win95, env::WinNT, env::NtAfter4}) {
      std::set<std::string> placed;
      for (const std::string& line : schedule->lines) {
        catalogue::TextList directories;
        catalogue::ExpandDirectoryLine(line, language, os, directories);
        for (const std::string& directory : directories) {
          auto found = keysOf.find(ToUpper(directory));
          if (found != keysOf.end()) placed.insert(found->second.begin(), found->second.end());
        }
      }
      for (const std::string& key : needed)
        if (!placed.count(ToUpper(key)) &&
            std::find(missing.begin(), missing.end(), key) == missing.end())
          missing.push_back(key);
    }
  }
  for (const std::string& key : missing)
    plan.warnings.push_back("set [" + schedule->name + "] places no \"" + key +
                            "\": a schedule set up into a new folder would name a client that "
                            "is not there");
}

}  // namespace

PublishPlan PlanPublication(const std::string& setsText, const std::vector<std::string>& languages,
                            const SourceListing& source) {
  PublishPlan plan;
  const std::vector<SetLines> sets = ReadSets(setsText, plan.errors);
  if (sets.empty()) plan.errors.push_back("the description names no directory set");
  for (const std::string& language : languages)
    if (language.empty() || !NameProblem(language).empty() ||
        language.find('\\') != std::string::npos)
      plan.errors.push_back("language \"" + language + "\" is no plain folder name");

  // Source folders by their folded names: Windows cannot tell two apart
  // that differ only in case.
  std::map<std::string, std::string> folders;
  for (const auto& [folder, files] : source) {
    auto [it, added] = folders.emplace(ToUpper(folder), folder);
    if (!added)
      plan.errors.push_back("source folders \"" + it->second + "\" and \"" + folder +
                            "\" differ only in case");
  }

  std::map<std::string, std::string> keys;  // folded key -> source
  std::set<std::string> publishedFolders;  // folded source folders
  std::map<std::string, size_t> filesOf;   // folded section -> its file count
  for (const SetLines& set : sets) {
    plan.setNames.push_back(set.name);
    // The update run makes one folder level for each file it copies or
    // expands, in the set's order: a folder two levels down exists only
    // when a file of its parent came first.
    std::set<std::string> filledBefore;
    for (const std::string& line : set.lines) {
      if (line.find('=') != std::string::npos &&
          line.find_first_not_of('=', line.find('=')) != std::string::npos)
        plan.warnings.push_back("set [" + set.name + "]: every \"=\" of \"" + line +
                                "\" is dropped by the client");
      bool anyFound = false;
      for (const std::string& directory : DirectoriesOfLine(line, languages)) {
        bool compressed = false;
        const std::string folder = SourceFolderOf(directory, compressed);
        auto found = folders.find(ToUpper(folder));
        if (found == folders.end()) continue;
        anyFound = true;
        if (std::string problem = NameProblem(directory); !problem.empty()) {
          plan.errors.push_back("directory \"" + directory + "\" " + problem);
          continue;
        }
        const std::string folded = ToUpper(directory);
        auto known = filesOf.find(folded);
        if (known == filesOf.end()) {
          publishedFolders.insert(ToUpper(folder));
          PlannedSection section{directory, PlanFiles(directory, compressed, found->second,
                                                      source.at(found->second), keys, plan.errors)};
          known = filesOf.emplace(folded, section.files.size()).first;
          plan.sections.push_back(std::move(section));
        }
        if (known->second == 0) continue;
        const size_t cut = directory.find_last_of('\\');
        const bool reachable = cut == std::string::npos ||
                               filledBefore.count(ToUpper(directory.substr(0, cut))) > 0;
        if (compressed && !reachable) plan.errors.push_back(NestingError(set.name, directory));
        filledBefore.insert(folded);
      }
      if (!anyFound)
        plan.warnings.push_back("set [" + set.name + "]: \"" + line +
                                "\" has no folder in the source; nothing published for it");
    }
  }
  for (const auto& [folder, files] : source)
    if (!files.empty() && !publishedFolders.count(ToUpper(folder)))
      plan.warnings.push_back("folder \"" + (folder.empty() ? std::string(".") : folder) +
                              "\" is in no directory set; its " + std::to_string(files.size()) +
                              " file(s) are not published");
  CheckClientPlacement(sets, languages, plan);
  return plan;
}

}  // namespace publisher
