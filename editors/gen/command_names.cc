/*
 * Lists the name of every row of the system function table, in table order.
 */
#include "editors/gen/editor_files.h"
#include "plmc/commands/comp_sf.h"

namespace editors {

std::vector<std::string_view> CommandNames() {
  std::vector<std::string_view> names;
  for (const SystemFunctionTable& row : sysfunctable) names.emplace_back(row.name);
  return names;
}

}  // namespace editors
