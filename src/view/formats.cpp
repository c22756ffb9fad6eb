#include "view/formats.h"

#include <array>
#include <utility>

#include "view/ansi_writer.h"
#include "view/ctrl_a_writer.h"
#include "view/html_writer.h"
#include "view/pipe_writer.h"
#include "view/txt_writer.h"

namespace quibol {

namespace {

constexpr std::array<std::pair<Format, const char*>, 7> names = {{
    {Format::ans, "ans"},
    {Format::ans_utf8, "ans-utf8"},
    {Format::ctrl_a, "ctrl-a"},
    {Format::pipe, "pipe"},
    {Format::txt, "txt"},
    {Format::txt_utf8, "txt-utf8"},
    {Format::html, "html"},
}};

}  // namespace

std::optional<Format> format_named(std::string_view name) {
  for (const auto& [format, format_name] : names) {
    if (name == format_name)
      return format;
  }
  return std::nullopt;
}

std::string format_names() {
  std::string all;
  for (const auto& [format, name] : names)
    all += (all.empty() ? "" : ", ") + std::string(name);
  return all;
}

std::unique_ptr<FormatWriter> make_writer(Format format, const WriterSettings& settings,
                                          Output& out) {
  switch (format) {
    case Format::ans:
      return std::make_unique<AnsiWriter>(out, settings, AnsiWriter::Glyphs::code_page);
    case Format::ans_utf8:
      return std::make_unique<AnsiWriter>(out, settings, AnsiWriter::Glyphs::utf8);
    case Format::ctrl_a:
      return std::make_unique<CtrlAWriter>(out);
    case Format::pipe:
      return std::make_unique<PipeWriter>(out);
    case Format::txt:
      return std::make_unique<TextWriter>(out, TextWriter::Form::code_page);
    case Format::txt_utf8:
      return std::make_unique<TextWriter>(out, TextWriter::Form::utf8);
    case Format::html:
      return std::make_unique<HtmlWriter>(out, settings);
  }
  return nullptr;
}

}  // namespace quibol
