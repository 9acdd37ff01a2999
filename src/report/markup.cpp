/*
 * Builds XML text by appending to one string while a stack holds the names of the elements still
 * open. Attribute values and text pass through the escaping function, which relies on a strict
 * UTF-8 check; only raw fragments and element or attribute names go in unchanged. Opening pushes a
 * name, closing pops it, and finishing closes what is left and moves the string out, so it comes
 * last.
 */
#include "report/markup.h"

#include <cmath>
#include <cstdio>

namespace qvl {
namespace report {

namespace {

// Length of the UTF-8 sequence at text[i] when it is the shortest form of a
// character that XML may hold, or 0: overlong forms, surrogates, code
// points above U+10FFFF and the non-characters (U+FDD0 ... U+FDEF and the
// last two code points of every plane, U+FFFE and U+FFFF among them) give 0.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  unsigned long code = 0;
  // 0xC0 and 0xC1 could only begin overlong forms, and 0x80 to 0xBF are continuation bytes, so
  // none of them starts a character.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    code = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    code = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    code = c & 0x07u;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code = (code << 6) | (next & 0x3Fu);
  }
  // Indexed by sequence length: E0 80 80 decodes to 0, below the 0x800 that three bytes require,
  // and is rejected as overlong.
  const unsigned long lowest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < lowest[length] || code > 0x10FFFF) return 0;
  if (code >= 0xD800 && code <= 0xDFFF) return 0;
  if ((code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE) return 0;
  return length;
}

}  // namespace

std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += "&#39;"; continue;
      default: break;
    }
    if (c == '\t' || c == '\n' || (c >= 0x20 && c < 0x7F)) {
      out.push_back(static_cast<char>(c));
    } else if (const std::size_t length = c >= 0x80 ? Utf8Length(text, i) : 0; length > 0) {
      out.append(text, i, length);
      // The loop's own increment steps over the last byte of the sequence.
      i += length - 1;
    } else {
      out += "\xEF\xBF\xBD";
    }
  }
  return out;
}

std::string Num(double value, int decimals) {
  if (!std::isfinite(value)) value = 0.0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string text(buf);
  // Zeros are stripped only after a decimal point, so "100" stays whole while "2.50" becomes "2.5"
  // and "3.00" becomes "3".
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  // A small negative such as -0.001 at two decimals prints as "-0.00" and is stripped to "-0" by
  // now.
  if (text == "-0") text = "0";
  return text;
}

void Markup::StartTag(const char* name, Attributes attributes) {
  out_ += '<';
  out_ += name;
  for (const auto& a : attributes) {
    out_ += ' ';
    out_ += a.first;
    out_ += "=\"";
    out_ += Escape(a.second);
    out_ += '"';
  }
}

Markup& Markup::Open(const char* name, Attributes attributes) {
  StartTag(name, attributes);
  out_ += '>';
  // Only the pointer is kept, so the name must stay valid until the element is closed; a string
  // literal does.
  open_.push_back(name);
  return *this;
}

Markup& Markup::Empty(const char* name, Attributes attributes) {
  StartTag(name, attributes);
  out_ += "/>";
  return *this;
}

Markup& Markup::Element(const char* name, const std::string& text, Attributes attributes) {
  StartTag(name, attributes);
  out_ += '>';
  out_ += Escape(text);
  out_ += "</";
  out_ += name;
  out_ += '>';
  return *this;
}

Markup& Markup::Text(const std::string& text) {
  out_ += Escape(text);
  return *this;
}

Markup& Markup::Raw(const std::string& markup) {
  out_ += markup;
  return *this;
}

Markup& Markup::Close() {
  if (open_.empty()) return *this;
  out_ += "</";
  out_ += open_.back();
  out_ += ">\n";
  open_.pop_back();
  return *this;
}

std::string Markup::Finish() {
  while (!open_.empty()) Close();
  return std::move(out_);
}

}  // namespace report
}  // namespace qvl
