// File-name helpers of the compiler: the extension of a name, and the name
// with its extension replaced. Only the last part of a name, after its last
// "/", is searched for the extension, so full stops in folder names (".",
// "..", "work.d") never count. The last full stop of that part starts the
// extension, even a leading one (".profile" has the extension "profile").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plm {

// `fname` with its extension replaced by `ext` (given without the full stop),
// or with "." and `ext` appended when it has none:
// "song" -> "song.epl", "song.txt" -> "song.epl", "../shows/song" ->
// "../shows/song.epl".
std::string AddExt(std::string_view fname, std::string_view ext);

// The extension of `fname` without its full stop, as a view into `fname`
// (valid as long as `fname`'s characters are); an empty view for a name that
// ends in a full stop; nullopt when the last part of the name has no full
// stop.
std::optional<std::string_view> GetExt(std::string_view fname);

}  // namespace plm
