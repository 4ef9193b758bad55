// The naming rule for enumerators, read without a compiler: every
// enumerator of an enum with a body is written in PascalCase ("Red",
// "SessionRunning", "SlotKQ001_1": letters and digits, an underscore only
// between two digits, at least one lower-case letter).
#pragma once

#include <string>
#include <vector>

namespace qv::layers {

struct EnumeratorName {
    std::string enum_name;  // empty for an unnamed enum
    std::string enumerator;
};

// Every enumerator of the enums defined in `text`, in order.
std::vector<EnumeratorName> enumerators_in(const std::string& text);

bool is_pascal_case(const std::string& name);

}  // namespace qv::layers
