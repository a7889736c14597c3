// The short name that goes with a long name, made as Windows makes it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fat/short_name.h"

namespace velm::fat {

// For a valid name (see check_name): the basis of the name, upper-cased,
// spaces and leading dots dropped, every character a short name cannot hold
// as '_', base and extension cut to 8 and 3. A valid 8.3 name keeps its
// basis as it is; any other takes the first of BASE~1 ... BASE~999999 (the
// base shortened to make room) for which taken(text) is false. Nothing when
// every one is taken.
std::optional<ShortName> short_alias(std::string_view name,
                                     const std::function<bool(const std::string&)>& taken);

}  // namespace velm::fat
