// The client's manifest as the loader reads it: Wine's activation-context
// parser, asked through the same queries Windows answers, must find the
// execution level, the supported systems and the DPI setting we embed.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/scratch.h"
#include "win32/handles.h"

namespace {

// Vista's query classes and records (the headers show them only to programs
// built for Vista and later).
constexpr ULONG kRunLevelInformation = 5;         // RunlevelInformationInActivationContext
constexpr ULONG kCompatibilityInformation = 6;    // CompatibilityInformationInActivationContext
constexpr DWORD kRequireAdministrator = 3;        // ACTCTX_RUN_LEVEL_REQUIRE_ADMIN
struct RunLevelInformation {
  DWORD flags;
  DWORD runLevel;
  DWORD uiAccess;
};

struct ActivationContextTraits {
  using Type = HANDLE;
  static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) noexcept { ::ReleaseActCtx(h); }
};
using ActivationContext = win32::UniqueHandle<ActivationContextTraits>;

std::string ClientPath() { return testing_support::DistFolder() + "\\Cadrelle\\Cadrelle.exe"; }

std::string ManifestText() {
  win32::Module client(::LoadLibraryExA(ClientPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (!client) return {};
  HRSRC resource = ::FindResourceA(client.get(), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  if (!resource) return {};
  HGLOBAL loaded = ::LoadResource(client.get(), resource);
  const char* bytes = static_cast<const char*>(::LockResource(loaded));
  return bytes ? std::string(bytes, ::SizeofResource(client.get(), resource)) : std::string();
}

ActivationContext ClientContext() {
  std::string path = ClientPath();
  ACTCTXA request{};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = path.c_str();
  request.lpResourceName = MAKEINTRESOURCEA(1);
  return ActivationContext(::CreateActCtxA(&request));
}

TEST(ClientManifest, IsResourceOneOfTypeManifest) {
  std::string text = ManifestText();
  ASSERT_FALSE(text.empty()) << "no resource 1 of type 24 in " << ClientPath();
  EXPECT_NE(text.find("name=\"Quorvex.Cadrelle\""), std::string::npos);
}

TEST(ClientManifest, LoaderReadsRequireAdministrator) {
  ActivationContext context = ClientContext();
  ASSERT_TRUE(context) << "the loader refused the manifest, error " << ::GetLastError();
  RunLevelInformation level{};
  SIZE_T written = 0;
  ASSERT_TRUE(::QueryActCtxW(0, context.get(), nullptr, kRunLevelInformation, &level, sizeof level,
                             &written))
      << ::GetLastError();
  EXPECT_EQ(level.runLevel, kRequireAdministrator);
  EXPECT_EQ(level.uiAccess, 0u);
}

TEST(ClientManifest, LoaderReadsTheSupportedSystemsVistaToWindows10) {
  ActivationContext context = ClientContext();
  ASSERT_TRUE(context) << ::GetLastError();
  std::vector<BYTE> buffer(1024);
  SIZE_T written = 0;
  ASSERT_TRUE(::QueryActCtxW(0, context.get(), nullptr, kCompatibilityInformation, buffer.data(),
                             buffer.size(), &written))
      << ::GetLastError();
  ASSERT_GE(written, sizeof(DWORD));
  // A count, then one element per entry; the element's size grew over the
  // years, so the entries are looked for by their identifiers.
  EXPECT_EQ(*reinterpret_cast<const DWORD*>(buffer.data()), 5u);
  const GUID systems[] = {
      {0xe2011457, 0x1546, 0x43c5, {0xa5, 0xfe, 0x00, 0x8d, 0xee, 0xe3, 0xd3, 0xf0}},  // Vista
      {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}},  // 7
      {0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}},  // 8
      {0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}},  // 8.1
      {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}},  // 10, 11
  };
  for (const GUID& system : systems) {
    const BYTE* id = reinterpret_cast<const BYTE*>(&system);
    auto end = buffer.begin() + static_cast<std::ptrdiff_t>(written);
    EXPECT_NE(std::search(buffer.begin(), end, id, id + sizeof system), end)
        << "supportedOS entry " << std::hex << system.Data1 << " missing";
  }
}

}  // namespace
