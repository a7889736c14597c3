#include "descriptions/list_scanner.h"

#include "names/byte_order_mark.h"

namespace velm {

namespace {

constexpr char end_of_file = '\x1a';
constexpr char quote = '"';

// The white space that begins a line and ends an unquoted name (a line feed
// and a carriage return never get this far).
bool is_list_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

}  // namespace

ListScanner::ListScanner(std::size_t longest_wanted, Wanted wanted, Keep keep)
    : longest_wanted_(longest_wanted), wanted_(std::move(wanted)), keep_(std::move(keep)) {}

bool ListScanner::feed(std::string_view bytes) {
  if (ended_) {
    return false;
  }
  for (const char c : bytes) {
    if (mark_unsettled_) {
      // A byte-order mark at the start of the list is no part of the first name.
      if (c == utf8_byte_order_mark[mark_bytes_]) {
        mark_unsettled_ = ++mark_bytes_ < utf8_byte_order_mark.size();
        continue;
      }
      settle_mark();
    }
    if (c == end_of_file) {
      finish();
      ended_ = true;
      return false;
    }
    if (c == '\r') {
      continue;
    }
    if (c == '\n') {
      end_line();
      continue;
    }
    take(c);
  }
  return true;
}

void ListScanner::finish() {
  if (mark_unsettled_) {
    settle_mark();
  }
  if (!ended_) {
    end_line();
  }
}

void ListScanner::settle_mark() {
  mark_unsettled_ = false;
  // What began like a mark but was none is the text's own (none of it a line end).
  for (std::size_t i = 0; i < mark_bytes_; ++i) {
    take(utf8_byte_order_mark[i]);
  }
}

void ListScanner::take(char c) {
  switch (state_) {
    case State::leading:
      if (c == '\0') {
        state_ = State::skip;
      } else if (!is_list_space(c)) {
        line_ = c;
        state_ = State::name;
      }
      return;
    case State::name: {
      const bool quoted = line_.front() == quote;
      if (c == '\0' || (quoted ? c == quote : is_list_space(c))) {
        if (quoted && c != quote) {
          state_ = State::skip;  // an unterminated quote names no file
          return;
        }
        decide(quoted ? std::string_view(line_).substr(1) : std::string_view(line_));
        if (state_ == State::keep && c != '\0') {
          // The blank or closing quote joins the entry only now, after decide has seen the name
          // without it.
          line_ += c;
        } else if (state_ == State::keep) {
          keep_line();
          state_ = State::skip;
        }
        return;
      }
      line_ += c;
      // Longer than any name the run wants: no entry of ours.
      if (line_.size() > longest_wanted_ + 1) {
        // The one character allowed beyond longest_wanted_ is an opening quote: with a longest
        // name of 5, "a.txt and its quote make 6 and still pass. It also bounds what a skipped
        // line can store.
        state_ = State::skip;
      }
      return;
    }
    case State::keep:
      if (c == '\0') {
        keep_line();
        state_ = State::skip;
      } else {
        line_ += c;
      }
      return;
    case State::skip:
      return;
  }
}

void ListScanner::end_line() {
  // An unquoted name may run up to the line end and is decided only here; a quote still open
  // leaves the line unkept.
  if (state_ == State::name && line_.front() != quote) {
    decide(line_);
  }
  if (state_ == State::keep) {
    keep_line();
  }
  state_ = State::leading;
  line_.clear();
  name_.clear();
}

void ListScanner::decide(std::string_view name) {
  name_ = std::string(name);
  state_ = !name_.empty() && wanted_(name_) ? State::keep : State::skip;
}

void ListScanner::keep_line() {
  keep_(std::move(name_), std::move(line_));
  // A moved-from string has unspecified contents, so both are set to empty again.
  name_ = std::string();
  line_ = std::string();
}

}  // namespace velm
