// Fuzz entry point: plmview's playing of a PLM file, every record carried
// out on screens kept small (256 x 256, 4 MiB together) so that each input
// runs quickly; pictures are looked up nowhere, text has no font.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/plmview/playback.h"

namespace {

class Quiet : public plm::view::Log {
 public:
  void Warn(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plm::view::Show show;
  std::string error;
  if (!plm::view::LoadShow(std::vector<std::uint8_t>(data, data + size), true, show, error))
    return 0;
  Quiet log;
  plm::view::Pictures pictures({}, log);
  plm::view::Player player(pictures, nullptr, log, {256, size_t{4} << 20});
  plm::view::Play(show, player, {});
  return 0;
}
