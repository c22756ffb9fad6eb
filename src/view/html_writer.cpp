#include "view/html_writer.h"

#include <array>
#include <cstdio>

#include "view/glyphs.h"

namespace quibol {

namespace {

// The 16 colours of the VGA text palette.
constexpr std::array<const char*, 16> vga_palette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

std::string style_sheet() {
  std::string css =
      "html{background:#000000}\n"
      "body{margin:0;padding:8px}\n"
      // 80 columns of a monospaced font whose glyphs are about 0.6 of its
      // size wide take 48 of its sizes: 1.9% of the window's width a size
      // leaves room for the page's margin, up to 16 pixels.
      "pre{margin:0 auto;width:max-content;font-family:\"DejaVu Sans Mono\",\"Cascadia Mono\","
      "Consolas,\"Liberation Mono\",monospace;font-size:min(16px,1.9vw);line-height:1.15;"
      "color:#AAAAAA;background:#000000;-webkit-text-size-adjust:100%;text-size-adjust:100%}\n";
  for (int colour = 0; colour < 16; ++colour)
    css += ".f" + std::to_string(colour) + "{color:" + vga_palette[colour] + "}\n";
  for (int colour = 0; colour < 8; ++colour)
    css += ".b" + std::to_string(colour) + "{background-color:" + vga_palette[colour] + "}\n";
  // The PC blinks the foreground, the background stays.
  css +=
      ".k{animation:blink 1s step-end infinite}\n"
      "@keyframes blink{50%{color:transparent}}\n"
      "@media (prefers-reduced-motion:reduce){.k{animation:none}}\n";
  return css;
}

const std::array<std::string, 256>& span_of_attributes() {
  static const std::array<std::string, 256> spans = [] {
    std::array<std::string, 256> all;
    for (int attribute = 0; attribute < 256; ++attribute) {
      const auto attr = static_cast<unsigned char>(attribute);
      all[attribute] = "<span class=\"f" + std::to_string(foreground_of(attr)) + " b" +
                       std::to_string(background_of(attr)) + (blinks(attr) ? " k" : "") + "\">";
    }
    return all;
  }();
  return spans;
}

// The cells of a row, or the characters of a title, as the page writes them.
void put_cells(Output& out, const unsigned char* chars, int count) {
  put_glyphs(
      out, html_glyphs(),
      std::string_view(reinterpret_cast<const char*>(chars), static_cast<std::size_t>(count)));
}

}  // namespace

HtmlWriter::HtmlWriter(Output& out, const WriterSettings& settings) : out_(out) {
  if (!settings.title.empty())
    write_head(settings.title);
}

void HtmlWriter::row(const Row& row) {
  Output& out = head_written_ ? out_ : waiting_;
  const int length = length_without_unseen_tail(row);
  for (int start = 0; start < length;) {
    const unsigned char attribute = row.attributes[start];
    int end = start + 1;
    while (end < length && row.attributes[end] == attribute)
      ++end;
    out.put(span_of_attributes()[attribute]);
    put_cells(out, row.chars.data() + start, end - start);
    out.put("</span>");
    start = end;
  }
  out.put('\n');
  if (head_written_)
    return;
  title_.offer(row);
  if (title_.decided())
    write_head(title_.title());
}

void HtmlWriter::finish() {
  rows_.finish();
  if (!head_written_)
    write_head(title_.title());
  out_.put("</pre>\n</body>\n</html>\n");
  out_.finish();
}

void HtmlWriter::write_head(const Text& title) {
  out_.put(
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n"
      "<title>");
  if (title.empty())
    out_.put("Bulletin");
  else
    put_cells(out_, reinterpret_cast<const unsigned char*>(title.data()),
              static_cast<int>(title.size()));
  out_.put("</title>\n<style>\n" + style_sheet() +
           "</style>\n"
           "</head>\n"
           "<body>\n"
           // The line end right after <pre> is no row: a parser drops it.
           "<pre>\n");
  out_.put(waiting_.take());
  head_written_ = true;
}

}  // namespace quibol
