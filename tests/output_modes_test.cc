// Every file a program of the tool chain writes gets the usual mode of a
// new file, 0666 less the umask: the PLM file of plmc, the frames, contact
// sheet, GIF, video and WAV file of plmview, the script of plmlyrics, the
// BMP of idxroll and the PNGs of bmp2png and gif2png. Each program runs as a child, which inherits the umask set
// here.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmptools/testing/bmp_builder.h"
#include "synth/testing/tiny_soundfont.h"
#include "tests/cli_harness.h"
#include "tests/smf_builder.h"

namespace plmtest {
namespace {

// Sets the umask for its lifetime.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

struct Step {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> outputs;  // the files it writes
};

mode_t ModeOf(const std::filesystem::path& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Each program in turn, the later ones reading what the earlier wrote.
const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = {
      {PLMC_PATH, {"show"}, {"show.plm"}},
      {PLMVIEW_PATH, {"show.plm", "--at", "0", "-o", "f-", "--gif", "show.gif"},
       {"f-000000.png", "show.gif"}},
      {PLMVIEW_PATH, {"show.plm", "--sheet", "sheet.png"}, {"sheet.png"}},
      {PLMVIEW_PATH,
       {"show.plm", "--midi", "song.mid", "--wav", "song.wav", "--soundfont", "tiny.sf2"},
       {"song.wav"}},
      {PLMVIEW_PATH, {"show.plm", "--video", "show.mkv"}, {"show.mkv"}},
      {PLMLYRICS_PATH, {"song.mid", "--kar", "-o", "lyrics.epl"}, {"lyrics.epl"}},
      {IDXROLL_PATH, {"pic.bmp", "16", "rolled.bmp"}, {"rolled.bmp"}},
      {BMP2PNG_PATH, {"rolled.bmp"}, {"rolled.png"}},
      {GIF2PNG_PATH, {"show.gif"}, {"show.png"}},
  };
  return steps;
}

TEST(OutputModesTest, EveryOutputHasTheModeTheUmaskLeaves) {
  struct Case {
    mode_t umask;
    mode_t mode;
  };
  for (const Case c : {Case{022, 0644}, Case{002, 0664}, Case{077, 0600}}) {
    TempDir dir;
    dir.Write("show.epl", "PelmorWRD(2);\n");
    bmptools::testing::WriteBytes((dir / "pic.bmp").string(),
                                  bmptools::testing::BuildBmp(bmptools::testing::Sixteen()));
    const auto write = [&dir](const std::string& name, const std::vector<uint8_t>& bytes) {
      dir.Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    };
    plm::smfbuild::Track track;
    track.Text(0, 0x05, "la").Note(0, 0, 60, 100, 480).EndOfTrack(0);
    write("song.mid", plm::smfbuild::SmfFile(0, 480).Add(track).Build());
    write("tiny.sf2", plm::synth::testing::TinySoundfont::Build());
    const Umask mask(c.umask);
    for (const Step& step : Steps()) {
      const RunResult r = RunProgram(step.program, step.args, dir.path());
      ASSERT_EQ(r.status, 0) << step.program << "\n" << r.out << r.err;
      for (const std::string& output : step.outputs) {
        ASSERT_TRUE(dir.Exists(output)) << output;
        EXPECT_EQ(ModeOf(dir / output), c.mode)
            << output << " under umask 0" << std::oct << c.umask;
      }
    }
  }
}

}  // namespace
}  // namespace plmtest
