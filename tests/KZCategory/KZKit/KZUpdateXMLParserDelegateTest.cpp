/*
 * Checks that the update-policy delegate turns XML into a KZUpdateXMLModel. The parse helper runs
 * whole documents through a mac::XMLParser. forceFlagFrom calls the delegate's callbacks directly,
 * so one element's text can arrive in chosen pieces. One table pins down how the force flag is
 * read from text; the other covers document rules: the later element wins, elements are found at
 * any depth, names are compared exactly, and a failed parse gives no model.
 */
#include "KZKit/KZUpdateXMLParserDelegate.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kz;

namespace {

// Returns whatever update() holds after parsing; the cut-off, non-XML and empty cases expect
// nullopt even when some fields were read before the error.
std::optional<KZUpdateXMLModel> parse(const std::string& document) {
    auto delegate = KZUpdateXMLParserDelegate::make();
    auto parser = mac::XMLParser::make(mac::Data(document.begin(), document.end()));
    parser->setDelegate(delegate);
    parser->parse();
    return delegate->update();
}

// The flag an element's text gives when the parser hands it over in these pieces.
std::optional<bool> forceFlagFrom(const std::vector<std::string>& pieces) {
    auto delegate = KZUpdateXMLParserDelegate::make();
    // The parser is never run; it only fills the parser argument that each callback takes.
    auto parser = mac::XMLParser::make({});
    // Opens a Policy parent before the flag element and closes them in reverse, the same nesting a
    // real document gives.
    delegate->parserDidStartElement(*parser, "Policy", std::nullopt, std::nullopt, {});
    delegate->parserDidStartElement(*parser, "ForceUpdateToTheLatest", std::nullopt, std::nullopt, {});
    for (const auto& piece : pieces) delegate->parserFoundCharacters(*parser, piece);
    delegate->parserDidEndElement(*parser, "ForceUpdateToTheLatest", std::nullopt, std::nullopt);
    delegate->parserDidEndElement(*parser, "Policy", std::nullopt, std::nullopt);
    // update() is dereferenced unchecked, so a model must exist once Policy ends, even with no
    // text; the empty-pieces case expects only the flag to be nullopt.
    return delegate->update()->ForceUpdateToTheLatest;
}

}  // namespace

TEST(KZUpdateXMLParserDelegate, TheForceFlagFromItsText) {
    struct Case {
        std::vector<std::string> pieces;
        std::optional<bool> flag;
    };
    // The joined, trimmed text gives false only when it is exactly "false" or an integer equal to
    // zero, with or without a sign; anything else is true, including "FALSE", "1.0" and a text
    // that trims to nothing. {"0","0"} joins to "00", which is zero, so false; {"1","0"} joins to
    // "10", so true.
    const std::vector<Case> cases = {
        {{"true"}, true},
        {{"false"}, false},
        {{"1"}, true},
        {{"+1"}, true},
        {{"-7"}, true},
        {{"0"}, false},
        {{"-0"}, false},
        {{"+0"}, false},
        {{"yes"}, true},
        {{"TRUE"}, true},
        {{"FALSE"}, true},
        {{"+"}, true},
        {{"1.0"}, true},
        {{"99999999999999999999"}, true},  // beyond 64 bits: just text
        {{"   "}, true},                   // only blanks: an empty text
        {{}, std::nullopt},                // no text at all leaves the flag as it was
        // Blanks around the word and pieces of one text are put together before the rule applies.
        {{" false"}, false},
        {{"false "}, false},
        {{"\n    false\n  "}, false},
        {{"fa", "lse"}, false},
        {{"\n  ", "false", "\n"}, false},
        {{"0", "0"}, false},
        {{"1", "0"}, true},
    };
    for (const auto& c : cases) {
        std::string trace;
        // Brackets each piece so a failing case shows where the text was split, for example
        // [fa][lse].
        for (const auto& piece : c.pieces) trace += "[" + piece + "]";
        SCOPED_TRACE(trace);
        EXPECT_EQ(forceFlagFrom(c.pieces), c.flag);
    }
}

TEST(KZUpdateXMLParserDelegate, ReadsThePolicyDocument) {
    struct Case {
        const char* name;
        std::string document;
        std::optional<KZUpdateXMLModel> model;
    };
    // Character references split each text into several pieces, which must be joined and then
    // trimmed to give these values.
    KZUpdateXMLModel full;
    full.Name = "Zorvo & Co";
    full.BundleId = "cn.mirelon.ZorvoTool";
    full.MiniVersion = "2.1.0";
    full.ExpiredOSVersion = "26.0";
    full.ExpiredDate = "2027-01-31";
    full.ForceUpdateToTheLatest = false;
    KZUpdateXMLModel later;
    later.MiniVersion = "3.0";
    KZUpdateXMLModel nested;
    nested.MiniVersion = "2.0";
    KZUpdateXMLModel beforeChild;
    // Text after the <b/> child is dropped, so only "1." is kept.
    beforeChild.MiniVersion = "1.";
    // A blank-only text sets the field to an empty string, while an element with no text at all
    // leaves the field absent.
    KZUpdateXMLModel blank;
    blank.BundleId = "";
    const std::vector<Case> cases = {
        {"pretty-printed, padded and split around references",
         "<?xml version=\"1.0\"?>\n<Policy>\n  <Name>\n    Zorvo &amp; Co\n  </Name>\n  <BundleId> cn.mirelon.ZorvoTool </BundleId>\n"
         "  <MiniVersion>2.&#49;.0</MiniVersion>\n  <ExpiredOSVersion>\t26.0\t</ExpiredOSVersion>\n"
         "  <ExpiredDate>\n    2027-01-31\n  </ExpiredDate>\n  <ForceUpdateToTheLatest>\n    f&#97;lse\n  </ForceUpdateToTheLatest>\n</Policy>\n",
         full},
        {"the later of two elements wins", "<p><MiniVersion>2.0</MiniVersion><MiniVersion>3.0</MiniVersion></p>", later},
        {"at any depth, under any parent", "<a x=\"1\"><b><c><MiniVersion>2.0</MiniVersion></c></b></a>", nested},
        {"text after a child element is not the element's", "<p><MiniVersion>1.<b/>2</MiniVersion></p>", beforeChild},
        {"names are compared exactly", "<p><miniversion>1</miniversion><x:MiniVersion xmlns:x=\"u\">1</x:MiniVersion></p>", KZUpdateXMLModel{}},
        {"an empty element leaves its field absent", "<p><MiniVersion/><ForceUpdateToTheLatest></ForceUpdateToTheLatest></p>", KZUpdateXMLModel{}},
        {"only blanks make an empty text", "<p><BundleId>\n   \n</BundleId></p>", blank},
        {"none of the six elements", "<plist><dict><key>BundleId</key></dict></plist>", KZUpdateXMLModel{}},
        {"cut off after fields were read", "<p><BundleId>cn.mirelon.ZorvoTool</BundleId><MiniVersion>2.0", std::nullopt},
        {"not XML", "{\"BundleId\": 1}", std::nullopt},
        {"empty", "", std::nullopt},
    };
    // The whole optional model is compared, so a field that is set when it should be absent also
    // fails the case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.document), c.model);
    }
}
