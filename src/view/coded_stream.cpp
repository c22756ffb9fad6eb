#include "view/coded_stream.h"

namespace quibol {

void CodedStream::show(const Text& text) {
  bring_attribute_up_to_date();
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size() && !glyphs_[static_cast<unsigned char>(text[end])].starts_code)
      ++end;
    put_glyphs(out_, glyphs_, std::string_view(text).substr(at, end - at));
    if (end == text.size())
      break;
    put_glyphs(out_, glyphs_, std::string_view(text).substr(end, 1));
    // The attribute again, which changes nothing on the screen, parts this
    // byte from the text that follows it.
    written_ = -1;
    bring_attribute_up_to_date();
    at = end + 1;
  }
}

void CodedStream::clear() {
  bring_attribute_up_to_date();
  out_.put(codes_.clear);
}

void CodedStream::finish() {
  out_.put(codes_.end);
  write_after_end();
  out_.finish();
}

void CodedStream::bring_attribute_up_to_date() {
  if (written_ == attribute_)
    return;
  write_attribute(attribute_);
  written_ = attribute_;
}

}  // namespace quibol
