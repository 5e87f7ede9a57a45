// Prints velmaris-cli's option records for the packaging tests, one a line:
// NAMES <TAB> VALUE <TAB> COMPLETION <TAB> WORDS, the words separated by spaces.

#include <cstdio>
#include <string>

#include "OptionRecords.h"

namespace {

const char* CompletionName(velmaris::cli::Completion completion) {
  using velmaris::cli::Completion;
  switch (completion) {
    case Completion::Nothing: return "nothing";
    case Completion::Files: return "files";
    case Completion::Directories: return "directories";
    case Completion::Words: return "words";
  }
  return "?";
}

}  // namespace

int main() {
  for (const velmaris::cli::OptionRecord& record : velmaris::cli::OptionRecords()) {
    std::string words;
    for (const std::string& word : record.words) words += (words.empty() ? "" : " ") + word;
    std::printf("%s\t%s\t%s\t%s\n", record.names.c_str(), record.value.c_str(), CompletionName(record.completion),
                words.c_str());
  }
  return 0;
}
