// The folder watch: which events count, how a burst becomes one change,
// and a stop signal ending a wait.
#include "common/folder_watch.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli_harness.h"

namespace {

using namespace std::chrono_literals;
using files::FolderWatch;
using Wake = FolderWatch::Wake;

void Save(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

class FolderWatchTest : public ::testing::Test {
 protected:
  std::string Name(const std::string& file) const { return (dir / file).string(); }
  plmtest::TempDir dir;
};

// Each way a file comes to change, against a watch of show.epl and
// song.mid in one folder, with other files beside them.
TEST_F(FolderWatchTest, EachWayOfChangingAFileWakesTheWatch) {
  struct Case {
    const char* what;
    std::function<void(const plmtest::TempDir&)> change;
    std::vector<std::string> changed;
  };
  const std::vector<Case> cases = {
      {"written in place", [](auto& d) { Save(d / "show.epl", "x"); }, {"show.epl"}},
      {"saved by renaming a new file over it",
       [](auto& d) {
         Save(d / ".show.epl.swp", "new");
         std::filesystem::rename(d / ".show.epl.swp", d / "show.epl");
       },
       {"show.epl"}},
      {"removed", [](auto& d) { std::filesystem::remove(d / "song.mid"); }, {"song.mid"}},
      {"touched, as touch(1) does",
       [](auto& d) { utimensat(AT_FDCWD, (d / "show.epl").c_str(), nullptr, 0); },
       {"show.epl"}},
      {"both, one after the other",
       [](auto& d) {
         Save(d / "song.mid", "y");
         Save(d / "show.epl", "y");
       },
       {"song.mid", "show.epl"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Save(dir / "show.epl", "old");
    Save(dir / "song.mid", "old");
    FolderWatch watch(nullptr);
    watch.SetFiles({Name("show.epl"), Name("song.mid")});
    c.change(dir);
    ASSERT_EQ(watch.Wait(2s), Wake::Changed);
    std::vector<std::string> expected;
    for (const std::string& f : c.changed) expected.push_back(Name(f));
    EXPECT_EQ(watch.changed(), expected);
  }
}

TEST_F(FolderWatchTest, OtherFilesInTheFolderAndReadsDoNotCount) {
  Save(dir / "show.epl", "old");
  FolderWatch watch(nullptr);
  watch.SetFiles({Name("show.epl")});
  Save(dir / "show.plm", "output");           // what the compiler writes
  Save(dir / "show.epl~", "backup");          // an editor's backup
  std::ifstream(dir / "show.epl").get();      // a reader
  EXPECT_EQ(watch.Wait(200ms), Wake::TimedOut);
  EXPECT_TRUE(watch.changed().empty());
}

// A file named but not there yet counts when it is made; one in a folder
// that does not exist is named as unwatched.
TEST_F(FolderWatchTest, AMissingFileCountsWhenMadeAndAMissingFolderIsSaid) {
  FolderWatch watch(nullptr);
  watch.SetFiles({Name("parts.epl"), Name("gone/parts.epl")});
  EXPECT_EQ(watch.unwatched(), std::vector<std::string>{Name("gone/parts.epl")});
  Save(dir / "parts.epl", "new");
  ASSERT_EQ(watch.Wait(2s), Wake::Changed);
  EXPECT_EQ(watch.changed(), std::vector<std::string>{Name("parts.epl")});
}

// Writes every 20 ms for half a second: the watch reports the first
// change by the longest wait after it began, and the writes left give a
// few more changes (more when a loaded machine holds the writer back past
// the quiet time), never one a write.
TEST_F(FolderWatchTest, ABurstOfWritesIsOneChangeReportedWithinTheLongestWait) {
  Save(dir / "show.epl", "0");
  FolderWatch watch(nullptr, 50ms, 150ms);
  watch.SetFiles({Name("show.epl")});
  std::thread writer([&] {
    for (int i = 0; i < 25; ++i) {
      Save(dir / "show.epl", std::to_string(i));
      std::this_thread::sleep_for(20ms);
    }
  });
  const auto start = FolderWatch::Clock::now();
  ASSERT_EQ(watch.Wait(2s), Wake::Changed);
  const auto first = FolderWatch::Clock::now() - start;
  int changes = 1;
  while (watch.Wait(300ms) == Wake::Changed) ++changes;
  writer.join();
  EXPECT_LT(first, 2s);  // 150 ms plus a loaded scheduler's slack
  EXPECT_GE(changes, 2);
  EXPECT_LE(changes, 12);
}

// A change made between two waits, while the program was at work, is
// kept for the next wait even when the files are set anew meanwhile.
TEST_F(FolderWatchTest, AChangeDuringTheWorkIsKeptAcrossSetFiles) {
  Save(dir / "show.epl", "0");
  FolderWatch watch(nullptr);
  watch.SetFiles({Name("show.epl")});
  Save(dir / "show.epl", "1");  // at work
  watch.SetFiles({Name("show.epl"), Name("parts.epl")});
  ASSERT_EQ(watch.Wait(2s), Wake::Changed);
  EXPECT_EQ(watch.changed(), std::vector<std::string>{Name("show.epl")});
}

TEST_F(FolderWatchTest, AStopSignalEndsTheWaitAndIsNotDeliveredTheDefaultWay) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    files::StopSignals stop;
    FolderWatch watch(&stop);
    watch.SetFiles({Name("show.epl")});
    pthread_kill(pthread_self(), signal);  // pending: blocked in this thread
    const auto start = FolderWatch::Clock::now();
    EXPECT_EQ(watch.Wait(), Wake::Stopped);
    EXPECT_LT(FolderWatch::Clock::now() - start, 1s);
  }
}

}  // namespace
