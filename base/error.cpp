/*
 * Punctuates error messages for display.
 */
#include "base/error.h"

namespace kelvara {

std::string errorReportText(const std::string &message)
{
    // The unsigned comparison ranks bytes above 0x7F higher than ".".
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + '.';
    return message;
}

} // namespace kelvara
