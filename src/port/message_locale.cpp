#include "port/message_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace taviren::port {
namespace {

bool set(const char* value) { return value != nullptr && *value != '\0'; }

// The first of the variables that is set, or "C" when none is.
std::string_view first_set(std::initializer_list<const char*> values) {
  for (const char* v : values)
    if (set(v)) return v;
  return "C";
}

bool starts(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The language part of a locale's name: "en" of "en_GB.UTF-8@euro".
std::string_view language_part(std::string_view locale) { return locale.substr(0, locale.find_first_of("_.@")); }

bool is_c(std::string_view locale) { return locale == "C" || locale == "POSIX"; }

}  // namespace

LocaleVariables environment_locale() {
  return {std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LC_CTYPE"),
          std::getenv("LANG")};
}

Language locale_language(const LocaleVariables& v) {
  const std::string_view locale = first_set({v.lc_all, v.lc_messages, v.lang});
  // gettext reads LANGUAGE only when the locale is not C: C's messages are
  // the program's own text, and so are the viewer's in Japanese.
  if (is_c(locale)) return Language::ja;
  if (set(v.language)) {
    // The first entry with messages in its language, as gettext takes the
    // first catalogue it finds; C stops the search at the program's own
    // text. An entry in another language has none, and when none has any,
    // the reader of that other language reads English.
    std::string_view list = v.language;
    while (!list.empty()) {
      const size_t colon = list.find(':');
      const std::string_view entry = language_part(list.substr(0, colon));
      if (starts(entry, "ja") || is_c(entry)) return Language::ja;
      if (starts(entry, "en")) return Language::en;
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return Language::en;
  }
  const std::string_view language = language_part(locale);
  return starts(language, "ja") || is_c(language) ? Language::ja : Language::en;
}

bool names_utf8(std::string_view locale) {
  const size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = locale.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string folded;
  for (const char c : codeset)
    if (c != '-') folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return folded == "utf8";
}

Charset locale_charset(const LocaleVariables& v) {
  const std::string locale(first_set({v.lc_all, v.lc_ctype, v.lang}));
  if (names_utf8(locale)) return Charset::utf8;
  // A generated locale whose name does not say it (an alias, a default
  // codeset): its own codeset. Asked of a locale object of its own, so that
  // the process's locale stays C for every other use.
  const locale_t generated = newlocale(LC_CTYPE_MASK, locale.c_str(), static_cast<locale_t>(0));
  if (generated == static_cast<locale_t>(0)) return Charset::sjis;
  const char* codeset = nl_langinfo_l(CODESET, generated);
  const bool utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  freelocale(generated);
  return utf8 ? Charset::utf8 : Charset::sjis;
}

MessageChoice message_choice(std::string_view charset, std::string_view language, const LocaleVariables& variables) {
  MessageChoice choice;
  choice.charset = charset == "utf-8" ? Charset::utf8 : charset == "sjis" ? Charset::sjis : locale_charset(variables);
  if (!language_named(language, choice.language)) choice.language = locale_language(variables);
  return choice;
}

}  // namespace taviren::port
