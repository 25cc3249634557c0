#include "Foundation/XMLParser.h"

#include <expat.h>

#include <algorithm>

namespace mac {

MAC_OBJECT_IMPL(XMLParser, NSObject)

namespace {

struct Session {
    XMLParser* parser;
    std::shared_ptr<XMLParserDelegate> delegate;
    bool sawElement = false;
};

void startElement(void* context, const XML_Char* name, const XML_Char** attributes) {
    auto& session = *static_cast<Session*>(context);
    session.sawElement = true;
    std::map<std::string, std::string> attributeMap;
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) attributeMap[attributes[i]] = attributes[i + 1];
    session.delegate->parserDidStartElement(*session.parser, name, std::nullopt, std::nullopt, attributeMap);
}

void endElement(void* context, const XML_Char* name) {
    auto& session = *static_cast<Session*>(context);
    session.delegate->parserDidEndElement(*session.parser, name, std::nullopt, std::nullopt);
}

void characters(void* context, const XML_Char* text, int length) {
    auto& session = *static_cast<Session*>(context);
    session.delegate->parserFoundCharacters(*session.parser, std::string(text, static_cast<std::size_t>(length)));
}

NSXMLParserError codeFor(XML_Error error, bool sawElement) {
    switch (error) {
        case XML_ERROR_NO_MEMORY: return NSXMLParserOutOfMemoryError;
        // Expat says "no element found" both for nothing at all and for a document cut short.
        case XML_ERROR_NO_ELEMENTS: return sawElement ? NSXMLParserPrematureDocumentEndError : NSXMLParserEmptyDocumentError;
        case XML_ERROR_UNCLOSED_TOKEN:
        case XML_ERROR_PARTIAL_CHAR:
        case XML_ERROR_UNCLOSED_CDATA_SECTION: return NSXMLParserPrematureDocumentEndError;
        case XML_ERROR_INVALID_TOKEN:
        case XML_ERROR_BAD_CHAR_REF: return NSXMLParserInvalidCharacterError;
        case XML_ERROR_UNDEFINED_ENTITY: return NSXMLParserUndeclaredEntityError;
        case XML_ERROR_RECURSIVE_ENTITY_REF:
        case XML_ERROR_AMPLIFICATION_LIMIT_BREACH: return NSXMLParserEntityRefLoopError;
        case XML_ERROR_TAG_MISMATCH: return NSXMLParserTagNameMismatchError;
        case XML_ERROR_JUNK_AFTER_DOC_ELEMENT: return NSXMLParserNotWellBalancedError;
        default: return NSXMLParserInternalError;
    }
}

}  // namespace

bool XMLParser::parse() {
    if (parsed_) return false;
    parsed_ = true;
    auto delegate = delegate_.lock();
    auto silent = std::make_shared<XMLParserDelegate>();  // without a delegate the document is still checked
    Session session{this, delegate ? delegate : silent};

    XML_Parser expat = XML_ParserCreate(nullptr);
    if (!expat) {
        error_ = NSError::make(NSXMLParserErrorDomain, NSXMLParserOutOfMemoryError);
        return false;
    }
    XML_SetUserData(expat, &session);
    XML_SetElementHandler(expat, startElement, endElement);
    XML_SetCharacterDataHandler(expat, characters);

    session.delegate->parserDidStartDocument(*this);
    bool ok = true;
    std::size_t offset = 0;
    do {
        std::size_t length = std::min(chunkSize, data_.size() - offset);
        bool last = offset + length == data_.size();
        const char* bytes = reinterpret_cast<const char*>(data_.data()) + offset;
        ok = XML_Parse(expat, bytes, static_cast<int>(length), last) == XML_STATUS_OK;
        offset += length;
    } while (ok && offset < data_.size());

    if (ok) {
        session.delegate->parserDidEndDocument(*this);
    } else {
        XML_Error code = XML_GetErrorCode(expat);
        error_ = NSError::make(NSXMLParserErrorDomain, codeFor(code, session.sawElement),
                               Dictionary{{NSLocalizedDescriptionKey, std::string(XML_ErrorString(code))},
                                          {"NSXMLParserErrorLineNumber", static_cast<std::uint64_t>(XML_GetCurrentLineNumber(expat))},
                                          {"NSXMLParserErrorColumn", static_cast<std::uint64_t>(XML_GetCurrentColumnNumber(expat))}});
        session.delegate->parserParseErrorOccurred(*this, error_);
    }
    XML_ParserFree(expat);
    return ok;
}

}  // namespace mac
