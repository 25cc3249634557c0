#include "Foundation/XMLParser.h"

#include <gtest/gtest.h>

#include <vector>

using namespace mac;

namespace {

// Writes down every event, one line each.
class ParseRecorder : public XMLParserDelegate {
public:
    std::vector<std::string> events;
    void parserDidStartDocument(XMLParser&) override { events.push_back("begin"); }
    void parserDidEndDocument(XMLParser&) override { events.push_back("end"); }
    void parserDidStartElement(XMLParser&, const std::string& name, const std::optional<std::string>&, const std::optional<std::string>&,
                               const std::map<std::string, std::string>& attributes) override {
        std::string line = "<" + name;
        for (const auto& [key, value] : attributes) line += " " + key + "=" + value;
        events.push_back(line + ">");
    }
    void parserDidEndElement(XMLParser&, const std::string& name, const std::optional<std::string>&,
                             const std::optional<std::string>&) override {
        events.push_back("</" + name + ">");
    }
    void parserFoundCharacters(XMLParser&, const std::string& text) override { events.push_back("'" + text + "'"); }
    void parserParseErrorOccurred(XMLParser&, const std::shared_ptr<NSError>& error) override {
        events.push_back("error " + std::to_string(error->code()));
    }
};

struct Parsed {
    bool ok;
    std::vector<std::string> events;
    std::shared_ptr<NSError> error;
};

Parsed parse(const std::string& text) {
    auto parser = XMLParser::make(Data(text.begin(), text.end()));
    auto recorder = std::make_shared<ParseRecorder>();
    parser->setDelegate(recorder);
    bool ok = parser->parse();
    return {ok, recorder->events, parser->parserError()};
}

std::string joined(const std::vector<std::string>& events) {
    std::string text;
    for (const auto& e : events) text += e;
    return text;
}

}  // namespace

TEST(XMLParser, ReportsElementsAttributesAndTextInOrder) {
    Parsed p = parse(R"(<?xml version="1.0"?><a:root v="1"><x>t&amp;u</x><y/></a:root>)");
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.events, (std::vector<std::string>{"begin", "<a:root v=1>", "<x>", "'t'", "'&'", "'u'", "</x>", "<y>", "</y>", "</a:root>", "end"}));
}

TEST(XMLParser, TextSplitAcrossInputChunksStillArrivesWhole) {
    // The element's text straddles the boundary between two pieces of input.
    std::string padding(XMLParser::chunkSize - 10, ' ');
    std::string text = "<r>" + padding + "<v>abcdefghijklmnop</v></r>";
    Parsed p = parse(text);
    EXPECT_TRUE(p.ok);
    std::string all = joined(p.events);
    EXPECT_NE(all.find("<v>"), std::string::npos);
    std::string inside;
    bool in = false;
    for (const auto& e : p.events) {
        if (e == "<v>") in = true;
        else if (e == "</v>") in = false;
        else if (in) inside += e.substr(1, e.size() - 2);
    }
    EXPECT_EQ(inside, "abcdefghijklmnop");
}

TEST(XMLParser, MalformedDocumentsEndInAnError) {
    struct Case {
        std::string text;
        std::int64_t code;
    };
    std::string big = "<r>" + std::string(XMLParser::chunkSize * 2, 'x');  // cut off after several pieces
    const Case cases[] = {
        {"", NSXMLParserEmptyDocumentError},
        {"<r><MiniVersion>1.0</MiniVersion>", NSXMLParserPrematureDocumentEndError},
        {big, NSXMLParserPrematureDocumentEndError},
        {"<r></s>", NSXMLParserTagNameMismatchError},
        {"<r>&nope;</r>", NSXMLParserUndeclaredEntityError},
        {"<r/><r/>", NSXMLParserNotWellBalancedError},
        {"<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
         "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
         "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]><r>&h;</r>",
         NSXMLParserEntityRefLoopError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        Parsed p = parse(c.text);
        EXPECT_FALSE(p.ok);
        ASSERT_TRUE(p.error);
        EXPECT_EQ(p.error->domain(), NSXMLParserErrorDomain);
        EXPECT_EQ(p.error->code(), c.code);
        EXPECT_EQ(p.events.back(), "error " + std::to_string(c.code));
        EXPECT_EQ(std::count(p.events.begin(), p.events.end(), "end"), 0);
    }
}

TEST(XMLParser, ExternalEntitiesAreNeverLoaded) {
    Parsed p = parse("<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>");
    EXPECT_EQ(joined(p.events).find("root:"), std::string::npos);
}
