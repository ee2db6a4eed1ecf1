// Starts the program in a session of its own with no input, so that it
// outlives the installer and never reads the installer's terminal. Not
// waited for: it is adopted by the system when the installer ends.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/ansi_text.h"
#include "platform/failure.h"
#include "platform/process_start.h"

extern char** environ;

namespace platform {
namespace {

class SpawnSettings {
 public:
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID);
  }
  ~SpawnSettings() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  const posix_spawn_file_actions_t* Actions() const { return &actions_; }
  const posix_spawnattr_t* Attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

void StartMaximized(const std::wstring& path) {
  std::string file = ToLibraryText(path);
  char* arguments[] = {file.data(), nullptr};
  SpawnSettings settings;
  pid_t child = 0;
  const int error = posix_spawn(&child, file.c_str(), settings.Actions(), settings.Attributes(),
                                arguments, environ);
  if (error == 0) return;
  throw nimbal::Failure(error == ENOENT ? nimbal::kFileNotFoundFailure : nimbal::kPlatformFailure,
                        "StartMaximized", file + ": " + std::strerror(error));
}

}  // namespace platform
