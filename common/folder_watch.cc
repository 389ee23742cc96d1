#include "common/folder_watch.h"

#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace files {

namespace {

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// What happens to a file that may change what it holds or whether it is
// there: written and closed, renamed in or out, made or removed, its times
// touched or its mode changed. A write still going on counts at its close.
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                 IN_DELETE | IN_ATTRIB;

using Clock = FolderWatch::Clock;

int MillisecondsUntil(Clock::time_point when) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
  // Rounded up, so that a wait does not end a moment before its time.
  return int(std::max<int64_t>(left.count() + 1, 0));
}

}  // namespace

StopSignals::StopSignals() {
  const sigset_t set = StopSet();
  if (pthread_sigmask(SIG_BLOCK, &set, &old_) != 0) throw WatchError("cannot block signals");
  fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd_ < 0) {
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    throw WatchError(std::string("cannot read signals: ") + std::strerror(error));
  }
}

StopSignals::~StopSignals() {
  while (Take() != 0) {
  }
  close(fd_);
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

int StopSignals::Take() {
  signalfd_siginfo info;
  ssize_t n;
  do {
    n = read(fd_, &info, sizeof info);
  } while (n < 0 && errno == EINTR);
  return n == ssize_t(sizeof info) ? int(info.ssi_signo) : 0;
}

FolderWatch::FolderWatch(StopSignals* stop, std::chrono::milliseconds quiet,
                         std::chrono::milliseconds longest)
    : stop_(stop), quiet_(quiet), longest_(longest) {
  fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd_ < 0)
    throw WatchError(std::string("cannot watch folders: ") + std::strerror(errno));
}

FolderWatch::~FolderWatch() { close(fd_); }

void FolderWatch::SetFiles(const std::vector<std::string>& names) {
  // Events already queued for files set before are read under that set,
  // and kept for the next Wait.
  if (!pending_) changed_.clear();
  if (ReadEvents() && !pending_) pending_ = Clock::now();
  files_.clear();
  names_.clear();
  unwatched_.clear();
  for (const std::string& name : names) {
    if (std::find(names_.begin(), names_.end(), name) != names_.end()) continue;
    const std::filesystem::path path(name);
    const std::string base = path.filename().string();
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // One folder reached by two names gets the same watch.
    const int wd = base.empty() || base == "." || base == ".."
                       ? -1
                       : inotify_add_watch(fd_, folder.c_str(), kFileEvents | IN_ONLYDIR);
    if (wd < 0) {
      unwatched_.push_back(name);
      continue;
    }
    names_.push_back(name);
    files_[{wd, base}].push_back(name);
  }
}

void FolderWatch::Note(const std::string& name) {
  if (std::find(changed_.begin(), changed_.end(), name) == changed_.end())
    changed_.push_back(name);
}

bool FolderWatch::ReadEvents() {
  alignas(inotify_event) char buffer[16384];
  bool counts = false;
  for (;;) {
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += ssize_t(sizeof event + event.len);
      if (event.mask & IN_Q_OVERFLOW) {
        for (const std::string& file : names_) Note(file);
        counts = !names_.empty() || counts;
        continue;
      }
      if (event.len == 0) continue;  // the folder itself
      const auto file = files_.find({event.wd, std::string(name)});
      if (file == files_.end()) continue;
      for (const std::string& each : file->second) Note(each);
      counts = true;
    }
  }
  return counts;
}

FolderWatch::Wake FolderWatch::Wait(std::optional<std::chrono::milliseconds> timeout) {
  const std::optional<Clock::time_point> end =
      timeout ? std::optional(Clock::now() + *timeout) : std::nullopt;
  // The burst's first event (perhaps one read by SetFiles) and its latest.
  std::optional<Clock::time_point> first = pending_;
  Clock::time_point last = pending_.value_or(Clock::time_point{});
  if (!pending_) changed_.clear();
  pending_.reset();
  for (;;) {
    if (ReadEvents()) {
      if (!first) first = Clock::now();
      last = Clock::now();
    }
    int wait = -1;
    if (first) {
      const Clock::time_point due = std::min(last + quiet_, *first + longest_);
      if (Clock::now() >= due) return Wake::Changed;
      wait = MillisecondsUntil(due);
    } else if (end) {
      if (Clock::now() >= *end) return Wake::TimedOut;
      wait = MillisecondsUntil(*end);
    }
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_ ? stop_->fd() : -1, POLLIN, 0}};
    const int ready = poll(fds, 2, wait);
    if (ready < 0 && errno != EINTR) throw WatchError("cannot wait for changes");
    if (ready > 0 && (fds[1].revents & POLLIN) && stop_->Take() != 0) return Wake::Stopped;
  }
}

}  // namespace files
