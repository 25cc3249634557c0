#include "Foundation/HTTPURLResponse.h"

namespace mac {

MAC_OBJECT_IMPL(HTTPURLResponse, NSObject)

}  // namespace mac
