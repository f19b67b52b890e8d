// The task definition read back with libxml2: every element the scheduler
// acts on, for each frequency and several days, and paths with the
// characters XML reserves.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <string>
#include <vector>

#include "schedule/task_definition.h"

namespace {

using schedule::TaskDefinition;
using schedule::TaskDefinitionXml;

std::string Utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t wc : text) {
    auto c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The document as the scheduler would read it; the texts of the nodes an
// XPath expression selects (prefix t: the task namespace).
class TaskXml {
 public:
  explicit TaskXml(const std::wstring& xml) {
    std::string text = Utf8(xml);
    // The declaration names UTF-16, as RegisterTask takes it; here the same
    // characters are handed over as UTF-8.
    doc_.reset(xmlReadMemory(text.data(), static_cast<int>(text.size()), "task.xml", "UTF-8",
                             XML_PARSE_NONET));
  }
  bool Parsed() const { return doc_ != nullptr; }
  std::vector<std::string> All(const std::string& path) const {
    std::vector<std::string> texts;
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(
        xmlXPathNewContext(doc_.get()), xmlXPathFreeContext);
    xmlXPathRegisterNs(context.get(), BAD_CAST "t",
                       BAD_CAST "http://schemas.microsoft.com/windows/2004/02/mit/task");
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> found(
        xmlXPathEvalExpression(BAD_CAST path.c_str(), context.get()), xmlXPathFreeObject);
    if (!found || !found->nodesetval) return texts;
    for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
      xmlChar* content = xmlNodeGetContent(found->nodesetval->nodeTab[i]);
      texts.emplace_back(content ? reinterpret_cast<const char*>(content) : "");
      xmlFree(content);
    }
    return texts;
  }
  // The one node's text; "<n nodes>" when there is not exactly one.
  std::string One(const std::string& path) const {
    std::vector<std::string> texts = All(path);
    if (texts.size() == 1) return texts[0];
    std::string count = std::to_string(texts.size());
    count.insert(0, 1, '<');
    count.append(" nodes>");
    return count;
  }

 private:
  struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
  };
  std::unique_ptr<xmlDoc, DocFree> doc_;
};

TaskDefinition Sample() {
  TaskDefinition task;
  task.command = L"C:\\Program Files\\Quorvex\\Install\\Cadrelle\\Cadrelle.exe";
  task.arguments = L"/S /L:FRENCH";
  task.userId = L"OFFICE\\marie";
  task.startDate = {2026, 12, 20};
  task.hour = 7;
  task.minute = 5;
  task.frequency = 0;
  task.day = 1;
  return task;
}

struct TimingCase {
  int frequency, day, hour, minute;
  const char* weeks;
  const char* dayElement;
  const char* start;
};

class Timing : public ::testing::TestWithParam<TimingCase> {};

TEST_P(Timing, TheWeeklyCalendarTriggerCarriesDayTimeAndInterval) {
  const TimingCase& c = GetParam();
  TaskDefinition task = Sample();
  task.frequency = c.frequency;
  task.day = c.day;
  task.hour = c.hour;
  task.minute = c.minute;
  TaskXml xml(TaskDefinitionXml(task));
  ASSERT_TRUE(xml.Parsed());
  const std::string trigger = "/t:Task/t:Triggers/t:CalendarTrigger";
  EXPECT_EQ(xml.All(trigger).size(), 1u);
  EXPECT_EQ(xml.One(trigger + "/t:StartBoundary"), c.start);
  EXPECT_EQ(xml.One(trigger + "/t:Enabled"), "true");
  EXPECT_EQ(xml.One(trigger + "/t:ScheduleByWeek/t:WeeksInterval"), c.weeks);
  // Exactly the one day, and no other schedule form.
  EXPECT_EQ(xml.All(trigger + "/t:ScheduleByWeek/t:DaysOfWeek/*").size(), 1u);
  EXPECT_EQ(xml.All(trigger + "/t:ScheduleByWeek/t:DaysOfWeek/t:" + c.dayElement).size(), 1u);
  EXPECT_EQ(xml.All(trigger + "/t:ScheduleByDay").size() +
                xml.All(trigger + "/t:ScheduleByMonth").size(),
            0u);
}

INSTANTIATE_TEST_SUITE_P(
    FrequenciesAndDays, Timing,
    ::testing::Values(TimingCase{0, 0, 7, 5, "1", "Sunday", "2026-12-20T07:05:00"},
                      TimingCase{0, 1, 0, 0, "1", "Monday", "2026-12-20T00:00:00"},
                      TimingCase{1, 3, 12, 30, "4", "Wednesday", "2026-12-20T12:30:00"},
                      TimingCase{1, 5, 23, 59, "4", "Friday", "2026-12-20T23:59:00"},
                      TimingCase{2, 6, 9, 0, "12", "Saturday", "2026-12-20T09:00:00"},
                      TimingCase{2, 2, 18, 45, "12", "Tuesday", "2026-12-20T18:45:00"},
                      TimingCase{0, 4, 6, 7, "1", "Thursday", "2026-12-20T06:07:00"},
                      // A frequency that cannot be chosen runs weekly.
                      TimingCase{7, 0, 7, 5, "1", "Sunday", "2026-12-20T07:05:00"}));

TEST(TaskDefinition, RunsWithTheHighestLevelOnTheDesktopOfTheUserWhoSetItUp) {
  TaskXml xml(TaskDefinitionXml(Sample()));
  ASSERT_TRUE(xml.Parsed());
  const std::string principal = "/t:Task/t:Principals/t:Principal";
  EXPECT_EQ(xml.All(principal).size(), 1u);
  EXPECT_EQ(xml.One(principal + "/t:RunLevel"), "HighestAvailable");
  EXPECT_EQ(xml.One(principal + "/t:LogonType"), "InteractiveToken");
  EXPECT_EQ(xml.One(principal + "/t:UserId"), "OFFICE\\marie");
  // The action runs as that principal.
  EXPECT_EQ(xml.One("/t:Task/t:Actions/@Context"), xml.One(principal + "/@id"));
}

TEST(TaskDefinition, StartsTheClientWithTheScheduledSwitches) {
  TaskXml xml(TaskDefinitionXml(Sample()));
  ASSERT_TRUE(xml.Parsed());
  EXPECT_EQ(xml.All("/t:Task/t:Actions/t:Exec").size(), 1u);
  // Blanks intact and no quotes: the command is a field of its own.
  EXPECT_EQ(xml.One("/t:Task/t:Actions/t:Exec/t:Command"),
            "C:\\Program Files\\Quorvex\\Install\\Cadrelle\\Cadrelle.exe");
  EXPECT_EQ(xml.One("/t:Task/t:Actions/t:Exec/t:Arguments"), "/S /L:FRENCH");
}

TEST(TaskDefinition, AMissedStartIsMadeUpAndBatteriesNeitherPreventNorStopIt) {
  TaskXml xml(TaskDefinitionXml(Sample()));
  ASSERT_TRUE(xml.Parsed());
  const std::string settings = "/t:Task/t:Settings";
  EXPECT_EQ(xml.One(settings + "/t:StartWhenAvailable"), "true");
  EXPECT_EQ(xml.One(settings + "/t:DisallowStartIfOnBatteries"), "false");
  EXPECT_EQ(xml.One(settings + "/t:StopIfGoingOnBatteries"), "false");
  EXPECT_EQ(xml.One(settings + "/t:Enabled"), "true");
  // The run may wait on the user: no time limit.
  EXPECT_EQ(xml.One(settings + "/t:ExecutionTimeLimit"), "PT0S");
}

TEST(TaskDefinition, ALogonTriggerForTheSameUserTakesTheRunEntrysPlace) {
  TaskXml xml(TaskDefinitionXml(Sample()));
  ASSERT_TRUE(xml.Parsed());
  EXPECT_EQ(xml.All("/t:Task/t:Triggers/*").size(), 2u);
  EXPECT_EQ(xml.One("/t:Task/t:Triggers/t:LogonTrigger/t:UserId"), "OFFICE\\marie");
  EXPECT_EQ(xml.One("/t:Task/t:Triggers/t:LogonTrigger/t:Enabled"), "true");
}

struct EscapeCase {
  const wchar_t* command;
  const char* expected;
};

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, CharactersXmlReservesComeBackAsTheyWere) {
  TaskDefinition task = Sample();
  task.command = GetParam().command;
  task.userId = GetParam().command;  // any text the user's name may hold
  std::wstring text = TaskDefinitionXml(task);
  TaskXml xml(text);
  ASSERT_TRUE(xml.Parsed()) << Utf8(text);
  EXPECT_EQ(xml.One("/t:Task/t:Actions/t:Exec/t:Command"), GetParam().expected);
  EXPECT_EQ(xml.One("/t:Task/t:Principals/t:Principal/t:UserId"), GetParam().expected);
  // Nothing the path holds adds or ends an element.
  EXPECT_EQ(xml.All("/t:Task/t:Actions/t:Exec/*").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Escaping,
    ::testing::Values(
        EscapeCase{L"C:\\Tom & Jerry\\Cadrelle\\Cadrelle.exe", "C:\\Tom & Jerry\\Cadrelle\\Cadrelle.exe"},
        EscapeCase{L"C:\\a<b>\\Cadrelle.exe", "C:\\a<b>\\Cadrelle.exe"},
        EscapeCase{L"C:\\O'Brien's\\Cadrelle.exe", "C:\\O'Brien's\\Cadrelle.exe"},
        EscapeCase{L"C:\\\"quoted\"\\Cadrelle.exe", "C:\\\"quoted\"\\Cadrelle.exe"},
        EscapeCase{L"C:\\&amp;</Command>\\x.exe", "C:\\&amp;</Command>\\x.exe"},
        EscapeCase{L"C:\\Programme\\Pr\u00fcfung \u00e9t\u00e9\\Cadrelle.exe",
                   "C:\\Programme\\Pr\xc3\xbc" "fung \xc3\xa9t\xc3\xa9\\Cadrelle.exe"}));

TEST(TaskDefinition, ADayOutsideTheWeekGivesNoDefinition) {
  for (int day : {-1, 7, 100}) {
    TaskDefinition task = Sample();
    task.day = day;
    EXPECT_TRUE(TaskDefinitionXml(task).empty()) << day;
  }
}

}  // namespace
