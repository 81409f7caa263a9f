/*
 * Turns the bytes of a text data file into a string and cuts text into lines, fields and numbers.
 * decode_text returns a string of its own, while split_lines, split_fields and trim return views
 * into the text they are given, so that text must outlive them. parse_number reads one field under
 * a given decimal sign and trims it first; header_number tries both signs through it. No state is
 * kept between calls.
 */
#include "import/text_lines.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace zan {

// Does not check c: from_utf16 has already replaced lone surrogates. U+20AC takes the three-byte
// branch and gives E2 82 AC.
void put_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

namespace {

// UTF-16 code units from p (an odd last byte is dropped); unpaired surrogates become
// U+FFFD.
std::string from_utf16(std::string_view p, bool big_endian) {
  std::string out;
  out.reserve(p.size() / 2);
  auto unit = [&](size_t i) -> uint32_t {
    const auto a = static_cast<unsigned char>(p[i]);
    const auto b = static_cast<unsigned char>(p[i + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  for (size_t i = 0; i + 1 < p.size(); i += 2) {
    uint32_t c = unit(i);
    // i + 3 must be in range for a whole second unit; a high surrogate at the very end falls to
    // the branch below.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < p.size()) {
      const uint32_t d = unit(i + 2);
      if (d >= 0xDC00 && d < 0xE000) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
        i += 2;
      } else {
        // i stays on the high unit, so d is read again as a character of its own and is not lost.
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    put_utf8(out, c);
  }
  return out;
}

// Text without a byte-order mark is UTF-16 when most of the first bytes of one parity
// are zero, as ASCII text in UTF-16 is.
int utf16_without_mark(std::string_view b) {
  // Rounded down to an even count, so b[i + 1] stays in range.
  const size_t n = std::min<size_t>(b.size(), 512) & ~size_t{1};
  if (n < 4) return 0;
  size_t even = 0, odd = 0;
  for (size_t i = 0; i < n; i += 2) {
    even += b[i] == 0;
    odd += b[i + 1] == 0;
  }
  // Three quarters of the units must have a zero high byte: 192 of 256 when n is 512. A single
  // zero of the other parity rules the order out.
  if (odd * 4 >= n * 3 / 2 && even == 0) return 1;  // little-endian
  if (even * 4 >= n * 3 / 2 && odd == 0) return 2;  // big-endian
  return 0;
}

}  // namespace

std::string decode_text(std::string_view b) {
  auto u = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
  if (b.size() >= 3 && u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) return std::string(b.substr(3));
  if (b.size() >= 2 && u(0) == 0xFF && u(1) == 0xFE) return from_utf16(b.substr(2), false);
  if (b.size() >= 2 && u(0) == 0xFE && u(1) == 0xFF) return from_utf16(b.substr(2), true);
  switch (utf16_without_mark(b)) {
    case 1: return from_utf16(b, false);
    case 2: return from_utf16(b, true);
    // The bytes pass through unchanged, with no check that they are UTF-8.
    default: return std::string(b);
  }
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      lines.push_back(text.substr(start, i - start));
      // CR LF is one break; a lone CR or LF ends a line too.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // A final break adds no empty line: "a\n" is one line, "a\n\n" two.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string_view trim(std::string_view s) {
  // U+FEFF (UTF-8 EF BB BF) is a zero-width no-break space wherever a byte-order mark
  // does not stand at the start: exports joined from several files, or an editor that
  // appends one, carry it after their content.
  constexpr std::string_view kZwnbsp = "\xEF\xBB\xBF";
  // Loops because blanks and marks may alternate.
  for (;;) {
    if (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
      s.remove_prefix(1);
    } else if (s.starts_with(kZwnbsp)) {
      s.remove_prefix(kZwnbsp.size());
    } else {
      break;
    }
  }
  for (;;) {
    if (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
      s.remove_suffix(1);
    } else if (s.ends_with(kZwnbsp)) {
      s.remove_suffix(kZwnbsp.size());
    } else {
      break;
    }
  }
  return s;
}

std::vector<std::string_view> split_fields(std::string_view line, char sep) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t at = line.find(sep, start);
    if (at == std::string_view::npos) {
      // An empty field after the last separator is dropped, inner ones are kept: "a,,b," gives
      // "a", "" and "b". An empty line gives one empty field.
      if (start < line.size() || fields.empty()) fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, at - start));
    start = at + 1;
  }
}

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters stay intact.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && lower(s.substr(0, prefix.size())) == lower(prefix);
}

// The point is tried first: "1,5" fails there and is read as 1.5 on the second try.
double header_number(std::string_view field) {
  double v = NAN;
  if (parse_number(field, false, v) == NumberField::Ok) return v;
  if (parse_number(field, true, v) == NumberField::Ok) return v;
  return NAN;
}

// value is meaningful only on Ok: "12abc" returns Text although from_chars has already stored 12.
NumberField parse_number(std::string_view field, bool decimal_comma, double& value) {
  field = trim(field);
  if (field.empty()) return NumberField::Empty;
  // Keeps the copy below within buf.
  if (field.size() > 64) return NumberField::Text;
  char buf[65];
  size_t n = 0;
  for (char c : field) buf[n++] = (decimal_comma && c == ',') ? '.' : c;
  const char* begin = buf;
  if (*begin == '+') ++begin;  // from_chars takes no plus sign
  const auto r = std::from_chars(begin, buf + n, value, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != buf + n) {
    // An overflowing exponent ("1e999") is a number that is not finite.
    if (r.ec == std::errc::result_out_of_range && r.ptr == buf + n) return NumberField::NotFinite;
    return NumberField::Text;
  }
  return std::isfinite(value) ? NumberField::Ok : NumberField::NotFinite;
}

}  // namespace zan
