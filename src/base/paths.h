// The two kinds of path the program handles, as types that cannot be mixed
// up: a DOS path as the board's files and QUIBOL.CFG spell it (code page
// 437, "\" between the names, "C:\WILDCAT\QUIBOL\17.DAT"), and the host path
// that the file system is handed ("/srv/bbs/WILDCAT/QUIBOL/17.DAT"). Only
// textio/dos_path.h turns the one into the other.
#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <utility>

namespace quibol {

class DosPath {
 public:
  DosPath() = default;
  explicit DosPath(std::string text) : text_(std::move(text)) {}

  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

  // DOS makes a file's path by putting its name right after the directory's
  // path, which ends in a backslash: "C:\WILDCAT\QUIBOL\" + "17.DAT".
  DosPath operator+(std::string_view name) const {
    std::string joined;
    joined.reserve(text_.size() + name.size());
    joined.append(text_).append(name);
    return DosPath(std::move(joined));
  }

  auto operator<=>(const DosPath&) const = default;

 private:
  std::string text_;
};

class HostPath {
 public:
  HostPath() = default;
  explicit HostPath(std::string text) : text_(std::move(text)) {}

  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

  // A name in this directory, a separator put between them where the
  // directory has none at its end.
  HostPath operator/(std::string_view name) const {
    const bool separated = text_.empty() || text_.back() == '/';
    std::string joined;
    joined.reserve(text_.size() + 1 + name.size());
    joined.append(text_);
    if (!separated)
      joined += '/';
    joined.append(name);
    return HostPath(std::move(joined));
  }

  // The directory the path's last name stands in, with its separator ("./"
  // for a bare name), and that last name.
  HostPath directory() const {
    const auto slash = text_.rfind('/');
    return HostPath(slash == std::string::npos ? std::string("./") : text_.substr(0, slash + 1));
  }
  std::string name() const {
    const auto slash = text_.rfind('/');
    return slash == std::string::npos ? text_ : text_.substr(slash + 1);
  }

  auto operator<=>(const HostPath&) const = default;

 private:
  std::string text_;
};

}  // namespace quibol
