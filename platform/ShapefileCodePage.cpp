#include "platform/ShapefileCodePage.h"

#include <cpl_conv.h>

namespace ShapefileCodePage {

namespace {
const char* const Setting = "SHAPE_ENCODING";
}

Scope::Scope(const char* encoding)
{
    // Only this thread's value is read back: the process-wide one belongs to the map library.
    const char* before = CPLGetThreadLocalConfigOption(Setting, nullptr);
    hadPrevious_ = before != nullptr;
    if (before) previous_ = before;
    CPLSetThreadLocalConfigOption(Setting, encoding);
}

Scope::~Scope() { CPLSetThreadLocalConfigOption(Setting, hadPrevious_ ? previous_.constData() : nullptr); }

} // namespace ShapefileCodePage
