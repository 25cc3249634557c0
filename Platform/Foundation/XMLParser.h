#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSError.h"
#include "ObjC/Value.h"
#include "ObjC/NSObject.h"

namespace mac {

inline constexpr const char* NSXMLParserErrorDomain = "NSXMLParserErrorDomain";

// The parser's error codes (the ones expat's failures map to).
enum NSXMLParserError : std::int64_t {
    NSXMLParserInternalError = 1,
    NSXMLParserOutOfMemoryError = 2,
    NSXMLParserEmptyDocumentError = 4,
    NSXMLParserPrematureDocumentEndError = 5,
    NSXMLParserInvalidCharacterError = 9,
    NSXMLParserUndeclaredEntityError = 26,
    NSXMLParserEntityRefLoopError = 89,
    NSXMLParserNotWellBalancedError = 85,
    NSXMLParserTagNameMismatchError = 76,
};

class XMLParser;

// What the parser reports, in document order. Every method does nothing unless overridden.
class XMLParserDelegate {
public:
    virtual ~XMLParserDelegate() = default;
    virtual void parserDidStartDocument(XMLParser&) {}
    virtual void parserDidEndDocument(XMLParser&) {}
    virtual void parserDidStartElement(XMLParser&, const std::string& /*elementName*/, const std::optional<std::string>& /*namespaceURI*/,
                                       const std::optional<std::string>& /*qualifiedName*/,
                                       const std::map<std::string, std::string>& /*attributes*/) {}
    virtual void parserDidEndElement(XMLParser&, const std::string& /*elementName*/, const std::optional<std::string>& /*namespaceURI*/,
                                     const std::optional<std::string>& /*qualifiedName*/) {}
    // Text reaches the delegate in pieces: around entity and character references, at line ends and
    // wherever the input was split.
    virtual void parserFoundCharacters(XMLParser&, const std::string& /*string*/) {}
    virtual void parserParseErrorOccurred(XMLParser&, const std::shared_ptr<NSError>& /*parseError*/) {}
};

// An event-driven XML parser over expat. Names are reported as written, prefix included (no
// namespace processing), external entities are never loaded, and entity expansion is bounded by
// expat's amplification limits. The document is fed in chunks; a document cut short is an error
// only once the last chunk is in.
class XMLParser : public NSObject {
    MAC_OBJECT(XMLParser)
public:
    static std::shared_ptr<XMLParser> make(Data data) { return alloc<XMLParser>(std::move(data)); }

    // Held weakly.
    std::shared_ptr<XMLParserDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<XMLParserDelegate>& delegate) { delegate_ = delegate; }

    // Runs the whole document through the delegate; false when it is not well formed (the delegate
    // has then been told through parserParseErrorOccurred). A parser parses once.
    bool parse();
    std::shared_ptr<NSError> parserError() const { return error_; }

    // How much of the document one expat call takes.
    static constexpr std::size_t chunkSize = 16 * 1024;

private:
    explicit XMLParser(Data data) : data_(std::move(data)) {}

    Data data_;
    std::weak_ptr<XMLParserDelegate> delegate_;
    std::shared_ptr<NSError> error_;
    bool parsed_ = false;
};

}  // namespace mac
