#pragma once
// What the library says when it refuses a value handed to it.
#include <functional>
#include <stdexcept>
#include <string>

namespace testing_support {

// The message of the std::invalid_argument the call throws, or "" when it throws none.
inline std::string refusal(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}

}  // namespace testing_support
