#include "bmptools/testing/bmp_builder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace bmptools::testing {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> BuildBmp(const BmpSpec& spec) {
  std::uint32_t infosize = std::max<std::uint32_t>(spec.infosize, 40);
  std::uint32_t offbits = spec.offbits.value_or(
      static_cast<std::uint32_t>(14 + infosize + spec.beforepalette.size() +
                                 4 * spec.palette.size()));
  std::vector<std::uint8_t> b;
  b.insert(b.end(), spec.signature.begin(), spec.signature.end());
  b.resize(2, 0);
  Put32(b, 0);  // bfSize, patched below
  Put32(b, 0);  // reserved
  Put32(b, offbits);
  Put32(b, spec.infosize);
  Put32(b, static_cast<std::uint32_t>(spec.width));
  Put32(b, static_cast<std::uint32_t>(spec.height));
  Put16(b, 1);
  Put16(b, spec.bits);
  Put32(b, spec.compression);
  Put32(b, spec.sizeimage);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, spec.clrused);
  Put32(b, 0);
  b.resize(14 + infosize, 0);
  b.insert(b.end(), spec.beforepalette.begin(), spec.beforepalette.end());
  for (std::uint32_t c : spec.palette) {
    b.push_back(c & 0xFF);
    b.push_back((c >> 8) & 0xFF);
    b.push_back((c >> 16) & 0xFF);
    b.push_back(0);
  }
  if (!spec.offbits) b.resize(offbits, 0);
  b.insert(b.end(), spec.pixels.begin(), spec.pixels.end());
  std::uint32_t size = static_cast<std::uint32_t>(b.size());
  for (int i = 0; i < 4; ++i) b[2 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  return b;
}

std::vector<std::uint8_t> PackRows(const std::vector<std::vector<std::uint8_t>>& rows,
                                   int bits) {
  std::vector<std::uint8_t> out;
  for (const auto& row : rows) {
    std::size_t stride = (bits * row.size() + 31) / 32 * 4;
    std::vector<std::uint8_t> packed(stride, 0);
    for (std::size_t x = 0; x < row.size(); ++x) {
      std::size_t bit = x * bits;
      packed[bit / 8] |= static_cast<std::uint8_t>(row[x] << (8 - bits - bit % 8));
    }
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

std::vector<std::uint32_t> DistinctPalette(int count) {
  std::vector<std::uint32_t> p;
  for (int i = 0; i < count; ++i) {
    p.push_back(std::uint32_t(i) << 16 | std::uint32_t(255 - i) << 8 | (i * 7) % 256);
  }
  return p;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write fixture " + path);
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool FileExists(const std::string& path) {
  return std::filesystem::exists(path);
}

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "bmptools-test-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempDir::List() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path_)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::string& cwd, const std::string& locale) {
  TempDir capture;
  const std::string outpath = capture / "out";
  const std::string errpath = capture / "err";

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "LC_", 3) != 0 && std::strncmp(*e, "LANG", 4) != 0) {
      env.emplace_back(*e);
    }
  }
  env.push_back("LC_ALL=" + locale);
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argstore{program};
  argstore.insert(argstore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argstore) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int out = open(outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(cwd.c_str()) != 0) {
      _exit(127);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  RunResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  auto text = [](const std::string& p) {
    std::vector<std::uint8_t> b = ReadBytes(p);
    return std::string(b.begin(), b.end());
  };
  result.out = text(outpath);
  result.err = text(errpath);
  return result;
}

}  // namespace bmptools::testing
