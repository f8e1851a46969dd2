// The order in which file browsers list names: the current locale's collation with numbers
// compared by value and case ignored ("f2" before "f10", "b" with "B").
#pragma once

#include <unicode/uversion.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

namespace platform::text {

class LocalizedStandardOrder {
public:
    LocalizedStandardOrder();
    ~LocalizedStandardOrder();
    LocalizedStandardOrder(const LocalizedStandardOrder&) = delete;
    LocalizedStandardOrder& operator=(const LocalizedStandardOrder&) = delete;

    // Negative, 0 or positive.
    int compare(std::string_view a, std::string_view b) const;
    // Sorted in place (stable, so equal names keep their order).
    void sort(std::vector<std::string>& texts) const;

private:
    std::unique_ptr<icu::Collator> collator_;
};

}  // namespace platform::text
