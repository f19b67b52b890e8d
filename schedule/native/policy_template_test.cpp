// The administrative template and its English texts read back with
// libxml2: both well-formed, every text and presentation the template
// refers to present, and every policy's key and value names the ones the
// client reads (schedule/policy/policy_names.h), with the same ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "schedule/native/xml_document.h"
#include "schedule/policy/policy_names.h"

namespace {

using schedule_native::XmlDocument;
namespace policy = schedule::policy;

// Bound to prefix p for every query, since both files put their elements in this namespace and
// unprefixed XPath names would match nothing.
const char* const kNamespace = "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions";

// Each call parses the file again. QV_POLICY_DIR must expand to a string literal, joined to the
// path at compile time.
XmlDocument Template() {
  return XmlDocument::FromFile(QV_POLICY_DIR "/QvxDrevon.admx", {{"p", kNamespace}});
}
XmlDocument Texts() {
  return XmlDocument::FromFile(QV_POLICY_DIR "/en-US/QvxDrevon.adml", {{"p", kNamespace}});
}

// "$(string.Name)" -> "Name" for references of the given kind.
std::set<std::string> References(const XmlDocument& document, const std::string& kind) {
  // Example: kind "string" and value "$(string.Name)" (14 characters) give an opening of length 9
  // and substr(9, 14 - 9 - 1 = 4), which is "Name".
  const std::string opening = "$(" + kind + ".";
  std::set<std::string> names;
  // Any attribute anywhere whose value starts with the opening counts. The set keeps each name
  // once however often it is referenced.
  for (const std::string& value : document.All("//@*[starts-with(., '" + opening + "')]")) {
    // Without a closing parenthesis, the substr above would cut off a real last character.
    EXPECT_EQ(value.back(), ')') << value;
    names.insert(value.substr(opening.size(), value.size() - opening.size() - 1));
  }
  return names;
}

std::set<std::string> AsSet(const std::vector<std::string>& texts) {
  return {texts.begin(), texts.end()};
}

// A null result means the client reads no value of that name.
const policy::PolicyValue* Known(const std::string& name) {
  for (const policy::PolicyValue& value : policy::kPolicyValues)
    if (name == value.name) return &value;
  return nullptr;
}

TEST(PolicyTemplate, BothFilesAreWellFormed) {
  EXPECT_TRUE(Template().Parsed());
  EXPECT_TRUE(Texts().Parsed());
  // Four policies; EveryPolicyWritesTheClientsKey expects the same count of keys.
  EXPECT_EQ(Template().All("/p:policyDefinitions/p:policies/p:policy").size(), 4u);
}

TEST(PolicyTemplate, EveryTextTheTemplateNamesIsInTheEnglishTexts) {
  std::set<std::string> named = References(Template(), "string");
  ASSERT_FALSE(named.empty());
  std::set<std::string> present =
      AsSet(Texts().All("/p:policyDefinitionResources/p:resources/p:stringTable/p:string/@id"));
  for (const std::string& name : named) EXPECT_TRUE(present.count(name)) << name;
  for (const std::string& name : present) {
    // Each string is looked up by id and must carry text, so an empty entry fails even when its id
    // is present.
    EXPECT_FALSE(Texts().One("//p:string[@id='" + name + "']").empty()) << name;
  }
}

TEST(PolicyTemplate, EveryPresentationExistsAndNamesOnlyItsPolicysElements) {
  XmlDocument admx = Template();
  XmlDocument adml = Texts();
  std::set<std::string> named = References(admx, "presentation");
  // Three policies are expected to reference a presentation.
  ASSERT_EQ(named.size(), 3u);
  for (const std::string& name : named) {
    const std::string presentation = "//p:presentationTable/p:presentation[@id='" + name + "']";
    ASSERT_EQ(adml.All(presentation).size(), 1u) << name;
    // The policy that references this presentation. Its element ids must equal the refIds the
    // presentation shows, compared as sets, so order is free.
    const std::string policyPath = "//p:policy[@presentation='$(presentation." + name + ")']";
    std::set<std::string> elements = AsSet(admx.All(policyPath + "/p:elements/*/@id"));
    std::set<std::string> shown = AsSet(adml.All(presentation + "/*/@refId"));
    EXPECT_EQ(shown, elements) << name;
  }
}

TEST(PolicyTemplate, EveryPolicyWritesTheClientsKey) {
  XmlDocument admx = Template();
  std::vector<std::string> keys = admx.All("//p:policy/@key");
  ASSERT_EQ(keys.size(), 4u);
  // Every policy writes the one key the client reads, and every policy is of class Machine.
  for (const std::string& key : keys) EXPECT_EQ(key, policy::kPolicyKey);
  for (const std::string& kind : admx.All("//p:policy/@class")) EXPECT_EQ(kind, "Machine");
}

TEST(PolicyTemplate, EveryValueNameIsOneTheClientReadsAndEachIsWrittenOnce) {
  XmlDocument admx = Template();
  std::vector<std::string> names = admx.All("//p:policy/@valueName");
  std::vector<std::string> elementNames = admx.All("//p:policy/p:elements/*/@valueName");
  // Value names come both from the policy elements themselves and from their input elements. Each
  // known value must occur exactly once across both.
  names.insert(names.end(), elementNames.begin(), elementNames.end());
  for (const std::string& name : names) EXPECT_NE(Known(name), nullptr) << name;
  for (const policy::PolicyValue& value : policy::kPolicyValues)
    EXPECT_EQ(std::count(names.begin(), names.end(), value.name), 1) << value.name;
}

TEST(PolicyTemplate, TheTemplateOffersExactlyTheValuesTheClientTakes) {
  XmlDocument admx = Template();
  for (const policy::PolicyValue& value : policy::kPolicyValues) {
    const std::string name = value.name;
    std::vector<std::string> offered;
    // Three shapes are accepted: a policy with its own valueName (its decimal values lie under its
    // child elements), an enum, or a decimal box checked by its bounds.
    if (admx.All("//p:policy[@valueName='" + name + "']").size() == 1) {
      offered = admx.All("//p:policy[@valueName='" + name + "']/*/p:decimal/@value");
    } else if (admx.All("//p:enum[@valueName='" + name + "']").size() == 1) {
      offered = admx.All("//p:enum[@valueName='" + name + "']/p:item/p:value/p:decimal/@value");
    } else {
      const std::string box = "//p:elements/p:decimal[@valueName='" + name + "']";
      ASSERT_EQ(admx.All(box).size(), 1u) << name;
      // Bounds are compared as text, so the template's minValue and maxValue must be written
      // exactly as to_string prints value.low and value.high.
      EXPECT_EQ(admx.One(box + "/@minValue"), std::to_string(value.low)) << name;
      EXPECT_EQ(admx.One(box + "/@maxValue"), std::to_string(value.high)) << name;
      continue;
    }
    std::set<std::string> expected;
    // Example: low 0 and high 2 expect {"0", "1", "2"}. The size check below catches a value
    // offered twice, which the set would hide.
    for (uint32_t n = value.low; n <= value.high; ++n) expected.insert(std::to_string(n));
    EXPECT_EQ(AsSet(offered), expected) << name;
    EXPECT_EQ(offered.size(), expected.size()) << name;
  }
}

}  // namespace
