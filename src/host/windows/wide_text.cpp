#include "host/windows/wide_text.h"

#include <windows.h>

namespace quibol {

namespace {

constexpr UINT dos_code_page = 437;

}  // namespace

std::wstring wide_from_dos(const std::string& bytes) {
  if (bytes.empty())
    return {};
  const int size = static_cast<int>(bytes.size());
  const int length = ::MultiByteToWideChar(dos_code_page, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(dos_code_page, 0, bytes.data(), size, text.data(), length);
  return text;
}

std::string dos_from_wide(const std::wstring& text) {
  if (text.empty())
    return {};
  const int size = static_cast<int>(text.size());
  const int length = ::WideCharToMultiByte(dos_code_page, WC_NO_BEST_FIT_CHARS, text.data(), size,
                                           nullptr, 0, "?", nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(dos_code_page, WC_NO_BEST_FIT_CHARS, text.data(), size, bytes.data(),
                        length, "?", nullptr);
  return bytes;
}

std::string utf8_from_wide(const std::wstring& text) {
  if (text.empty())
    return {};
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

std::wstring filled_by(const std::function<unsigned long(wchar_t*, unsigned long)>& call,
                       std::size_t first_size) {
  std::wstring text(first_size, L'\0');
  for (;;) {
    const unsigned long length = call(text.data(), static_cast<unsigned long>(text.size()));
    if (length < text.size()) {
      text.resize(length);
      return text;
    }
    text.resize(length);
  }
}

}  // namespace quibol
