/*
 * Finds the user's decimal separator as UTF-8, converts text to UTF-8 and prepares the output
 * streams, once for Windows and once for other systems. Outside Windows the separator passes
 * through ConvertToUtf8, and "." remains where a step fails.
 */
#include "UserLocale.h"

#include <clocale>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#endif

namespace velmaris::cli {

namespace {

bool IsAscii(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool IsUtf8Name(std::string name) {
  // Lowercased by hand because tolower follows the locale, and UserDecimalSeparator calls this
  // while the user's is set.
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name == "utf-8" || name == "utf8";
}

}  // namespace

#ifdef _WIN32

bool ConvertToUtf8(const std::string& text, const std::string&, std::string* utf8) {
  *utf8 = text;
  // The character set is ignored here: only ASCII text counts as converted.
  return IsAscii(text);
}

std::string UserDecimalSeparator() {
  wchar_t wide[8] = {};
  const int count = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, wide, 8);
  // The count includes the closing null, so 0 is a failure and 1 an empty separator.
  if (count <= 1) return ".";
  char bytes[32] = {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, count - 1, bytes, sizeof bytes, nullptr, nullptr);
  return size > 0 ? std::string(bytes, static_cast<std::size_t>(size)) : std::string(".");
}

void PrepareOutputStreams() {
  // The report carries its own line ends; the C runtime must not add CRs to them.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
}

#else

bool ConvertToUtf8(const std::string& text, const std::string& charset, std::string* utf8) {
  if (IsAscii(text) || IsUtf8Name(charset)) {
    *utf8 = text;
    return true;
  }
  iconv_t converter = iconv_open("UTF-8", charset.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in = text;
  // Room for four bytes, the longest UTF-8 sequence, for each input byte.
  std::string out(text.size() * 4 + 4, '\0');
  char* inPointer = in.data();
  std::size_t inLeft = in.size();
  char* outPointer = out.data();
  std::size_t outLeft = out.size();
  const std::size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1) || inLeft != 0) return false;
  out.resize(out.size() - outLeft);
  *utf8 = out;
  return true;
}

std::string UserDecimalSeparator() {
  std::string separator = ".";
  // LC_ALL fails if one category's locale is not installed; LC_NUMERIC alone may still work.
  if (std::setlocale(LC_ALL, "") != nullptr || std::setlocale(LC_NUMERIC, "") != nullptr) {
    const char* point = std::localeconv()->decimal_point;
    // Copied, because later setlocale calls may overwrite what localeconv returned.
    const std::string raw = point ? point : "";
    // The separator's bytes are in the numeric locale's character set, which need not be the
    // one of LC_CTYPE.
    std::string charset = "UTF-8";
    const char* numericName = std::setlocale(LC_NUMERIC, nullptr);
    if (numericName) {
      // Loads the numeric locale's name as a character type locale, since CODESET is read from
      // that category.
      locale_t numeric = newlocale(LC_CTYPE_MASK, numericName, static_cast<locale_t>(nullptr));
      if (numeric != static_cast<locale_t>(nullptr)) {
        charset = nl_langinfo_l(CODESET, numeric);
        freelocale(numeric);
      }
    }
    std::string converted;
    if (!raw.empty() && ConvertToUtf8(raw, charset, &converted)) separator = converted;
  }
  // Back to "C", so that the C library's number formatting keeps "." from here on.
  std::setlocale(LC_ALL, "C");
  return separator;
}

void PrepareOutputStreams() {}

#endif

}  // namespace velmaris::cli
