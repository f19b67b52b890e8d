#pragma once
// The plug-in's export as both sides see it: "DownloadAndCall" in
// Sornet.dll. Five strings by value and the open server session; the callee
// removes its arguments (__stdcall). The strings cross the boundary as this
// compiler's std::string, so plug-in and client must be built alike.
#include <string>

namespace transfer {
class ServerSession;
}

namespace install {

inline constexpr const char* kPluginFileName = "Sornet.dll";
inline constexpr const char* kPluginExportName = "DownloadAndCall";

using DownloadAndCallFunction = int(__stdcall*)(std::string iniFile, std::string workFolder,
                                                std::string installFolder,
                                                std::string setupFolder, std::string language,
                                                transfer::ServerSession* session);

}  // namespace install
