// Just enough JSON to read quibol-check's document back: objects, arrays,
// strings (with their escapes), numbers, true, false and null. A document
// that is not JSON, or has bytes after its value, fails the test that
// parses it and reads as null.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace quibol::json {

struct Value {
  enum class Type { null, boolean, number, string, array, object };
  Type type = Type::null;
  bool boolean = false;
  double number = 0;
  std::string string;  // UTF-8
  std::vector<Value> items;
  std::map<std::string, Value> members;

  bool is_null() const { return type == Type::null; }
  // The member of an object; a null one when it has none (the test fails).
  const Value& operator[](const std::string& name) const;
  // The string, or "null" for null: how a nullable text of the document is
  // compared.
  std::string text_or_null() const;
};

Value parse(const std::string& document);

}  // namespace quibol::json
