/*
 * Copies text into a bounded buffer. Printable ASCII, tabs, newlines and well-formed UTF-8
 * sequences are kept; every other byte becomes a four-character \xNN escape. utf8_length validates
 * one multibyte character. escape_unprintable stops before anything that would not fit with its
 * terminator. printable sizes its buffer for the worst case.
 */
#include "engine/core/printable.h"

#include <cstdio>
#include <cstring>

namespace {

// Length of the well-formed UTF-8 character at `p` (2 to 4 bytes), or 0.
size_t utf8_length(const unsigned char* p) {
  size_t n;
  unsigned min;
  unsigned code;
  if ((p[0] & 0xE0) == 0xC0) {
    n = 2, min = 0x80, code = p[0] & 0x1F;
  } else if ((p[0] & 0xF0) == 0xE0) {
    n = 3, min = 0x800, code = p[0] & 0x0F;
  } else if ((p[0] & 0xF8) == 0xF0) {
    n = 4, min = 0x10000, code = p[0] & 0x07;
  } else {
    return 0;
  }
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (p[i] & 0x3F);
  }
  // Refuses overlong forms, values above U+10FFFF and UTF-16 surrogates: C0 80 decodes to 0, which
  // is below 0x80, so each byte is escaped.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

void escape_unprintable(const char* text, char* out, size_t size) {
  if (size == 0) return;
  size_t at = 0;
  auto p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    size_t n = 1;
    // Tabs and newlines stay: stated texts hold them, and a line read
    // from a file never does.
    bool plain = (*p >= 0x20 && *p < 0x7F) || *p == '\t' || *p == '\n';
    if (*p >= 0x80) {
      n = utf8_length(p);
      plain = n > 0;
      if (!plain) n = 1;
    }
    size_t need = plain ? n : 4;
    // ">=" keeps one byte for the terminator. With size 8 and at 4, a 4-byte escape stops the
    // copy, so a character is never split.
    if (at + need >= size) break;
    if (plain) {
      std::memcpy(out + at, p, n);
    } else {
      // Five bytes are allowed: four characters and a NUL. The NUL is overwritten by the next
      // write or by the final terminator.
      std::snprintf(out + at, 5, "\\x%02X", *p);
    }
    at += need;
    p += n;
  }
  out[at] = '\0';
}

std::string printable(const std::string& text) {
  // At most four output bytes per input byte, plus the terminator, so nothing is ever cut.
  std::string out(4 * text.size() + 1, '\0');
  escape_unprintable(text.c_str(), out.data(), out.size());
  out.resize(std::strlen(out.c_str()));
  return out;
}
