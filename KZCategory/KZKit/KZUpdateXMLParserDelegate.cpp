#include "KZKit/KZUpdateXMLParserDelegate.h"

#include <charconv>

#include "Foundation/NSCharacterSet.h"

namespace kz {

MAC_OBJECT_IMPL(KZUpdateXMLParserDelegate, mac::NSObject)

void KZUpdateXMLParserDelegate::setCurrentElement(std::optional<std::string> element) {
    currentElement_ = std::move(element);
    gathered_.clear();
    gotText_ = false;
}

void KZUpdateXMLParserDelegate::parserDidStartElement(mac::XMLParser&, const std::string& elementName, const std::optional<std::string>&,
                                                      const std::optional<std::string>&, const std::map<std::string, std::string>&) {
    storeGatheredText();
    setCurrentElement(elementName);
}

void KZUpdateXMLParserDelegate::parserFoundCharacters(mac::XMLParser&, const std::string& string) {
    if (!currentElement_ || !update_) return;
    gathered_ += string;
    gotText_ = true;
}

void KZUpdateXMLParserDelegate::parserDidEndElement(mac::XMLParser&, const std::string&, const std::optional<std::string>&,
                                                    const std::optional<std::string>&) {
    storeGatheredText();
    setCurrentElement(std::nullopt);
}

void KZUpdateXMLParserDelegate::parserDidEndDocument(mac::XMLParser&) {}

void KZUpdateXMLParserDelegate::parserParseErrorOccurred(mac::XMLParser&, const std::shared_ptr<mac::NSError>&) {
    update_.reset();
    setCurrentElement(std::nullopt);
}

bool KZUpdateXMLParserDelegate::forceFlag(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return true;
    // A sign and digits: the number decides, when it fits in 64 bits; a larger one counts as any text.
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    std::int64_t number = 0;
    auto [stop, failure] = std::from_chars(begin, end, number);
    if (failure != std::errc() || stop != end) return true;
    return number != 0;
}

void KZUpdateXMLParserDelegate::storeGatheredText() {
    if (!currentElement_ || !update_ || !gotText_) return;
    std::string text = mac::NSCharacterSet::whitespaceAndNewlineCharacterSet().trimming(gathered_);
    KZUpdateXMLModel& model = *update_;
    const std::string& element = *currentElement_;
    if (element == "Name") model.Name = text;
    else if (element == "BundleId") model.BundleId = text;
    else if (element == "MiniVersion") model.MiniVersion = text;
    else if (element == "ExpiredDate") model.ExpiredDate = text;
    else if (element == "ExpiredOSVersion") model.ExpiredOSVersion = text;
    else if (element == "ForceUpdateToTheLatest") model.ForceUpdateToTheLatest = forceFlag(text);
}

}  // namespace kz
