#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/XMLParser.h"
#include "KZKit/KZUpdateXMLModel.h"
#include "ObjC/NSObject.h"

namespace kz {

// Reads the update policy document into a KZUpdateXMLModel. The six watched elements are found at
// any depth; their text is gathered from every piece the parser hands over and trimmed of blanks
// and line ends when the element (or a child inside it) starts or ends, so pretty-printed documents
// and texts around entity references read as written. A parse error leaves no model.
class KZUpdateXMLParserDelegate : public mac::NSObject, public mac::XMLParserDelegate {
    MAC_OBJECT(KZUpdateXMLParserDelegate)
public:
    static std::shared_ptr<KZUpdateXMLParserDelegate> make() { return alloc<KZUpdateXMLParserDelegate>(); }

    const std::optional<KZUpdateXMLModel>& update() const { return update_; }
    void setUpdate(std::optional<KZUpdateXMLModel> update) { update_ = std::move(update); }
    const std::optional<std::string>& currentElement() const { return currentElement_; }
    void setCurrentElement(std::optional<std::string> element);

    void parserDidStartElement(mac::XMLParser& parser, const std::string& elementName, const std::optional<std::string>& namespaceURI,
                               const std::optional<std::string>& qualifiedName,
                               const std::map<std::string, std::string>& attributes) override;
    void parserFoundCharacters(mac::XMLParser& parser, const std::string& string) override;
    void parserDidEndElement(mac::XMLParser& parser, const std::string& elementName, const std::optional<std::string>& namespaceURI,
                             const std::optional<std::string>& qualifiedName) override;
    void parserDidEndDocument(mac::XMLParser& parser) override;
    void parserParseErrorOccurred(mac::XMLParser& parser, const std::shared_ptr<mac::NSError>& parseError) override;

    // The force flag a text stands for: "true" and "false", a decimal integer (zero is false), and
    // anything else true.
    static bool forceFlag(const std::string& text);

private:
    KZUpdateXMLParserDelegate() = default;
    // Stores the text gathered for the current element, when any arrived.
    void storeGatheredText();

    std::optional<KZUpdateXMLModel> update_ = KZUpdateXMLModel{};
    std::optional<std::string> currentElement_ = std::string();
    std::string gathered_;
    bool gotText_ = false;
};

}  // namespace kz
