#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace vqm {

// How a core operation that can fail ends: success, or what went wrong in words the user
// may be shown as they stand, with a code a caller can decide on without parsing the
// words. Every core operation that can fail gives one (alone, or inside a Result), and
// none throws across the library's boundary; each caller shows it its own way (the
// message line, an exit status).

enum class ErrorCode {
    None,
    Unreadable,    // a file or other input could not be read
    Unwritable,    // a file could not be written
    Refused,       // the operation did not start: it cannot be done as asked (no file
                   // name, a NO to replacing a file, a plan that does not fit)
    DeviceFailed,  // the device did not take a write or answer a read
    Interrupted,   // an exception ended the operation part way
};

class [[nodiscard]] Status {
  public:
    Status() = default;

    static Status Failure(ErrorCode code, std::string message, std::size_t writes = 0) {
        Status s;
        s.code_ = code == ErrorCode::None ? ErrorCode::Refused : code;
        s.message_ = std::move(message);
        s.writes_ = writes;
        return s;
    }
    static Status Done(std::size_t writes) {
        Status s;
        s.writes_ = writes;
        return s;
    }

    bool ok() const { return code_ == ErrorCode::None; }
    explicit operator bool() const { return ok(); }
    ErrorCode code() const { return code_; }
    // Empty on success.
    const std::string& message() const { return message_; }
    // Register writes sent before the operation ended, failed or not: a failure after the
    // first write has changed the chip.
    std::size_t writes() const { return writes_; }

  private:
    ErrorCode code_ = ErrorCode::None;
    std::string message_;
    std::size_t writes_ = 0;
};

// A Status with what the operation gives. The value is there whatever the status: an
// operation that stopped part way fills in what it did up to there (what was sent, what
// was compared), so a caller can say how far it got.
template <class T>
class [[nodiscard]] Result {
  public:
    Result() = default;
    Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
    Result(Status status, T value = T()) : status_(std::move(status)), value_(std::move(value)) {}

    bool ok() const { return status_.ok(); }
    explicit operator bool() const { return ok(); }
    const Status& status() const { return status_; }
    ErrorCode code() const { return status_.code(); }
    const std::string& message() const { return status_.message(); }
    std::size_t writes() const { return status_.writes(); }

    const T& value() const& { return value_; }
    T& value() & { return value_; }
    T&& value() && { return std::move(value_); }
    const T* operator->() const { return &value_; }
    T* operator->() { return &value_; }

  private:
    Status status_;
    T value_{};
};

}  // namespace vqm
