// The plug-in call with the test plug-in Sornet.dll: its arguments, the
// registry values it sees during the call, the resource module, the result.
#include "install/plugin_call.h"

#include <gtest/gtest.h>

#include "dialogs/tests/settings_guard.h"
#include "env/settings_store.h"
#include "install/tests/build_files.h"
#include "testing/scratch.h"
#include "testing/servers/test_servers.h"
#include "transfer/server_session.h"
#include "win32/files.h"
#include "win32/resources.h"

// The plug-in asks its host which module is the current resource module.
extern "C" __declspec(dllexport) HMODULE QvCurrentResourceModule() { return win32::ResourceModule(); }

namespace {

using install_tests::BuildFile;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;

// The four registry values the plug-in call may write. SetUp sets each one to "before", so a test
// can tell a value the call wrote from one it left alone.
const char* const kPluginValues[] = {"CopyLogFile", "TempIniFile", "OilChange", "ScheduleUpdate"};

// Each test gets its own scratch folder with a setup folder and an ENGLISH language folder inside
// it. It also gets a run environment pointing there, an error report logging to quorvex.log in the
// scratch folder, and a plug-in path derived from the run.
class PluginCallTest : public ::testing::Test {
 protected:
  // The order matters: SetPluginPath reads the setup folder and language from run_, so both must
  // be set first. A test that changes them has to call SetPluginPath again, as the path test does.
  void SetUp() override {
    for (const char* name : kPluginValues) env::WriteSetting(name, "before");
    // The setup folder ends in a backslash because the plug-in path and the logged setupFolder
    // value are built by appending straight onto it.
    setupFolder_ = scratch_.Path("DUVERUR") + "\\";
    ::CreateDirectoryA(setupFolder_.c_str(), nullptr);
    ::CreateDirectoryA((setupFolder_ + "ENGLISH").c_str(), nullptr);
    run_.SetLanguage("ENGLISH");
    // The work and install folders also end in a backslash. The plug-in log lines are compared
    // against these exact strings.
    run_.SetWorkFolder(scratch_.Path("work") + "\\");
    run_.SetInstallFolder(scratch_.Path("client") + "\\");
    run_.SetSetupFolder(setupFolder_);
    ::SetEnvironmentVariableA("QV_SORNET_LOG", Log().c_str());
    ::SetEnvironmentVariableA("QV_SORNET_RESULT", nullptr);
    // Quiet, so a failed call only writes to quorvex.log and no message box waits for an answer
    // during the test.
    report_.SetQuiet(true);
    plugin_.SetPluginPath(run_);
  }
  void TearDown() override {
    ::SetEnvironmentVariableA("QV_SORNET_LOG", nullptr);
    ::SetEnvironmentVariableA("QV_SORNET_RESULT", nullptr);
  }
  // Copies the built test plug-in, or any file given, over the plug-in path and replaces whatever
  // is there. It returns false if the copy fails.
  bool InstallPlugin(const std::string& from = BuildFile("outside\\Sornet.dll")) {
    return ::CopyFileA(from.c_str(), plugin_.GetPluginPath().c_str(), FALSE) != 0;
  }
  // With the defaults the call gets empty values and a null session. The plug-in logs
  // "session=null" or "session=set" accordingly.
  bool Call(const install::PluginValues& values = {},
            transfer::ServerSession* session = nullptr) {
    return plugin_.CallPlugin(run_, values, session, report_);
  }
  std::string Log() const { return scratch_.Path("sornet.log"); }
  std::string EventLog() const { return ReadFileBytes(scratch_.Path("quorvex.log")); }
  // Requiring the CRLF after the text keeps a value from matching a longer one that merely starts
  // with it, for example "[1]" inside "[10]".
  bool Logged(const std::string& line) const {
    return ReadFileBytes(Log()).find(line + "\r\n") != std::string::npos;
  }
  void ExpectValuesUntouched() {
    for (const char* name : kPluginValues) EXPECT_EQ(env::ReadSetting(name), "before") << name;
  }

  // Declared before the other members, so it is built before SetUp writes "before" into the four
  // values and destroyed after every other member.
  SettingsGuard saved_{{kPluginValues[0], kPluginValues[1], kPluginValues[2], kPluginValues[3]}};
  ScratchFolder scratch_;
  std::string setupFolder_;
  env::RunEnvironment run_;
  // Declared after scratch_, so the scratch folder already exists when its quorvex.log path is
  // taken.
  transfer::ErrorReport report_{scratch_.Path("quorvex.log")};
  install::PluginCall plugin_;
};

TEST_F(PluginCallTest, ThePathFollowsTheSetupFolderAndLanguage) {
  EXPECT_EQ(plugin_.GetPluginPath(), setupFolder_ + "ENGLISH\\Sornet.dll");
  run_.SetLanguage("FRENCH");
  run_.SetSetupFolder("C:\\TEMP\\DUVERUR\\qvx\\install\\");
  plugin_.SetPluginPath(run_);
  EXPECT_EQ(plugin_.GetPluginPath(), "C:\\TEMP\\DUVERUR\\qvx\\install\\FRENCH\\Sornet.dll");
}

// The plug-in writes each argument and each registry value it sees into sornet.log, and these
// checks read them back. During the call the plug-in's module is the resource module
// ("resources=plugin"); afterwards the previous one is back.
TEST_F(PluginCallTest, ArgumentsAndValuesAsThePluginSeesThem) {
  ASSERT_TRUE(InstallPlugin());
  install::PluginValues values;
  values.copyLogFile = "C:\\TEMP\\webcopy.log";
  values.tempIniFile = "C:\\TEMP\\DUVERUR\\qvx\\tempvers.ini";
  values.firstInstall = true;
  values.scheduleUpdateRun = true;
  HMODULE before = win32::ResourceModule();
  auto* session = reinterpret_cast<transfer::ServerSession*>(&values);  // only passed on
  EXPECT_TRUE(Call(values, session));
  EXPECT_EQ(win32::ResourceModule(), before);

  EXPECT_TRUE(Logged("iniFile=[]"));  // empty, not left out
  EXPECT_TRUE(Logged("workFolder=[" + run_.WorkFolder() + "]"));
  EXPECT_TRUE(Logged("installFolder=[" + run_.InstallFolder() + "]"));
  EXPECT_TRUE(Logged("setupFolder=[" + setupFolder_ + "]"));
  EXPECT_TRUE(Logged("language=[ENGLISH]"));
  EXPECT_TRUE(Logged("session=set"));
  EXPECT_TRUE(Logged("CopyLogFile=[C:\\TEMP\\webcopy.log]"));
  EXPECT_TRUE(Logged("TempIniFile=[C:\\TEMP\\DUVERUR\\qvx\\tempvers.ini]"));
  // firstInstall and scheduleUpdateRun arrive as the registry values OilChange and ScheduleUpdate,
  // each written as 1.
  EXPECT_TRUE(Logged("OilChange=[1]"));
  EXPECT_TRUE(Logged("ScheduleUpdate=[1]"));
  EXPECT_TRUE(Logged("resources=plugin"));
  // A successful call leaves nothing in the event log.
  EXPECT_EQ(EventLog(), "");
}

// Here the values are all empty or false, and the plug-in still sees "before" in every one. Such
// values are neither written as empty nor deleted. The ini file, by contrast, comes from the run.
TEST_F(PluginCallTest, ValuesAreWrittenOnlyWhenTheRunHasThemAndNeverCleared) {
  ASSERT_TRUE(InstallPlugin());
  run_.SetIniFile("C:\\A.INI");
  EXPECT_TRUE(Call());
  EXPECT_TRUE(Logged("iniFile=[C:\\A.INI]"));
  EXPECT_TRUE(Logged("session=null"));
  for (const char* name : kPluginValues) EXPECT_TRUE(Logged(std::string(name) + "=[before]")) << name;
  ExpectValuesUntouched();
}

// The plug-in returns whatever QV_SORNET_RESULT holds. Only zero makes the call fail; every
// non-zero result, 7 and -1 included, counts as success.
TEST_F(PluginCallTest, TheResultDecides) {
  ASSERT_TRUE(InstallPlugin());
  struct Case {
    const char* result;
    bool expected;
  } cases[] = {{"1", true}, {"0", false}, {"7", true}, {"-1", true}};
  for (const Case& c : cases) {
    ::SetEnvironmentVariableA("QV_SORNET_RESULT", c.result);
    EXPECT_EQ(Call(), c.expected) << c.result;
  }
}

// No plug-in was copied, so the load fails with ERROR_MOD_NOT_FOUND before any value is written.
// The resource module stays as it was, and the event log names LoadLibraryEx and the path.
TEST_F(PluginCallTest, AMissingPluginIsReportedAndWritesNothing) {
  HMODULE before = win32::ResourceModule();
  EXPECT_FALSE(Call({"C:\\log", "C:\\tmp.ini", true, true}));
  ExpectValuesUntouched();
  EXPECT_EQ(win32::ResourceModule(), before);
  EXPECT_NE(EventLog().find(" LoadLibraryEx[" + plugin_.GetPluginPath() + "]"), std::string::npos)
      << EventLog();
  EXPECT_EQ(report_.ErrorCode(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(PluginCallTest, ALibraryWithoutTheExportIsReportedAndWritesNothing) {
  // A real library that lacks DownloadAndCall.
  char system[MAX_PATH] = {};
  ::GetSystemDirectoryA(system, MAX_PATH);
  // lz32.dll is a genuine system library, so the load succeeds. The failure comes at the export
  // lookup and is logged under GetProcAddress.
  ASSERT_TRUE(InstallPlugin(std::string(system) + "\\lz32.dll"));
  HMODULE before = win32::ResourceModule();
  EXPECT_FALSE(Call({"C:\\log", "C:\\tmp.ini", true, true}));
  ExpectValuesUntouched();
  EXPECT_EQ(win32::ResourceModule(), before);
  EXPECT_NE(EventLog().find(" GetProcAddress[DownloadAndCall]"), std::string::npos) << EventLog();
}

TEST_F(PluginCallTest, AFileThatIsNoLibraryIsReported) {
  // The file begins like an executable but is not one, so the load itself fails.
  ASSERT_TRUE(testing_support::WriteFileBytes(plugin_.GetPluginPath(), "MZ but no library at all"));
  EXPECT_FALSE(Call({"C:\\log", "", true, false}));
  ExpectValuesUntouched();
  EXPECT_NE(EventLog().find(" LoadLibraryEx["), std::string::npos);
}

// A plug-in that another program is writing is not loaded half-written.
TEST_F(PluginCallTest, APluginOpenForWritingElsewhereIsNotLoaded) {
  ASSERT_TRUE(InstallPlugin());
  // The writer shares read, write and delete, yet the call still fails with a sharing violation.
  // The call must therefore open the plug-in without allowing writers before it loads it. The
  // plug-in never runs (its log stays empty), and the same call succeeds once the writer is
  // closed.
  win32::FileHandle writer(::CreateFileA(plugin_.GetPluginPath().c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(writer);
  EXPECT_FALSE(Call({"C:\\log", "", true, false}));
  ExpectValuesUntouched();
  EXPECT_EQ(report_.ErrorCode(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(ReadFileBytes(Log()), "");
  writer.reset();
  EXPECT_TRUE(Call({"C:\\log", "", true, false}));
}

TEST_F(PluginCallTest, ThePluginFetchesAFileThroughTheRunsSession) {
  // Needs the nginx test server. The plug-in fetches the file named in QV_SORNET_FETCH through the
  // session it is given and saves it into the work folder.
  ASSERT_NE(testing_support::ServerPort("nginx"), 0) << "nginx is not running";
  ASSERT_TRUE(InstallPlugin());
  const std::string served = "install-plugin-extra.txt";
  ASSERT_TRUE(testing_support::WriteFileBytes(testing_support::ServedFolder() + "\\" + served,
                                              "extra file for the plug-in"));
  ::CreateDirectoryA(run_.WorkFolder().c_str(), nullptr);
  transfer::ServerSession session;
  session.SetServerName(testing_support::ServerAddress("nginx"));
  session.SetUserName("nczxxptp");
  session.SetPassword("mirtol");
  ASSERT_TRUE(session.Connect());
  ::SetEnvironmentVariableA("QV_SORNET_FETCH", served.c_str());
  // The result is only checked after the variable, the session and the served file are cleaned up,
  // so a failure leaves nothing behind.
  bool result = Call({}, &session);
  ::SetEnvironmentVariableA("QV_SORNET_FETCH", nullptr);
  session.Disconnect(false);
  ::DeleteFileA((testing_support::ServedFolder() + "\\" + served).c_str());
  EXPECT_TRUE(result);
  // 26 is the length of "extra file for the plug-in".
  EXPECT_TRUE(Logged("fetched=[" + served + "] status=200 bytes=26")) << ReadFileBytes(Log());
  EXPECT_EQ(ReadFileBytes(run_.WorkFolder() + served), "extra file for the plug-in");
}

TEST_F(PluginCallTest, AnIniFileOf300CharactersArrivesWhole) {
  ASSERT_TRUE(InstallPlugin());
  // 3 characters for "C:\", 293 for the name and 4 for ".INI" give 300, which is more than
  // MAX_PATH (260). A buffer of MAX_PATH would cut the name short.
  std::string iniFile = "C:\\" + std::string(293, 'n') + ".INI";
  ASSERT_EQ(iniFile.size(), 300u);
  run_.SetIniFile(iniFile);
  EXPECT_TRUE(Call());
  EXPECT_TRUE(Logged("iniFile=[" + iniFile + "]"));
}

}  // namespace
