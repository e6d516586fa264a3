// The shipped instructions file: colour codes the viewer knows, pages that fit the screen.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "runtime/text.h"

namespace quarrigan {
namespace {

// The text area holds 23 rows: 21 lines leave room for the continue prompt below them.
constexpr std::size_t kLinesPerPage = 21;
constexpr std::size_t kLongestText = 79;

struct Record {
  std::string text;
  std::string colour;
};

// Binary mode matters here: the line test looks for the CR LF pairs themselves.
std::string ReadInstructionsFile() {
  const std::string path = std::string(QUARRIGAN_SOURCE_DIR) + "/data/Quarr.txt";
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << "cannot open " << path;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Pairs items as ShowInstructions does, text first and then colour, so the tests see the records
// the viewer would see.
std::vector<Record> ReadRecords(const std::string& contents) {
  TextReader reader(contents);
  std::vector<Record> records;
  while (!reader.AtEnd()) {
    Record record;
    record.text = reader.ReadItem();
    record.colour = reader.ReadItem();
    records.push_back(record);
  }
  return records;
}

bool IsPageBreak(const Record& record) { return record.text == "@"; }

TEST(InstructionsFileTest, EveryRecordShowsInAKnownColourOnAPageThatFits) {
  const std::vector<Record> records = ReadRecords(ReadInstructionsFile());
  ASSERT_FALSE(records.empty());
  const std::set<std::string> colours = {"10", "11", "12", "14", "15"};
  std::size_t linesOnPage = 0;
  int page = 1;
  for (const Record& record : records) {
    // Page breaks are checked too, although the viewer ignores their colour.
    EXPECT_TRUE(colours.contains(record.colour))
        << "colour \"" << record.colour << "\" of \"" << record.text << '"';
    EXPECT_LE(record.text.size(), kLongestText) << record.text;
    if (IsPageBreak(record)) {
      // The break itself takes no row, so it is not counted on either page.
      linesOnPage = 0;
      ++page;
      continue;
    }
    ++linesOnPage;
    EXPECT_LE(linesOnPage, kLinesPerPage) << "page " << page << ": " << record.text;
  }
  // A break at the front would ask for Enter on an empty screen; one at the end would clear the
  // last page and ask a second time.
  EXPECT_FALSE(IsPageBreak(records.front()));
  EXPECT_FALSE(IsPageBreak(records.back()));
}

// One record a line, so that the reader's pairing of texts and colours never shifts.
TEST(InstructionsFileTest, EveryLineIsOneQuotedTextAndAColourEndedByCrLf) {
  const std::string contents = ReadInstructionsFile();
  ASSERT_TRUE(contents.ends_with("\r\n"));
  // Between the quotes any character from blank to tilde may stand except a quote, which would end
  // the text early. The codes allowed are the five that the viewer knows: 10, 11, 12, 14 and 15.
  const std::regex recordLine(R"re("[ -!#-~]*",1[01245])re");
  std::size_t lineCount = 0;
  std::size_t start = 0;
  while (start < contents.size()) {
    const std::size_t end = contents.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = contents.substr(start, end - start);
    ++lineCount;
    EXPECT_TRUE(std::regex_match(line, recordLine)) << "line " << lineCount << ": " << line;
    start = end + 2;
  }
  // Two items a line must give one record a line; a different count means that the reader split
  // the text elsewhere.
  EXPECT_EQ(ReadRecords(contents).size(), lineCount);
}

}  // namespace
}  // namespace quarrigan
