// The look-up of a command by name, as the statement parser does it.
#pragma once

#include <string_view>

namespace plmc {

// The row of `sysfunctable` whose name is `name` without regard to ASCII
// case, or -1. No name has a leading "@": the parser takes it off first.
int FindCommand(std::string_view name);

}  // namespace plmc
