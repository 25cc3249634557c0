// The maker's update-policy document, as the update check reads it from the network.
#include <cstdint>
#include <cstdlib>

#include "Foundation/XMLParser.h"
#include "FuzzTarget.h"
#include "KZKit/KZUpdateXMLParserDelegate.h"

ZORVO_FUZZ_TARGET(PolicyXML) {
    auto delegate = kz::KZUpdateXMLParserDelegate::make();
    auto parser = mac::XMLParser::make(mac::Data(data, data + size));
    parser->setDelegate(delegate);
    bool parsed = parser->parse();
    // A document that did not parse leaves no policy behind.
    if (!parsed && delegate->update()) std::abort();
    if (parsed && !delegate->update()) std::abort();
    return 0;
}
