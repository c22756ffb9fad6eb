// The whole-line and field rules as they are written, read straight off the
// whole file: what the fuzz targets hold the file layer to.
#pragma once

#include <optional>
#include <string>

#include "textio/text.h"
#include "textio/text_files.h"

namespace quibol::fuzz {

inline constexpr char end_of_data = 26;

// A field as the field rule gives it, and whether it ended at the end of
// its line.
struct Field {
  Text text;
  bool at_line_end = true;
};

// Reads lines and fields as the rules say, one after another.
class Rules {
 public:
  explicit Rules(std::string data) : data_(std::move(data)) {}

  bool at_end() const { return at_ >= data_.size() || data_[at_] == end_of_data; }

  // Empty when the read is past the end.
  std::optional<Text> line() {
    if (at_end())
      return std::nullopt;
    Text text;
    while (!at_end()) {
      const char c = data_[at_++];
      if (c == '\r') {
        if (at_ < data_.size() && data_[at_] == '\n')
          ++at_;
        break;
      }
      text += c;
    }
    return text;
  }

  std::optional<Field> field() {
    while (at_ < data_.size() && data_[at_] == ' ')
      ++at_;
    if (at_end())
      return std::nullopt;
    Field field;
    if (data_[at_] == '"') {
      ++at_;
      for (;;) {
        if (at_ >= data_.size())
          return field;
        const char c = data_[at_++];
        if (c == '"')
          break;
        field.text += c;
      }
      while (at_ < data_.size() && (data_[at_] == ' ' || data_[at_] == '\t' || data_[at_] == '\n'))
        ++at_;
      if (at_ < data_.size() && data_[at_] == ',') {
        ++at_;
        field.at_line_end = false;
      } else if (at_ < data_.size() && data_[at_] == '\r') {
        ++at_;
        if (at_ < data_.size() && data_[at_] == '\n')
          ++at_;
      } else if (!at_end()) {
        field.at_line_end = false;
      }
      return field;
    }
    while (!at_end()) {
      const char c = data_[at_++];
      if (c == ',') {
        field.at_line_end = false;
        return field;
      }
      if (c == '\r') {
        if (at_ < data_.size() && data_[at_] == '\n')
          ++at_;
        return field;
      }
      if (c != '\t' && c != '\n')
        field.text += c;
    }
    return field;
  }

 private:
  std::string data_;
  std::size_t at_ = 0;
};

}  // namespace quibol::fuzz
