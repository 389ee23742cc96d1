// Fuzz entry point: the language server's standard input, a byte stream of
// framed JSON-RPC messages, read and answered as plmc-lsp does (framing,
// the protocol, the editor's compilation of the documents opened, hover,
// completion, definition). The answers are dropped; the working folder is
// one that does not exist, so that names are looked for nowhere.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "tools/plmc-lsp/framing.h"
#include "tools/plmc-lsp/server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The compiler's own lines ("Read SMF ...") go nowhere.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  plmlsp::Server server("/nonexistent-plmc-lsp-fuzz");
  plmlsp::FrameReader reader;
  reader.Feed(std::string_view(reinterpret_cast<const char*>(data), size));
  while (std::optional<plmlsp::Frame> frame = reader.Next()) {
    if (frame->kind != plmlsp::Frame::Kind::Message) continue;
    server.Handle(frame->content);
    if (server.exited()) break;
  }
  return 0;
}
