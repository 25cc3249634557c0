#include "Foundation/NSError.h"

namespace mac {

MAC_OBJECT_IMPL(NSError, NSObject)

std::string NSError::localizedDescription() const {
    if (userInfo_)
        if (auto text = (*userInfo_)[NSLocalizedDescriptionKey].string()) return *text;
    return "The operation couldn\u2019t be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

std::string NSError::description() const {
    return "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" + localizedDescription() + "\"";
}

}  // namespace mac
