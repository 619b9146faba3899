// The one way the game says "no" to something from outside it: a file, a record in it, a device,
// a request. A refusal names its problem in one line, fit for the player's ears or the log.
//
// A reader that meets a bad value deep inside throws the Refusal, and the one boundary that asked
// for the read catches it. A call that has nothing to throw through gives it back instead, with
// its value when it was not refused: OrRefusal<T>.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace brannock {

class Refusal : public std::runtime_error {
 public:
  // What kind of "no" it is, for the few callers that act on the kind; most only pass the reason on.
  enum class Kind {
    Refused,     // got at and read, but what it says is not allowed
    Unreadable,  // could not be got at: missing, not a regular file, a link where links are refused, too large
    Damaged,     // got at, but not what such a file is: not JSON, cut short, a number no double holds
    TooDeep,     // JSON nested past its limit
  };

  explicit Refusal(const std::string& reason, Kind kind = Kind::Refused) : std::runtime_error(reason), kind_(kind) {}

  std::string reason() const { return what(); }
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// A value, or the refusal that stopped it. Tested like a pointer: true when the value is there.
template <class T = void>
class [[nodiscard]] OrRefusal {
 public:
  OrRefusal(T value) : value_(std::move(value)) {}
  OrRefusal(Refusal refusal) : refusal_(std::move(refusal)) {}

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

  // Only when refused.
  const Refusal& refusal() const { return *refusal_; }
  std::string reason() const { return refusal_->reason(); }

 private:
  std::optional<T> value_;
  std::optional<Refusal> refusal_;
};

// Done, or the refusal that stopped it.
template <>
class [[nodiscard]] OrRefusal<void> {
 public:
  OrRefusal() = default;
  OrRefusal(Refusal refusal) : refusal_(std::move(refusal)) {}

  explicit operator bool() const { return !refusal_; }

  // Only when refused.
  const Refusal& refusal() const { return *refusal_; }
  std::string reason() const { return refusal_->reason(); }

 private:
  std::optional<Refusal> refusal_;
};

}  // namespace brannock
