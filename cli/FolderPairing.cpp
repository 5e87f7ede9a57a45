#include "FolderPairing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "AudioNames.h"
#include "NameText.h"

namespace velmaris::cli {

namespace fs = std::filesystem;

namespace {

// Letter case folded for ASCII letters only; other bytes of a name stay as they are.
std::string Folded(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

std::string Join(const std::string& root, const std::string& relative) {
  return (fs::path(root) / fs::path(relative)).string();
}

void SortByName(std::vector<FolderEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const FolderEntry& a, const FolderEntry& b) { return a.Name() < b.Name(); });
}

constexpr std::size_t kLongestLine = 65536;  // without its line end

// Reads a manifest line by line in pieces of fixed size, so that a line without an end costs no
// more memory than the longest line allowed.
class LineReader {
 public:
  enum class Result { Line, End, TooLong, Failed };

  explicit LineReader(std::istream& in) : in_(in), piece_(kLongestLine) {}

  // The next line without its LF or CR LF end.
  Result Next(std::string* line) {
    line->clear();
    bool started = false;
    for (;;) {
      if (begin_ == end_ && !Fill()) {
        if (in_.bad()) return Result::Failed;
        return started ? Finished(line) : Result::End;
      }
      started = true;
      const char* from = piece_.data() + begin_;
      const auto* lf = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_));
      const std::size_t take = lf ? static_cast<std::size_t>(lf - from) : end_ - begin_;
      if (line->size() + take > kLongestLine + 1) return Result::TooLong;  // + 1: room for a CR
      line->append(from, take);
      begin_ += take;
      if (lf) {
        ++begin_;
        return Finished(line);
      }
    }
  }

 private:
  bool Fill() {
    in_.read(piece_.data(), static_cast<std::streamsize>(piece_.size()));
    begin_ = 0;
    end_ = static_cast<std::size_t>(in_.gcount());
    return end_ > 0;
  }

  static Result Finished(std::string* line) {
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return line->size() > kLongestLine ? Result::TooLong : Result::Line;
  }

  std::istream& in_;
  std::vector<char> piece_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// The pair a manifest line names, or nothing with the reason in `error`.
std::optional<FolderEntry> PairOfLine(std::string_view line, std::string* error) {
  const std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos) {
    *error = "not a line of the form master<TAB>copy";
    return std::nullopt;
  }
  auto master = UnescapedName(line.substr(0, tab), error);
  auto copy = master ? UnescapedName(line.substr(tab + 1), error) : std::nullopt;
  if (!master || !copy) return std::nullopt;
  if (master->empty() || copy->empty()) {
    *error = "a path is empty";
    return std::nullopt;
  }
  // The file system would end the path at the NUL and open a file the line does not name.
  if (master->find('\0') != std::string::npos || copy->find('\0') != std::string::npos) {
    *error = "a path holds a NUL byte";
    return std::nullopt;
  }
  FolderEntry entry;
  entry.master = std::move(*master);
  entry.copy = std::move(*copy);
  return entry;
}

// "not compared: 2 copies (take.flac, take.wv)": the names without their folders.
std::string SeveralCopiesText(const FolderEntry& entry) {
  std::string names;
  for (const std::string& candidate : entry.candidates) {
    if (!names.empty()) names += ", ";
    names += EscapedName(fs::path(candidate).filename().string());
  }
  return "not compared: " + std::to_string(entry.candidates.size()) + " copies (" + names + ")";
}

}  // namespace

std::string MasterPath(const PairList& list, const FolderEntry& entry) {
  return Join(list.masterRoot, entry.master);
}
std::string CopyPath(const PairList& list, const FolderEntry& entry) { return Join(list.copyRoot, entry.copy); }

namespace {

// The steps of PairWalks, each taking partners for the masters the steps before left open.
class Pairing {
 public:
  Pairing(PairList& list, std::vector<WalkedFile>& copies)
      : list_(list), copies_(copies), taken_(copies.size(), false) {}

  void TakeExactPaths(std::vector<WalkedFile>& masters) {
    std::map<std::string, std::size_t> copyByPath;  // index into copies_
    for (std::size_t i = 0; i < copies_.size(); ++i) copyByPath.emplace(copies_[i].relative, i);
    list_.entries.reserve(masters.size());
    for (WalkedFile& master : masters) {
      FolderEntry entry;
      entry.masterProblem = std::move(master.problem);
      entry.masterIdentity = master.identity;
      entry.masterCorrection = master.correction;
      entry.bytes = master.size;
      const auto found = copyByPath.find(master.relative);
      entry.master = std::move(master.relative);
      if (found != copyByPath.end() && !taken_[found->second]) {
        Take(entry, found->second);
      } else {
        open_.push_back(list_.entries.size());
      }
      list_.entries.push_back(std::move(entry));
    }
  }

  // The one copy of the master's path under another extension. A copy of the same extension in
  // another letter case is left to the letter-case rule.
  void TakeOtherExtensions() {
    std::map<std::string, std::vector<std::size_t>, std::less<>> freeByStem;
    for (std::size_t i = 0; i < copies_.size(); ++i) {
      if (!taken_[i]) freeByStem[std::string(StemOf(copies_[i].relative))].push_back(i);
    }
    std::map<std::string, int, std::less<>> claims;  // two masters of one stem share no copy
    for (std::size_t i : open_) ++claims[std::string(StemOf(list_.entries[i].master))];
    std::vector<std::size_t> stillOpen;
    for (std::size_t i : open_) {
      FolderEntry& entry = list_.entries[i];
      const std::string extension = ExtensionOf(entry.master);
      std::vector<std::size_t> others;
      bool sameExtension = false;
      if (const auto found = freeByStem.find(StemOf(entry.master)); found != freeByStem.end()) {
        for (std::size_t c : found->second) {
          if (ExtensionOf(copies_[c].relative) == extension) {
            sameExtension = true;
          } else {
            others.push_back(c);
          }
        }
      }
      if (sameExtension || others.empty() || claims.find(StemOf(entry.master))->second != 1) {
        stillOpen.push_back(i);
      } else if (others.size() == 1) {
        Take(entry, others.front());
      } else {
        entry.partner = Partner::SeveralCopies;
        for (std::size_t c : others) {
          taken_[c] = true;  // named in the master's line, not listed again on their own
          entry.candidates.push_back(copies_[c].relative);
        }
        std::sort(entry.candidates.begin(), entry.candidates.end());  // not in the walk's order
      }
    }
    open_ = std::move(stillOpen);
  }

  // The copy whose path matches in another letter case, where exactly one such copy is left and
  // no other master claims it.
  void TakeOtherLetterCase() {
    std::map<std::string, std::vector<std::size_t>> freeByFold;
    for (std::size_t i = 0; i < copies_.size(); ++i) {
      if (!taken_[i]) freeByFold[Folded(copies_[i].relative)].push_back(i);
    }
    std::map<std::string, int> claims;
    for (std::size_t i : open_) ++claims[Folded(list_.entries[i].master)];
    for (std::size_t i : open_) {
      FolderEntry& entry = list_.entries[i];
      const std::string fold = Folded(entry.master);
      const auto found = freeByFold.find(fold);
      if (found == freeByFold.end()) {
        entry.partner = Partner::NoCopy;
      } else if (found->second.size() != 1 || claims[fold] != 1) {
        entry.partner = Partner::Ambiguous;
      } else {
        Take(entry, found->second.front());
      }
    }
  }

  void ListCopiesWithoutMaster() {
    for (std::size_t i = 0; i < copies_.size(); ++i) {
      if (taken_[i]) continue;
      FolderEntry entry;
      entry.partner = Partner::NoMaster;
      Take(entry, i);
      list_.entries.push_back(std::move(entry));
    }
  }

 private:
  void Take(FolderEntry& entry, std::size_t i) {
    taken_[i] = true;
    entry.copy = std::move(copies_[i].relative);
    entry.copyProblem = std::move(copies_[i].problem);
    entry.copyIdentity = copies_[i].identity;
    entry.copyCorrection = copies_[i].correction;
    entry.bytes += copies_[i].size;
  }

  PairList& list_;
  std::vector<WalkedFile>& copies_;
  std::vector<bool> taken_;
  std::vector<std::size_t> open_;  // masters without a partner yet
};

}  // namespace

PairList PairWalks(const std::string& masterRoot, const std::string& copyRoot, std::vector<WalkedFile> masters,
                   std::vector<WalkedFile> copies) {
  PairList list{masterRoot, copyRoot, true, {}};
  Pairing pairing(list, copies);
  pairing.TakeExactPaths(masters);
  pairing.TakeOtherExtensions();
  pairing.TakeOtherLetterCase();
  pairing.ListCopiesWithoutMaster();
  for (FolderEntry& entry : list.entries) {
    if (!entry.Comparable()) entry.bytes = 0;
  }
  SortByName(list.entries);
  return list;
}

std::optional<PairList> ReadManifest(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = EscapedName(path) + ": " + std::generic_category().message(errno);
    return std::nullopt;
  }
  const std::string folder = fs::path(path).parent_path().string();
  PairList list;
  list.masterRoot = list.copyRoot = folder.empty() ? std::string(".") : folder;
  LineReader reader(in);
  std::string line;
  for (std::size_t number = 1;; ++number) {
    const std::string where = EscapedName(path) + ":" + std::to_string(number) + ": ";
    const LineReader::Result read = reader.Next(&line);
    if (read == LineReader::Result::End) break;
    if (read == LineReader::Result::Failed) {
      *error = EscapedName(path) + ": read failed";
      return std::nullopt;
    }
    if (read == LineReader::Result::TooLong) {
      *error = where + "longer than " + std::to_string(kLongestLine) + " bytes";
      return std::nullopt;
    }
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::optional<FolderEntry> entry = PairOfLine(line, error);
    if (!entry) {
      *error = where + *error;
      return std::nullopt;
    }
    for (const std::string* relative : {&entry->master, &entry->copy}) {
      std::error_code ignored;  // a file that cannot be measured is reported when its pair runs
      const auto size = fs::file_size(Join(list.masterRoot, *relative), ignored);
      if (!ignored) entry->bytes += size;
    }
    list.entries.push_back(std::move(*entry));
  }
  SortByName(list.entries);
  return list;
}

std::vector<std::string> EntryProblems(const PairList& list, const FolderEntry& entry) {
  std::vector<std::string> problems;
  const std::string master = EscapedName(MasterPath(list, entry));
  const std::string copy = EscapedName(CopyPath(list, entry));
  if (!entry.masterProblem.empty()) problems.push_back(master + ": " + entry.masterProblem);
  if (!entry.copyProblem.empty()) problems.push_back(copy + ": " + entry.copyProblem);
  switch (entry.partner) {
    case Partner::Found: break;
    case Partner::NoCopy:
      if (entry.masterProblem.empty())
        problems.push_back(master + ": no file of that name in " + EscapedName(list.copyRoot));
      break;
    case Partner::NoMaster:
      if (entry.copyProblem.empty())
        problems.push_back(copy + ": no file of that name in " + EscapedName(list.masterRoot));
      break;
    case Partner::Ambiguous:
      problems.push_back(master + ": more than one file in " + EscapedName(list.copyRoot) +
                         " matches the name in another letter case");
      break;
    case Partner::SeveralCopies: problems.push_back(master + ": " + SeveralCopiesText(entry)); break;
  }
  return problems;
}

}  // namespace velmaris::cli
