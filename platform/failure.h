#pragma once
// A failure that is passed on to the caller, carrying a number, the name of
// the procedure that raised or passed it, and a description. It never
// crosses a callback or a library boundary: those absorb what they catch.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace nimbal {

class Failure : public std::runtime_error {
 public:
  Failure(int32_t number, std::string source, const std::string& description)
      : std::runtime_error(description), number_(number), source_(std::move(source)) {}

  int32_t Number() const noexcept { return number_; }
  const std::string& Source() const noexcept { return source_; }
  std::string Description() const { return what(); }

  // The same failure, passed on with a new source.
  Failure PassedOnFrom(std::string source) const {
    return Failure(number_, std::move(source), what());
  }

 private:
  int32_t number_;
  std::string source_;
};

// Failure numbers the installer raises itself.
inline constexpr int32_t kOverflowFailure = 6;
inline constexpr int32_t kFileNotFoundFailure = 53;
inline constexpr int32_t kLibraryNotFoundFailure = 48;
inline constexpr int32_t kEntryNotFoundFailure = 453;
inline constexpr int32_t kPlatformFailure = 5;
inline constexpr int32_t kOutOfMemoryFailure = 7;
inline constexpr int32_t kBadFileNameFailure = 52;

}  // namespace nimbal
