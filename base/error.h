#pragma once

#include "base/messages.h"

#include <stdexcept>
#include <string>

namespace kelvara {

// An error that carries the exact message the user will read. Handlers throw it; one place per
// event turns it into the application's error report.
class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The error report's text: the message, with "." appended only when its last character's code is
// higher than that of "." (so "done!" and "5." stay as they are, "failed" gains a full stop).
std::string errorReportText(const std::string &message);

} // namespace kelvara
