/*
 * Reads a JSON text into a tree of Values by recursive descent, in one pass from the first byte to
 * the last. Each parsing method starts at the shared position and leaves it just behind what it
 * consumed. An error is thrown from wherever it is found and caught in parse(), which turns it
 * into a failure of the running test and a null Value. Lookups on the tree also fail the test
 * rather than throw, so a test can go on after a missing member.
 */
#include "check/json.h"

#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>

namespace quibol::json {

namespace {

class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  // One value and then nothing but blanks: "{} x" fails at the x.
  Value document() {
    Value value = parse_value();
    skip_blanks();
    if (at_ < text_.size())
      fail("bytes after the document");
    return value;
  }

 private:
  // Never returns, which is why callers need no return after it. The position it reports is the
  // byte reached, often one past the culprit.
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error(what + " at byte " + std::to_string(at_));
  }

  void skip_blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
      ++at_;
  }

  // Skips blanks and shows the next byte without consuming it. At the end of the text it fails, so
  // callers may use the result unchecked.
  char peek() {
    skip_blanks();
    if (at_ >= text_.size())
      fail("the document ends early");
    return text_[at_];
  }

  void expect(char c) {
    if (peek() != c)
      fail(std::string("'") + c + "' expected");
    ++at_;
  }

  bool take_word(const char* word) {
    const std::string w(word);
    // compare() stops at the end of the text, so a rest shorter than the word is simply no match.
    // The position moves on a match alone, which lets callers try one word after another.
    if (text_.compare(at_, w.size(), w) != 0)
      return false;
    at_ += w.size();
    return true;
  }

  Value parse_value() {
    Value value;
    const char c = peek();
    if (c == '{') {
      value.type = Value::Type::object;
      ++at_;
      // The empty object is settled before the loop, which can then insist on a name after each
      // comma: {"a":1,} fails with "a member name expected".
      if (peek() == '}') {
        ++at_;
        return value;
      }
      for (;;) {
        if (peek() != '"')
          fail("a member name expected");
        const std::string name = parse_string();
        expect(':');
        // emplace() does not replace an existing member, and its false `second` reveals the
        // repeated name.
        if (!value.members.emplace(name, parse_value()).second)
          fail("member " + name + " twice");
        if (peek() == '}') {
          ++at_;
          return value;
        }
        expect(',');
      }
    }
    if (c == '[') {
      value.type = Value::Type::array;
      ++at_;
      if (peek() == ']') {
        ++at_;
        return value;
      }
      for (;;) {
        value.items.push_back(parse_value());
        if (peek() == ']') {
          ++at_;
          return value;
        }
        expect(',');
      }
    }
    if (c == '"') {
      value.type = Value::Type::string;
      value.string = parse_string();
      return value;
    }
    for (const bool word : {true, false}) {
      if (take_word(word ? "true" : "false")) {
        value.type = Value::Type::boolean;
        value.boolean = word;
        return value;
      }
    }
    // A new Value is already null, so there is nothing to set.
    if (take_word("null"))
      return value;
    const char* start = text_.c_str() + at_;
    char* end = nullptr;
    // strtod finds the end of the number itself: at "12," it stops on the comma and the position
    // moves by 2. If it reads nothing, no kind of value fits here.
    value.number = std::strtod(start, &end);
    if (end == start)
      fail("a value expected");
    value.type = Value::Type::number;
    at_ += static_cast<std::size_t>(end - start);
    return value;
  }

  unsigned hex4() {
    if (at_ + 4 > text_.size())
      fail("a short \\u escape");
    const std::string digits = text_.substr(at_, 4);
    at_ += 4;
    char* end = nullptr;
    const unsigned long code = std::strtoul(digits.c_str(), &end, 16);
    if (end != digits.c_str() + 4)
      fail("a bad \\u escape");
    return static_cast<unsigned>(code);
  }

  // Spreads the code over one to four bytes, six bits to each byte after the first: U+25D9 becomes
  // E2 97 99.
  static void put_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // Blanks before the opening quote are skipped by expect(); from there bytes are taken directly,
  // so blanks inside the string are kept.
  std::string parse_string() {
    expect('"');
    std::string out;
    for (;;) {
      if (at_ >= text_.size())
        fail("a string runs to the end");
      const char c = text_[at_++];
      if (c == '"')
        return out;
      // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
      // text would be refused as control bytes.
      if (static_cast<unsigned char>(c) < 0x20)
        fail("a control byte in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size())
        fail("an escape runs to the end");
      const char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned code = hex4();
          if (code >= 0xD800 && code < 0xDC00 && take_word("\\u")) {
            const unsigned low = hex4();
            // Each half of a pair carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          put_utf8(out, code);
          break;
        }
        default:
          fail(std::string("an unknown escape \\") + e);
      }
    }
  }

  // A reference, so the text must outlive the parser; parse() uses its Parser within one
  // expression.
  const std::string& text_;
  std::size_t at_ = 0;
};

}  // namespace

// The null Value is static so that the returned reference stays valid. Looking up a member of it
// fails the test again but does not crash.
const Value& Value::operator[](const std::string& name) const {
  static const Value none;
  const auto found = members.find(name);
  if (type != Type::object || found == members.end()) {
    ADD_FAILURE() << "the document has no member \"" << name << "\" here";
    return none;
  }
  return found->second;
}

// The string "null" and a real null read the same here, so a comparison cannot tell them apart.
std::string Value::text_or_null() const {
  if (type == Type::string)
    return string;
  EXPECT_TRUE(is_null()) << "neither a string nor null";
  return "null";
}

Value parse(const std::string& document) {
  try {
    return Parser(document).document();
  } catch (const std::runtime_error& error) {
    ADD_FAILURE() << "not JSON: " << error.what() << "\n" << document;
    return {};
  }
}

}  // namespace quibol::json
