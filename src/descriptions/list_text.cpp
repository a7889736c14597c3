#include "descriptions/list_text.h"

#include "descriptions/list_file.h"
#include "descriptions/list_line.h"

namespace velm {

namespace {

constexpr char end_of_file = '\x1a';

}  // namespace

ListText::ListText(std::string text, ListKeyOf key_of)
    : text_(std::move(text)), key_of_(std::move(key_of)) {
  index();
}

void ListText::index() {
  lines_.clear();
  added_.clear();
  const std::size_t end = text_.find(end_of_file);
  ended_ = end != std::string::npos;
  counted_ = ended_ ? end : text_.size();
  index_from(0);
}

void ListText::index_from(std::size_t begin) {
  const std::string_view text = std::string_view(text_).substr(0, counted_);
  while (begin < text.size()) {
    const std::size_t line_feed = text.find('\n', begin);
    const std::size_t next = line_feed == std::string_view::npos ? text.size() : line_feed + 1;
    std::size_t end = line_feed == std::string_view::npos ? text.size() : line_feed;
    while (end > begin && text[end - 1] == '\r') {
      --end;  // the carriage returns of its line end
    }
    if (const std::optional<std::string> name = line_name(text.substr(begin, end - begin))) {
      std::string key = key_of_(*name);
      if (lines_.emplace(key, Line{begin, end}).second) {
        added_.push_back(std::move(key));
      }
    }
    begin = next;
  }
}

ListText::Change ListText::change_for(std::string_view entry) const {
  if (const std::optional<std::string> name = line_name(entry)) {
    if (const auto line = lines_.find(key_of_(*name)); line != lines_.end()) {
      std::string replaced;
      replaced.reserve(text_.size() - (line->second.end - line->second.begin) + entry.size());
      replaced.append(text_, 0, line->second.begin)
          .append(entry)
          .append(text_, line->second.end, std::string::npos);
      return {.replaces = true, .bytes = std::move(replaced)};
    }
  }
  const std::string list_end = text_.empty() ? std::string() : std::string(1, text_.back());
  return {.replaces = false, .bytes = description_line(entry, list_end)};
}

std::optional<std::string_view> ListText::line_of(std::string_view name) const {
  const auto line = lines_.find(key_of_(name));
  if (line == lines_.end()) {
    return std::nullopt;
  }
  return std::string_view(text_).substr(line->second.begin, line->second.end - line->second.begin);
}

std::optional<ListText::Change> ListText::removal_of(std::string_view name) const {
  const auto line = lines_.find(key_of_(name));
  if (line == lines_.end()) {
    return std::nullopt;
  }
  std::size_t end = line->second.end;
  while (end < counted_ && text_[end] == '\r') {
    ++end;
  }
  if (end < counted_ && text_[end] == '\n') {
    ++end;
  }
  std::string removed = text_.substr(0, line->second.begin);
  removed.append(text_, end, std::string::npos);
  return Change{.replaces = true, .bytes = std::move(removed)};
}

void ListText::apply(const Change& change) {
  if (change.replaces) {
    before_ = std::move(text_);
    text_ = change.bytes;
    index();
    return;
  }
  before_.reset();
  length_before_ = text_.size();
  text_ += change.bytes;
  added_.clear();
  if (!ended_) {
    counted_ = text_.size();
    index_from(length_before_);
  }
}

void ListText::undo() {
  if (before_) {
    text_ = std::move(*before_);
    before_.reset();
    index();
    return;
  }
  for (const std::string& key : added_) {
    lines_.erase(key);
  }
  added_.clear();
  text_.resize(length_before_);
  if (!ended_) {
    counted_ = text_.size();
  }
}

}  // namespace velm
