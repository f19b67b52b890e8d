// The Windows calls of an update run alone, with nothing of the client around
// them: what the platform under the client costs for the same work. Fetches
// each listed path with WinINet as the client does (one HTTP/1.0 GET with the
// client's flags per file, on one connection handle, read into a file),
// expands every compressed file with LZCopy, then copies each fetched and
// each expanded file into a folder of its own with CopyFileA, as the
// installation step copies the copy log's lines. Prints one line:
// total, fetch, expansion and copy seconds.
//   platform_floor SERVER LISTFILE WORKFOLDER
// SERVER is "host:port"; LISTFILE holds one object path per line ("/a/b.dl_").
// bench/update_bench.sh runs it beside the client and the native baseline.
#include <windows.h>
#include <lzexpand.h>
#include <wininet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "transfer/fetch_file.h"
#include "win32/handles.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// False for anything short of the whole body of a 200 answer in the file.
bool Fetch(HINTERNET connection, const std::string& path, const std::string& target) {
  win32::InternetHandle request(::HttpOpenRequestA(
      connection, "GET", path.c_str(), "HTTP/1.0", nullptr, nullptr,
      INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 1));
  if (!request || !::HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0)) return false;
  DWORD status = 0, size = sizeof status;
  if (!::HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                        &size, nullptr) ||
      status != 200)
    return false;
  win32::FileHandle file(::CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  static char buffer[transfer::kReadBufferSize];
  for (;;) {
    DWORD got = 0, written = 0;
    if (!::InternetReadFile(request.get(), buffer, sizeof buffer, &got)) return false;
    if (got == 0) return true;
    if (!::WriteFile(file.get(), buffer, got, &written, nullptr) || written != got) return false;
  }
}

win32::LzFile OpenLz(const std::string& path, WORD style) {
  OFSTRUCT open{};
  std::string name = path;  // LZOpenFileA takes a writable name
  const INT handle = ::LZOpenFileA(name.data(), &open, style);
  return win32::LzFile(handle < 0 ? -1 : handle);
}

bool Expand(const std::string& source, const std::string& target) {
  win32::LzFile from = OpenLz(source, OF_READ);
  win32::LzFile to = from ? OpenLz(target, OF_CREATE) : win32::LzFile();
  return from && to && ::LZCopy(from.get(), to.get()) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: platform_floor SERVER LISTFILE WORKFOLDER\n");
    return 2;
  }
  const std::string server = argv[1], work = argv[3];
  const auto colon = server.rfind(':');
  const std::string host = server.substr(0, colon);
  const auto port = static_cast<INTERNET_PORT>(std::atoi(server.c_str() + colon + 1));
  std::vector<std::string> paths;
  std::ifstream list(argv[2]);
  for (std::string line; std::getline(list, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(line);
  }
  if (paths.empty()) {
    std::fprintf(stderr, "platform_floor: no paths in %s\n", argv[2]);
    return 1;
  }
  const std::string fetched = work + "\\fetched", expanded = work + "\\expanded",
                    copied = work + "\\copied";
  for (const std::string& folder : {work, fetched, expanded, copied})
    ::CreateDirectoryA(folder.c_str(), nullptr);

  const auto start = Clock::now();
  std::vector<std::string> files;
  {
    win32::InternetHandle session(
        ::InternetOpenA("platform_floor", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    win32::InternetHandle connection(
        session ? ::InternetConnectA(session.get(), host.c_str(), port, nullptr, nullptr,
                                     INTERNET_SERVICE_HTTP, 0, 1)
                : nullptr);
    if (!connection) {
      std::fprintf(stderr, "platform_floor: no connection to %s\n", server.c_str());
      return 1;
    }
    for (size_t i = 0; i < paths.size(); ++i) {
      std::string name = paths[i].substr(paths[i].rfind('/') + 1);
      files.push_back(fetched + "\\" + std::to_string(i) + "-" + name);
      if (!Fetch(connection.get(), paths[i], files.back())) {
        std::fprintf(stderr, "platform_floor: %s was not fetched\n", paths[i].c_str());
        return 1;
      }
    }
  }
  const double fetchTime = Seconds(start);

  const auto expandStart = Clock::now();
  std::vector<std::string> outputs;
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].back() != '_') continue;
    outputs.push_back(expanded + "\\" + std::to_string(i));
    if (!Expand(files[i], outputs.back())) {
      std::fprintf(stderr, "platform_floor: %s was not expanded\n", files[i].c_str());
      return 1;
    }
  }
  const double expandTime = Seconds(expandStart);

  const auto copyStart = Clock::now();
  int n = 0;
  for (const std::vector<std::string>* group : {&files, &outputs})
    for (const std::string& file : *group)
      if (!::CopyFileA(file.c_str(), (copied + "\\" + std::to_string(n++)).c_str(), FALSE)) {
        std::fprintf(stderr, "platform_floor: %s was not copied\n", file.c_str());
        return 1;
      }
  const double copyTime = Seconds(copyStart);

  std::printf("%.4f %.4f %.4f %.4f\n", Seconds(start), fetchTime, expandTime, copyTime);
  return 0;
}
