// A small writer of XML-shaped text (the SVG figures and the XHTML report):
// elements with attributes, text and finished fragments, with every
// attribute value and text escaped in one place.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace qvl {
namespace report {

// Escapes &, <, >, " and ' for XML text and attribute values; control
// characters other than tab and line feed (not allowed in XML 1.0) become
// U+FFFD, and so does every byte of what is no character XML may hold
// (bytes that are not UTF-8, overlong forms, surrogates, code points above
// U+10FFFF, non-characters such as U+FFFF), one U+FFFD per byte.
std::string Escape(const std::string& text);

// A number for an attribute: at most `decimals` decimals, no trailing zeros.
std::string Num(double value, int decimals = 2);

using Attributes = std::initializer_list<std::pair<const char*, std::string>>;

class Markup {
 public:
  // Opens <name attributes...>; closed by Close().
  Markup& Open(const char* name, Attributes attributes = {});
  // Writes <name attributes.../>.
  Markup& Empty(const char* name, Attributes attributes = {});
  // Writes <name attributes...>text</name>.
  Markup& Element(const char* name, const std::string& text, Attributes attributes = {});
  // Escaped text inside the open element.
  Markup& Text(const std::string& text);
  // A fragment of finished markup (from another Markup), taken as it is.
  Markup& Raw(const std::string& markup);
  // Closes the innermost open element.
  Markup& Close();
  // Closes every open element and hands out the text.
  std::string Finish();

 private:
  void StartTag(const char* name, Attributes attributes);
  std::string out_;
  std::vector<const char*> open_;
};

}  // namespace report
}  // namespace qvl
