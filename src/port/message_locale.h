// The language and charset of the viewer's messages, as the viewer and
// taviren-prepare choose them: --lang and --charset when given, else from the
// locale the user's environment names.
//
// The language follows gettext's order: LANGUAGE, a list of languages by
// preference ("fr:ja:en"), when the locale is not C or POSIX (gettext ignores
// it there); else the locale of the messages, the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty. Japanese, the viewer's own
// text, for ja* and for C, POSIX or no locale; English for any other
// language. The locale is read from its name, generated on this machine or
// not: a user whose LANG says en_GB reads English even where en_GB was never
// generated.
//
// The charset belongs to LC_CTYPE (LC_ALL, LC_CTYPE, LANG): UTF-8 when the
// locale's name says so (".UTF-8", ".utf8" in any case), generated or not,
// or when the locale is generated and its codeset is UTF-8; else Shift-JIS,
// the viewer's own bytes, which C and POSIX keep.
//
//   LANG=en_US.UTF-8 (not generated)   English, UTF-8
//   LANG=ja_JP.UTF-8                   Japanese, UTF-8
//   LC_ALL=C LANGUAGE=en               Japanese, Shift-JIS (LANGUAGE ignored)
//   LANG=C.UTF-8 LANGUAGE=en_GB:en     English, UTF-8
//   LANGUAGE=fr:ja LANG=fr_FR.UTF-8    Japanese, UTF-8 (ja is the first it has)
#pragma once

#include <string_view>

#include "taviren/viewer.h"

namespace taviren::port {

// The variables that name the locale; null or empty is unset.
struct LocaleVariables {
  const char* language = nullptr;  // LANGUAGE
  const char* lc_all = nullptr;
  const char* lc_messages = nullptr;
  const char* lc_ctype = nullptr;
  const char* lang = nullptr;  // LANG
};

// The variables as this process's environment holds them.
LocaleVariables environment_locale();

Language locale_language(const LocaleVariables& variables);

// Whether a locale's name says its charset is UTF-8: its codeset, between
// the first '.' and any '@', is UTF-8 spelt in any case, with or without the
// hyphen.
bool names_utf8(std::string_view locale);

Charset locale_charset(const LocaleVariables& variables);

// The choice of a run: `charset` and `language` as --charset and --lang gave
// them ("" when not given, else a value their reader took), each else from
// the locale.
struct MessageChoice {
  Charset charset = Charset::sjis;
  Language language = Language::ja;
};
MessageChoice message_choice(std::string_view charset, std::string_view language,
                             const LocaleVariables& variables);

}  // namespace taviren::port
