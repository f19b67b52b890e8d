#pragma once
// An XML document read with libxml2, and the texts of the nodes an XPath
// expression selects. Shared by the native tests of the task definition
// and of the administrative template.
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace schedule_native {

inline std::string Utf8(const std::wstring& text) {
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

class XmlDocument {
 public:
  // `prefixes`: the namespace each prefix of the expressions stands for.
  XmlDocument(const std::string& utf8, std::map<std::string, std::string> prefixes)
      : prefixes_(std::move(prefixes)) {
    doc_.reset(xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), "document.xml",
                             "UTF-8", XML_PARSE_NONET));
  }
  static XmlDocument FromFile(const std::string& path,
                              std::map<std::string, std::string> prefixes) {
    XmlDocument document(std::move(prefixes));
    document.doc_.reset(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET));
    return document;
  }

  bool Parsed() const { return doc_ != nullptr; }

  std::vector<std::string> All(const std::string& path) const {
    std::vector<std::string> texts;
    if (!doc_) return texts;
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(
        xmlXPathNewContext(doc_.get()), xmlXPathFreeContext);
    for (const auto& [prefix, uri] : prefixes_)
      xmlXPathRegisterNs(context.get(), BAD_CAST prefix.c_str(), BAD_CAST uri.c_str());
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
    // Built in steps: GCC 12 warns wrongly (-Wrestrict) on "<" + text.
    std::string count = std::to_string(texts.size());
    count.insert(0, 1, '<');
    count.append(" nodes>");
    return count;
  }

 private:
  explicit XmlDocument(std::map<std::string, std::string> prefixes)
      : prefixes_(std::move(prefixes)) {}
  struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
  };
  std::unique_ptr<xmlDoc, DocFree> doc_;
  std::map<std::string, std::string> prefixes_;
};

}  // namespace schedule_native
