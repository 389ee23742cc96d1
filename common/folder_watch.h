// Watching the files a program read, so that it can do its work again when
// one of them changes (plmc --watch, plmview --watch).
//
// The folders that hold the files are watched (inotify), not the files
// themselves: an editor that saves by writing a new file and renaming it
// over the old one would end a watch on the old file. An event counts when
// it names one of the files: written and closed, renamed into or out of
// the folder, created or removed, its times or mode changed. A burst of
// events (an editor's save is often several) is one change: it is reported
// once nothing more came for a short quiet time, or a little later at the
// most when events keep coming.
//
// Ctrl-C ends a watch between two pieces of work, never in the middle of
// one: StopSignals blocks SIGINT, SIGTERM and SIGHUP, and the watch reads
// them as a request to stop, so that whatever the work was writing is
// completed or removed (no temporary file is left behind).
#pragma once

#include <signal.h>

#include <chrono>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace files {

// The watch cannot be made (no inotify, too many watches); the message
// says why.
class WatchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// SIGINT, SIGTERM and SIGHUP blocked in the calling thread, and so in the
// threads it starts afterwards, and readable as a request to stop. Make
// it before any other thread starts, so that no thread is left to take the
// signals the default way. The signal mask before is restored when it goes;
// a stop signal not yet read is read and dropped then.
class StopSignals {
 public:
  StopSignals();  // throws WatchError
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // A descriptor that is readable when a stop signal is pending.
  int fd() const { return fd_; }
  // Reads a pending stop signal: its number, or 0 when none is pending.
  int Take();

 private:
  sigset_t old_;
  int fd_ = -1;
};

class FolderWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // A change is reported once no further event came for `quiet`, or
  // `longest` after its first event at the most. `stop` (may be null) ends
  // a wait when a stop signal comes. Throws WatchError.
  explicit FolderWatch(StopSignals* stop,
                       std::chrono::milliseconds quiet = std::chrono::milliseconds(50),
                       std::chrono::milliseconds longest = std::chrono::milliseconds(150));
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // The files whose changes count from now on, in place of those before.
  // Each file's folder is watched; a file that does not exist yet counts
  // when it is made. A file whose folder does not exist (or cannot be
  // read) cannot be watched: it is left out and named by unwatched().
  // Events that came for a file before it was set do not count, except
  // those of a file set already, which are kept for the next Wait.
  void SetFiles(const std::vector<std::string>& names);
  const std::vector<std::string>& unwatched() const { return unwatched_; }

  enum class Wake {
    Changed,   // one of the files changed: changed() names them
    Stopped,   // a stop signal came
    TimedOut,  // `timeout` passed without a change
  };
  // Waits for a change to one of the files, then for the burst it starts
  // to end. Without `timeout` it waits as long as it takes.
  Wake Wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  // The files that changed, as SetFiles named them, in the order of their
  // first event in the last Wait. After an overflow of the event queue
  // every file is named.
  const std::vector<std::string>& changed() const { return changed_; }

 private:
  // Reads the events waiting; true when one of them counts.
  bool ReadEvents();
  void Note(const std::string& name);

  StopSignals* stop_;
  std::chrono::milliseconds quiet_;
  std::chrono::milliseconds longest_;
  int fd_ = -1;
  // The files by the folder watch that sees them and their name in it.
  std::map<std::pair<int, std::string>, std::vector<std::string>> files_;
  std::vector<std::string> names_;
  std::vector<std::string> unwatched_;
  std::vector<std::string> changed_;
  // When SetFiles read an event that counts: the first of a burst that
  // the next Wait goes on with.
  std::optional<Clock::time_point> pending_;
};

}  // namespace files
