/*
 * Applies keys one at a time to the entry and its echo on the screen together, so the two stay in
 * step, and cuts the answer out of the entry once it is complete.
 */
#include "console/line_editor.h"

#include "console/keyboard.h"

namespace quibol {

EntryEdit LineEditor::feed(const std::string& key) {
  EntryEdit edit;
  if (key == "\r") {
    edit.complete = true;
  } else if (key == "\b" || key == std::string{'\0', static_cast<char>(scan::left)}) {
    // With an empty entry there is nothing to pop, and stepping back would blank the prompt.
    if (!entry_.empty())
      rub_out(edit);
  } else if (key == "\x1b") {
    while (!entry_.empty())
      rub_out(edit);
  } else if (entry_.size() < max_entry_length) {
    // A key without a character code counts as the byte 0, a blank on screen.
    const char code = key.size() == 1 ? key[0] : '\0';
    entry_.push_back(code);
    screen_.print(std::string(1, code));
    edit.appended = static_cast<unsigned char>(code);
  }
  return edit;
}

void LineEditor::rub_out(EntryEdit& edit) {
  entry_.pop_back();
  screen_.cursor_back();
  // Printing the blank moves the cursor on again, hence the second step back.
  screen_.print(" ");
  screen_.cursor_back();
  ++edit.rubbed_out;
}

std::string first_field(const std::string& entry) {
  const std::size_t start = entry.find_first_not_of(" \t\n");
  if (start == std::string::npos)
    return {};
  if (entry[start] == '"') {
    const std::size_t close = entry.find('"', start + 1);
    // For "a,b" c, start is 0 and close is 4, so the three characters a,b are returned.
    return entry.substr(start + 1,
                        close == std::string::npos ? std::string::npos : close - start - 1);
  }
  const std::size_t comma = entry.find(',', start);
  return entry.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
}

}  // namespace quibol
