#pragma once
// Sole owner of an OS handle: move-only, closed exactly once by whoever
// holds it last, on every way out of a scope (a throw included), so that no
// handle outlives a failed step. `Traits` says what the handle is:
//   using Value = ...;            the raw handle type
//   static Value Invalid();       the value that owns nothing
//   static bool Valid(Value);     whether there is something to close
//   static bool Close(Value);     false on failure, the code left where the
//                                 system leaves it (errno, GetLastError)
#include <utility>

namespace unzip {

template <typename Traits>
class UniqueResource {
 public:
  using Value = typename Traits::Value;

  UniqueResource() noexcept = default;
  explicit UniqueResource(Value value) noexcept : value_(value) {}
  UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  ~UniqueResource() { reset(); }

  bool valid() const noexcept { return Traits::Valid(value_); }
  Value get() const noexcept { return value_; }

  // Hands the handle over; this owner then closes nothing.
  [[nodiscard]] Value release() noexcept { return std::exchange(value_, Traits::Invalid()); }

  // Owns `value` instead, closing the old handle; a failure to close is
  // dropped, as nothing written depends on it where this is used.
  void reset(Value value = Traits::Invalid()) noexcept {
    Value old = std::exchange(value_, value);
    if (Traits::Valid(old)) Traits::Close(old);
  }

  // Closes now and says whether the system agreed: for a written file a
  // failed close may be the first report of data lost. Owns nothing after,
  // whatever the outcome, since a second close could hit a reused handle.
  [[nodiscard]] bool Close() noexcept {
    Value old = release();
    return !Traits::Valid(old) || Traits::Close(old);
  }

 private:
  Value value_ = Traits::Invalid();
};

}  // namespace unzip
