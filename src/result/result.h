// The one result convention of velm: an operation that can fail returns a
// value or the errno value of its failure.
#pragma once

#include <cassert>
#include <utility>
#include <variant>

namespace velm {

// The errno value of a failed operation (never 0).
struct Failure {
  int code = 0;
};

constexpr Failure fail(int code) { return Failure{code}; }

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, failure.code) {
    assert(failure.code != 0);
  }

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // 0 when the operation succeeded.
  int error() const { return ok() ? 0 : std::get<1>(state_); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

 private:
  std::variant<T, int> state_;
};

// Success or the errno value of a failure, for operations without a value.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : error_(failure.code) { assert(failure.code != 0); }

  bool ok() const { return error_ == 0; }
  explicit operator bool() const { return ok(); }
  int error() const { return error_; }

 private:
  int error_ = 0;
};

using Status = Result<void>;

// Success for a Status, or the failure of a result that holds none.
inline Status status_of(int error) { return error == 0 ? Status() : Status(fail(error)); }

}  // namespace velm
