#pragma once
// What a publication holds, decided from the directory sets and the list of
// source files before any file is read: the catalogue's sections in order,
// each file's catalogue key and source, and every reason to refuse. Pure:
// no file system, so tables of cases can cover it.
//
// Server directories and their source folders follow the client's own
// expansion rule: a downloaded file under "Install_" is expanded into
// "INSTALL" beside it. So a directory whose path holds "Install_" (any
// case) is published compressed, its files read from the source folder
// with each "Install_" written "Install" and given their "_" names
// ("Install_\ENGLISH" holds "Install_\ENGLISH\Sornet.dl_", the compressed
// "Install\ENGLISH\Sornet.dll"). Any other directory is published as its
// files are, under their own names.
#include <map>
#include <string>
#include <vector>

namespace publisher {

// The source folder as found on disk: every folder below it (relative
// path with "\", "" for the folder itself) with the names of its files.
using SourceListing = std::map<std::string, std::vector<std::string>>;

struct PlannedFile {
  std::string key;     // catalogue key and path on the server: "Install_\setup.ex_"
  std::string source;  // relative path in the source folder: "Install\setup.exe"
  bool compressed = false;
  char missingLetter = 0;  // what the "_" of a compressed name stands for: 'e'
};

struct PlannedSection {
  std::string directory;  // section name: "Install_\ENGLISH"
  std::vector<PlannedFile> files;
};

struct PublishPlan {
  std::vector<std::string> setNames;
  std::vector<PlannedSection> sections;
  std::vector<std::string> errors;    // any error refuses the publication
  std::vector<std::string> warnings;  // published anyway, but worth a look
};

// `setsText` is the description of the directory sets, in the form the
// client reads as directories.ini; `languages` are the values "$(LANGUAGE)"
// takes. Every directory a set line can stand for on any system and in any
// of the languages becomes a section when the source has its folder.
PublishPlan PlanPublication(const std::string& setsText, const std::vector<std::string>& languages,
                            const SourceListing& source);

}  // namespace publisher
