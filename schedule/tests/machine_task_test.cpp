// The task for the right person, and the machine's task by policy, with
// Wine's Task Scheduler 2.0 and 1.0: fixed names, the translated
// description, tasks of earlier names removed, the token's SID as the
// principal, the over-the-shoulder notice, and the policy's account and
// timing. Wine keeps a 2.0 task's name only, so its definition is taken
// from a recording double in front of the real root folder.
#include <gtest/gtest.h>

#include <set>

#include "env/settings_store.h"
#include "resources/ids.h"
#include "schedule/accounts.h"
#include "schedule/machine_task_refresh.h"
#include "schedule/set_up_schedule.h"
#include "schedule/task_definition.h"
#include "schedule/task_names.h"
#include "schedule/tests/installed_client_fixture.h"
#include "testing/scratch.h"
#include "win32/files.h"

namespace schedule_testing {
namespace {

using env::StartFlags;
using schedule::ScheduleChoice;
using schedule::policy::MachinePolicy;

// Converts ANSI text to a wide string through a zero-filled buffer. Writing at most 255 characters
// leaves the last slot as a terminator, so the result always ends at the first zero.
std::wstring Wide(const std::string& text) {
  wchar_t wide[256] = {};
  ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, 255);
  return wide;
}

// The reverse of Wide. It is used for file names under the tasks folder and for readable failure
// messages.
std::string Narrow(const std::wstring& text) {
  char narrow[512] = {};
  ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr);
  return narrow;
}

// The tasks folder under the system directory, where TaskExists looks for a task by its file name.
std::string TasksFolder() {
  char system[MAX_PATH] = {};
  ::GetSystemDirectoryA(system, MAX_PATH);
  return std::string(system) + "\\tasks";
}

// A task counts as present when a file of exactly that name is in the tasks folder. The same check
// serves for presence and absence, by the fixed name or a translated one.
bool TaskExists(const std::wstring& name) {
  return win32::PathExists(TasksFolder() + "\\" + Narrow(name));
}

// The 2.0 root folder of the system, remembering what was registered.
struct Registration {
  // The name and XML exactly as handed to Register, and whether the task was to run as the system.
  std::wstring name, xml;
  bool asSystem = false;
};
// Wraps the real root folder. Only Register is recorded; Delete and Has pass straight through, so
// removals never show in the log.
class RecordingFolder : public schedule::TaskFolder {
 public:
  // The log is not owned. It points at the fixture's registered_, which must outlive this folder.
  RecordingFolder(std::unique_ptr<schedule::TaskFolder> real, std::vector<Registration>* log)
      : real_(std::move(real)), log_(log) {}
  HRESULT Register(const std::wstring& name, const std::wstring& xml, bool asSystem) override {
    // Recorded before forwarding, so a registration the real folder refuses still appears in the
    // log.
    log_->push_back({name, xml, asSystem});
    return real_->Register(name, xml, asSystem);
  }
  HRESULT Delete(const std::wstring& name) override { return real_->Delete(name); }
  bool Has(const std::wstring& name) override { return real_->Has(name); }

 private:
  std::unique_ptr<schedule::TaskFolder> real_;
  std::vector<Registration>* log_;
};

// Registers a task of that name directly, as an earlier version did.
void RegisterDirectly(const std::wstring& name) {
  // The ComScope keeps COM initialised across both the opening and the registration. The
  // definition differs from the client's in folder, language and SID, so a leftover is easy to
  // tell apart.
  win32::ComScope com;
  schedule::TaskServiceOpening service = schedule::OpenSystemTaskService();
  ASSERT_TRUE(service.folder);
  schedule::TaskDefinition definition;
  definition.command = L"C:\\old\\Cadrelle\\Cadrelle.exe";
  definition.arguments = L"/S /L:GERMAN";
  definition.userId = L"S-1-5-21-1-2-3-1000";
  definition.startDate = {2026, 1, 1};
  // ASSERT_ in a void helper returns only from the helper; the calling test goes on.
  ASSERT_TRUE(SUCCEEDED(service.folder->Register(name, schedule::TaskDefinitionXml(definition), false)));
}

void DeleteTask(const std::wstring& name) {
  win32::ComScope com;
  schedule::TaskServiceOpening service = schedule::OpenSystemTaskService();
  // The result is ignored, so cleanup may delete names that were never registered.
  if (service.folder) service.folder->Delete(name);
}

// Every language's task name of earlier versions, and the fixed ones.
std::vector<std::wstring> AllOurNames() {
  // The two fixed names come first; tests skip them with names.begin() + 2. A translated name may
  // repeat a fixed one, so the list can hold duplicates.
  std::vector<std::wstring> names = {schedule::kTaskName, schedule::kMachineTaskName};
  for (const char* language : {"ENGLISH", "GERMAN", "FRENCH"}) {
    win32::Module library(::LoadLibraryA(
        (DistFolder() + "\\Cadrelle\\" + language + "\\gelvane.dll").c_str()));
    char text[256] = {};
    // A library that fails to load, or has no such string, adds nothing. The list therefore holds
    // between two and five names.
    if (library && ::LoadStringA(library.get(), IDS_WORK_ITEM_NAME, text, sizeof text) > 0)
      names.push_back(Wide(text));
  }
  return names;
}

class MachineTask : public InstalledClientTest {
 protected:
  // The order matters: resources are checked, state and every task of ours are cleared, the client
  // is placed, and only then are the services wired to this fixture's members.
  void SetUp() override {
    ASSERT_TRUE(resources_.get());
    ClearScheduleState();
    RemoveAll();
    PlaceInstalledClient();
    // The lambda returns policy_ as it is at call time, so a test can change the policy between a
    // set-up and a later start.
    services_.policy = [this] { return policy_; };
    services_.prepare = [this](schedule::Schedule& s) {
      s.Report().SetQuiet(true);
      s.SetClock(&clock_);
      s.SetServiceStartPause(0);
      s.SetProgramFolder(DistFolder() + "\\Cadrelle");
      // Both sources read the members at call time. By default they name the same account, so no
      // over-the-shoulder notice is expected.
      s.SetAccountSources([this] { return process_; }, [this] { return console_; });
      // The flag is read when prepare runs, so a test sets it before starting. The Task Scheduler
      // 1.0 work-item tests set it.
      if (workItemsOnly_) {
        s.SetTaskServiceFactory(NoTaskService);
      } else {
        s.SetTaskServiceFactory([this] {
          schedule::TaskServiceOpening opening = schedule::OpenSystemTaskService();
          // When the system service does not open, the empty folder goes back unchanged and
          // nothing is recorded.
          if (opening.folder)
            opening.folder = std::make_unique<RecordingFolder>(std::move(opening.folder), &registered_);
          return opening;
        });
      }
    };
  }
  void TearDown() override {
    // Cleared again so no task or setting carries into the next test.
    RemoveAll();
    ClearScheduleState();
  }
  static void RemoveAll() {
    win32::ComScope com;
    win32::ComPtr<ITaskScheduler> scheduler;
    // A failed 1.0 scheduler only skips the work-item deletes. The 2.0 deletes run either way, and
    // each failure is ignored.
    bool workItems = SUCCEEDED(schedule::CreateSystemTaskScheduler(scheduler.put()));
    for (const std::wstring& name : AllOurNames()) {
      DeleteTask(name);
      if (workItems) scheduler->Delete(name.c_str());
    }
  }
  // A start by the interactive task on the due date, answered "not now".
  int ScheduledStart() { return StartOnTheDueDate({1}); }
  const Registration& Last() {
    static const Registration none;
    // With nothing registered, a static empty Registration comes back. A check on its name or XML
    // then fails as a comparison instead of reading past an empty vector.
    return registered_.empty() ? none : registered_.back();
  }
  // A plain substring search on the XML text.
  static bool Holds(const std::wstring& xml, const std::wstring& part) {
    return xml.find(part) != std::wstring::npos;
  }

  MachinePolicy policy_;
  bool workItemsOnly_ = false;
  std::vector<Registration> registered_;
  // process_ and console_ start as one account. A test that changes process_ creates the mismatch
  // the notice is about.
  std::optional<schedule::Account> process_{schedule::Account{"S-1-5-21-7-8-9-1001", "OFFICE\\marie"}};
  std::optional<schedule::Account> console_{process_};
};

TEST_F(MachineTask, TheTaskHasTheFixedNameTheTranslatedDescriptionAndTheTokensSid) {
  ASSERT_EQ(SetUpWith(Choice(0, 1)), 1) << Log();
  // Exactly one registration, the interactive task under its fixed name and not as the system.
  ASSERT_EQ(registered_.size(), 1u);
  EXPECT_EQ(Last().name, L"Cadrelle Update");
  EXPECT_FALSE(Last().asSystem);
  EXPECT_TRUE(TaskExists(L"Cadrelle Update"));
  EXPECT_TRUE(Holds(Last().xml, L"<Description>" + Wide(win32::LoadResString(IDS_WORK_ITEM_NAME)) +
                                    L"</Description>"));
  // Principal and logon trigger both name the account by its SID.
  EXPECT_TRUE(Holds(Last().xml, L"<UserId>S-1-5-21-7-8-9-1001</UserId>\r\n      <LogonType>"));
  EXPECT_TRUE(Holds(Last().xml, L"<UserId>S-1-5-21-7-8-9-1001</UserId>\r\n    </LogonTrigger>"));
  // The domain part of the account name must not appear, because the task names the account only
  // by SID.
  EXPECT_FALSE(Holds(Last().xml, L"OFFICE"));
  // No notice, since process and console name the same account.
  EXPECT_EQ(ui_.informed.size(), 0u);
}

// Another language's resource library as the resource module while it
// lives; the English one again afterwards.
class LanguageResources {
 public:
  // The previous module is saved before any switch and restored by the destructor even if the load
  // failed. Copying is deleted, so the restore happens once.
  explicit LanguageResources(const char* language)
      : library_(::LoadLibraryA(
            (DistFolder() + "\\Cadrelle\\" + language + "\\gelvane.dll").c_str())),
        previous_(win32::ResourceModule()) {
    // The resource module is switched only when the library loaded; otherwise the English one
    // stays in use.
    if (library_) win32::SetResourceModule(library_.get());
  }
  ~LanguageResources() { win32::SetResourceModule(previous_); }
  LanguageResources(const LanguageResources&) = delete;
  LanguageResources& operator=(const LanguageResources&) = delete;
  bool Loaded() const { return static_cast<bool>(library_); }

 private:
  win32::Module library_;
  HMODULE previous_;
};

TEST_F(MachineTask, InGermanTheNameStaysFixedAndOnlyTheDescriptionIsTranslated) {
  LanguageResources german("GERMAN");
  ASSERT_TRUE(german.Loaded());
  const std::string text = win32::LoadResString(IDS_WORK_ITEM_NAME);
  ASSERT_EQ(text, "Cadrelle-Aktualisierung");
  environment_.SetLanguage("GERMAN");
  ::CreateDirectoryA(scratch_.Path("app\\Cadrelle\\GERMAN").c_str(), nullptr);
  testing_support::WriteFileBytes(scratch_.Path("app\\Cadrelle\\GERMAN\\gelvane.dll"), "MZ");
  ASSERT_EQ(SetUpWith(Choice(0, 1)), 1) << Log();
  EXPECT_EQ(Last().name, L"Cadrelle Update");
  EXPECT_TRUE(Holds(Last().xml, L"<Description>Cadrelle-Aktualisierung</Description>"));
  EXPECT_TRUE(TaskExists(L"Cadrelle Update"));
  // No task file carries the translated text as its name.
  EXPECT_FALSE(TaskExists(L"Cadrelle-Aktualisierung"));
}

TEST_F(MachineTask, WithTheRealTokenThePrincipalIsTheProcesssOwnSid) {
  // The original prepare is captured by copy and runs first. The new lambda then replaces the
  // account sources: the real process token, and no console account at all.
  services_.prepare = [this, prepare = services_.prepare](schedule::Schedule& s) {
    prepare(s);
    s.SetAccountSources(schedule::ProcessAccount, [] { return std::optional<schedule::Account>(); });
  };
  std::optional<schedule::Account> own = schedule::ProcessAccount();
  ASSERT_TRUE(own);
  // rfind with position 0 is a starts-with check on the SID text.
  EXPECT_EQ(own->sid.rfind("S-1-5-", 0), 0u) << own->sid;
  ASSERT_EQ(SetUpWith(Choice(0, 1)), 1) << Log();
  EXPECT_TRUE(Holds(Last().xml, L"<UserId>" + Wide(own->sid) + L"</UserId>"));
}

TEST_F(MachineTask, TheConsoleAccountIsReadWithoutFailingUnderWine) {
  // Wine's console session may or may not name its user; either way the
  // look-up must come back, and a named account carries a SID or nothing.
  std::optional<schedule::Account> console = schedule::ConsoleAccount();
  if (console && !console->sid.empty()) {
    EXPECT_EQ(console->sid.rfind("S-1-", 0), 0u) << console->sid;
  }
  // The test fails only if the look-up crashes or does not return.
  SUCCEED();
}

TEST_F(MachineTask, TheSetUpSaysSoWhenTheTaskIsForAnotherAccountThanTheConsoles) {
  // Process ...-500 differs from the console's ...-1001. That gives exactly one notice, naming
  // both accounts and the policy, with the same text written to the log.
  process_ = schedule::Account{"S-1-5-21-7-8-9-500", "OFFICE\\helpdesk"};
  ASSERT_EQ(SetUpWith(Choice(0, 1)), 1) << Log();
  ASSERT_EQ(ui_.informed.size(), 1u);
  const std::string& text = ui_.informed[0];
  EXPECT_NE(text.find("OFFICE\\helpdesk"), std::string::npos) << text;
  EXPECT_NE(text.find("OFFICE\\marie"), std::string::npos) << text;
  EXPECT_NE(text.find("policy"), std::string::npos) << text;
  EXPECT_NE(Log().find(text), std::string::npos) << Log();
  // Still registered: for the account that set it up, as asked.
  EXPECT_TRUE(TaskExists(L"Cadrelle Update"));
}

TEST_F(MachineTask, TasksOfEarlierTranslatedNamesAreRemovedWhenTheScheduleIsSet) {
  const std::vector<std::wstring> names = AllOurNames();
  // Two fixed names plus three libraries. The set drops duplicates and kTaskName, which must leave
  // exactly two earlier names.
  ASSERT_GE(names.size(), 5u);  // the two fixed names and three languages
  std::set<std::wstring> earlier(names.begin() + 2, names.end());
  earlier.erase(schedule::kTaskName);
  ASSERT_EQ(earlier.size(), 2u);  // German and French
  // Registered as an earlier version did, so the set-up must find and remove them.
  for (const std::wstring& name : earlier) RegisterDirectly(name);
  ASSERT_EQ(SetUpWith(Choice(0, 1)), 1) << Log();
  for (const std::wstring& name : earlier) EXPECT_FALSE(TaskExists(name)) << Narrow(name);
  EXPECT_TRUE(TaskExists(L"Cadrelle Update"));
}

TEST_F(MachineTask, SwitchingOffRemovesEveryNameOfOurs) {
  // The last name collected is registered both before and after the set-up. The scheduled start's
  // switch-off must then remove a task it did not create itself.
  RegisterDirectly(AllOurNames().back());
  ASSERT_EQ(SetUpWith(Choice(0, 1)), 1) << Log();
  RegisterDirectly(AllOurNames().back());
  flags_ = StartFlags{};
  flags_.scheduledRun = true;
  env::WriteSetting("NextYearRun", "2026");
  env::WriteSetting("NextMonthRun", "12");
  env::WriteSetting("NextDayRun", "1");
  ui_.scheduledRun = {IDOK};
  // Choice 2 at the scheduled-run question switches updates off, and the start then returns 0.
  ui_.scheduledRunChoices = {2};
  EXPECT_EQ(schedule::SetUpSchedule(flags_, environment_, services_), 0);
  for (const std::wstring& name : AllOurNames()) EXPECT_FALSE(TaskExists(name)) << Narrow(name);
}

TEST_F(MachineTask, WithThePolicyTheOneTaskRunsAsSystemAndStartsTheSilentRun) {
  // An interactive task registered beforehand must disappear once the policy asks for the machine
  // task.
  RegisterDirectly(schedule::kTaskName);
  policy_.machineUpdates = true;
  ASSERT_EQ(SetUpWith(Choice(0, 1)), 1) << Log();
  // Still one registration: the machine task replaces the interactive one.
  ASSERT_EQ(registered_.size(), 1u);
  EXPECT_EQ(Last().name, L"Cadrelle Machine Update");
  EXPECT_TRUE(Last().asSystem);
  EXPECT_TRUE(Holds(Last().xml, L"<UserId>S-1-5-18</UserId>"));
  // No logon trigger, and the arguments start the silent run instead of /S.
  EXPECT_FALSE(Holds(Last().xml, L"<LogonTrigger>"));
  EXPECT_TRUE(Holds(Last().xml, L"<Arguments>/quiet /L:ENGLISH</Arguments>"));
  EXPECT_TRUE(TaskExists(L"Cadrelle Machine Update"));
  EXPECT_FALSE(TaskExists(L"Cadrelle Update"));
  // The policy path also removes the run entry the interactive schedule uses.
  EXPECT_FALSE(RunEntryExists());
  // No account of a person is asked or compared.
  EXPECT_EQ(ui_.asked, std::vector<std::string>{"schedule"});
}

// An unset optional leaves that value to the user's choice. The expect fields are the numbers
// stored afterwards, and told says whether the policy notice is shown.
struct OverrideCase {
  const char* what;
  std::optional<int> frequency, day, hour, minute;
  int expectFrequency, expectDay, expectHour, expectMinute;
  bool told;
};

class PolicyTiming : public MachineTask, public ::testing::WithParamInterface<OverrideCase> {};

// The user picks frequency 1, day 3 at 09:30. Each value the policy sets replaces the chosen one;
// for example, hour 22 stores Hour 22 and keeps the other three.
TEST_P(PolicyTiming, SetValuesOverrideTheChoiceAndTheUserIsTold) {
  const OverrideCase& c = GetParam();
  policy_.frequency = c.frequency;
  policy_.day = c.day;
  policy_.hour = c.hour;
  policy_.minute = c.minute;
  ASSERT_EQ(SetUpWith(Choice(1, 3, 9, 30)), 1) << Log();
  EXPECT_EQ(Number("Frequency"), c.expectFrequency) << c.what;
  EXPECT_EQ(Number("Day"), c.expectDay) << c.what;
  EXPECT_EQ(Number("Hour"), c.expectHour) << c.what;
  EXPECT_EQ(Number("Minute"), c.expectMinute) << c.what;
  const std::string text = win32::LoadResString(IDS_POLICY_SCHEDULE_TEXT);
  ASSERT_FALSE(text.empty());
  // A notice is expected only when the policy changed something. The "as chosen" case sets all
  // four to the user's own values and expects none.
  EXPECT_EQ(ui_.informed, c.told ? std::vector<std::string>{text} : std::vector<std::string>{})
      << c.what;
}

// An empty optional, so the cases below read as plain field lists.
const std::optional<int> kUnset;

INSTANTIATE_TEST_SUITE_P(
    Values, PolicyTiming,
    ::testing::Values(OverrideCase{"no policy", kUnset, kUnset, kUnset, kUnset, 1, 3, 9, 30, false},
                      OverrideCase{"frequency", 2, kUnset, kUnset, kUnset, 2, 3, 9, 30, true},
                      OverrideCase{"day", kUnset, 6, kUnset, kUnset, 1, 6, 9, 30, true},
                      OverrideCase{"hour", kUnset, kUnset, 22, kUnset, 1, 3, 22, 30, true},
                      OverrideCase{"minute", kUnset, kUnset, kUnset, 0, 1, 3, 9, 0, true},
                      OverrideCase{"as chosen", 1, 3, 9, 30, 1, 3, 9, 30, false}));

TEST_F(MachineTask, AValueThePolicyCouldNotTakeIsNamedInTheEventLog) {
  // The policy reports a value it could not take. The log names it after the policy key, and the
  // hour stays the chosen 7, Choice's default.
  policy_.ignored = {"UpdateHour = 24"};
  ASSERT_EQ(SetUpWith(Choice(0, 1)), 1) << Log();
  EXPECT_NE(Log().find("Software\\Policies\\QvxDrevon : UpdateHour = 24"), std::string::npos)
      << Log();
  EXPECT_EQ(Number("Hour"), 7);
}

TEST_F(MachineTask, APolicySetAfterTheSetUpMovesTheScheduleAtTheTasksNextStart) {
  // Day 2 at 08:15 is stored, and then the policy is switched on with hour 3.
  ASSERT_EQ(SetUpWith(Choice(0, 2, 8, 15)), 1) << Log();
  ASSERT_TRUE(TaskExists(L"Cadrelle Update"));
  policy_.machineUpdates = true;
  policy_.hour = 3;
  // Cleared so that only the scheduled start's questions count.
  ui_.asked.clear();
  EXPECT_EQ(ScheduledStart(), 0) << Log();
  EXPECT_TRUE(TaskExists(L"Cadrelle Machine Update"));
  EXPECT_FALSE(TaskExists(L"Cadrelle Update"));
  // The stored day with the policy's hour; nobody was asked anything.
  EXPECT_TRUE(Holds(Last().xml, L"<Tuesday />"));
  // The stored day 2 shows as Tuesday and the stored minute 15 joins the policy's hour 3, giving
  // T03:15:00.
  EXPECT_TRUE(Holds(Last().xml, L"T03:15:00</StartBoundary>"));
  EXPECT_EQ(Number("Hour"), 3);
  EXPECT_TRUE(ui_.asked.empty());
  EXPECT_NE(Log().find("SYSTEM"), std::string::npos) << Log();
}

TEST_F(MachineTask, WithoutThePolicyAScheduledStartAsksAsBefore) {
  ASSERT_EQ(SetUpWith(Choice(0, 2)), 1) << Log();
  ui_.asked.clear();
  // Without the policy the scheduled-run question is asked, and the interactive task stays.
  EXPECT_EQ(ScheduledStart(), 0);
  EXPECT_EQ(ui_.asked, std::vector<std::string>{"scheduled run"});
  EXPECT_TRUE(TaskExists(L"Cadrelle Update"));
  EXPECT_FALSE(TaskExists(L"Cadrelle Machine Update"));
}

// Windows XP: the Task Scheduler 1.0 work item.
struct WorkItemBack {
  // The parameters and comment read back from a 1.0 work item.
  std::wstring parameters, comment;
};

std::optional<WorkItemBack> ReadWorkItem(const std::wstring& name) {
  win32::ComScope com;
  win32::ComPtr<ITaskScheduler> scheduler;
  // No value when the 1.0 scheduler cannot be created, no item has the name, or it yields no
  // ITask.
  if (FAILED(schedule::CreateSystemTaskScheduler(scheduler.put()))) return std::nullopt;
  win32::ComPtr<IUnknown> item;
  if (FAILED(scheduler->Activate(name.c_str(), IID_ITask, item.put()))) return std::nullopt;
  win32::ComPtr<ITask> task;
  if (FAILED(item->QueryInterface(IID_ITask, task.put_void()))) return std::nullopt;
  WorkItemBack back;
  LPWSTR text = nullptr;
  if (SUCCEEDED(task->GetParameters(&text)) && text) back.parameters = text;
  ::CoTaskMemFree(text);
  // Reset between the calls, so a failed GetComment cannot leave the first string to be freed a
  // second time. CoTaskMemFree accepts null.
  text = nullptr;
  if (SUCCEEDED(task->GetComment(&text)) && text) back.comment = text;
  ::CoTaskMemFree(text);
  return back;
}

TEST_F(MachineTask, OnXpTheWorkItemHasTheFixedNameAndTheTextAsItsComment) {
  workItemsOnly_ = true;
  // Answers the account question the work-item path asks on set-up.
  ui_.account = {IDOK};
  ASSERT_EQ(SetUpWith(Choice(0, 1)), 1) << Log();
  std::optional<WorkItemBack> item = ReadWorkItem(schedule::kTaskName);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->parameters, L"/S /L:ENGLISH");
  EXPECT_EQ(item->comment, Wide(win32::LoadResString(IDS_WORK_ITEM_NAME)));
}

TEST_F(MachineTask, OnXpTheMachineWorkItemRunsAsSystemWithoutAskingAndNoRunEntry) {
  workItemsOnly_ = true;
  ui_.account = {IDOK};
  // The first set-up without the policy makes the interactive work item and the run entry.
  ASSERT_EQ(SetUpWith(Choice(0, 1)), 1) << Log();
  ASSERT_TRUE(ReadWorkItem(schedule::kTaskName));
  ASSERT_TRUE(RunEntryExists());
  policy_.machineUpdates = true;
  ui_.asked.clear();
  // The second set-up with the policy asks only the schedule question. It replaces the item with
  // the machine one running the silent arguments and removes the run entry.
  ASSERT_EQ(SetUpWith(Choice(0, 1)), 1) << Log();
  EXPECT_EQ(ui_.asked, std::vector<std::string>{"schedule"});
  std::optional<WorkItemBack> item = ReadWorkItem(schedule::kMachineTaskName);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->parameters, L"/quiet /L:ENGLISH");
  EXPECT_FALSE(ReadWorkItem(schedule::kTaskName));
  EXPECT_FALSE(RunEntryExists());
}

// The machine task's silent run reads the policy again: a new timing is
// registered, a policy switched off keeps the task (nobody to give the
// interactive one to) and says so, and without the machine's task nothing
// is touched.
struct RefreshCase {
  const char* what;
  bool workItems;           // Windows XP's work item instead of the 2.0 task
  bool machineAtSetUp;      // the policy when the schedule was set up
  bool machineNow;
  std::optional<int> hour;  // the policy's hour now
  // The change RefreshMachineTask must report.
  schedule::MachineTaskChange change;
  // The Hour setting expected afterwards. The set-up stores 8.
  int storedHour;
  // A part the refresh text must contain. An empty part always matches, because find("") returns
  // 0.
  const char* textPart;
};

class PolicyChange : public MachineTask, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(PolicyChange, TheSilentRunBringsTheMachineTaskInLine) {
  const RefreshCase& c = GetParam();
  workItemsOnly_ = c.workItems;
  ui_.account = {IDOK};
  policy_.machineUpdates = c.machineAtSetUp;
  // The schedule is set up for day 2 at 08:15, under the policy as it was at set-up.
  ASSERT_EQ(SetUpWith(Choice(0, 2, 8, 15)), 1) << Log();
  const std::wstring setUpName = c.machineAtSetUp ? schedule::kMachineTaskName : schedule::kTaskName;
  ASSERT_TRUE(c.workItems ? ReadWorkItem(setUpName).has_value() : TaskExists(setUpName));
  // Counted before the refresh so that an extra registration can be told from the set-up's own.
  const size_t registrations = registered_.size();
  // A fresh policy, so only machineUpdates and the hour differ from the defaults.
  policy_ = MachinePolicy{};
  policy_.machineUpdates = c.machineNow;
  policy_.hour = c.hour;
  ui_.asked.clear();

  // Called directly, as the machine task's silent run does, with no start flags.
  const schedule::MachineTaskRefresh refresh = schedule::RefreshMachineTask(environment_, services_);
  EXPECT_EQ(refresh.change, c.change) << c.what << ": " << refresh.text;
  EXPECT_NE(refresh.text.find(c.textPart), std::string::npos) << c.what << ": " << refresh.text;
  EXPECT_EQ(Number("Hour"), c.storedHour) << c.what;
  EXPECT_TRUE(ui_.asked.empty()) << c.what;
  // The task that was set up is still there, and no other.
  EXPECT_TRUE(c.workItems ? ReadWorkItem(setUpName).has_value() : TaskExists(setUpName)) << c.what;
  const std::wstring otherName =
      c.machineAtSetUp ? schedule::kTaskName : schedule::kMachineTaskName;
  EXPECT_FALSE(c.workItems ? ReadWorkItem(otherName).has_value() : TaskExists(otherName))
      << c.what;
  const bool registered = c.change == schedule::MachineTaskChange::Retimed;
  if (!c.workItems) {
    // Only Retimed registers again. On XP nothing goes through the recording folder, so the count
    // is not checked there.
    ASSERT_EQ(registered_.size(), registrations + (registered ? 1 : 0)) << c.what;
    if (registered) {
      EXPECT_TRUE(Last().asSystem);
      EXPECT_TRUE(Holds(Last().xml, L"<Tuesday />"));
      EXPECT_TRUE(Holds(Last().xml, L"T03:15:00</StartBoundary>"));
    }
  }
}

// For example, "a new hour" takes policy hour 3 against the stored 8, gives Retimed and stores 3.
// "the hour as stored" takes 8 and leaves everything as it was. "no machine task" sets up the
// interactive task, and the refresh touches nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolicyChange,
    ::testing::Values(
        RefreshCase{"a new hour", false, true, true, 3, schedule::MachineTaskChange::Retimed, 3,
                    "every week on Tuesday at 03:15"},
        RefreshCase{"no timing set", false, true, true, std::nullopt,
                    schedule::MachineTaskChange::None, 8, ""},
        RefreshCase{"the hour as stored", false, true, true, 8, schedule::MachineTaskChange::None,
                    8, ""},
        RefreshCase{"switched off", false, true, false, 3, schedule::MachineTaskChange::Kept, 8,
                    "Cadrelle.exe /U"},
        RefreshCase{"no machine task", false, false, true, 3, schedule::MachineTaskChange::None,
                    8, ""},
        RefreshCase{"a new hour on XP", true, true, true, 3,
                    schedule::MachineTaskChange::Retimed, 3, "at 03:15"},
        RefreshCase{"switched off on XP", true, true, false, std::nullopt,
                    schedule::MachineTaskChange::Kept, 8, "/U"}));

}  // namespace
}  // namespace schedule_testing
