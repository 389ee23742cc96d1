#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plmc/source/source.h"
#include "plmc/source/test_files.h"

namespace {

using namespace std::string_literals;

class SourceFilesTest : public ScratchDirTest {
 protected:
  // The line table as "source:line@pointer" words.
  static std::string Lines(const SourceFiles& files) {
    std::string out;
    for (const SourceFiles::Line& l : files.GetLines()) {
      out += out.empty() ? "" : " ";
      out += std::to_string(l.source) + ":" + std::to_string(l.line) + "@" +
             std::to_string(l.pointer);
    }
    return out;
  }

  static void ExpectNoLocation(const Error& e) {
    EXPECT_EQ(e.fname, nullptr);
    EXPECT_EQ(e.line, nullptr);
    EXPECT_EQ(e.lineno, 0);
    EXPECT_EQ(e.point, 0);
    EXPECT_EQ(e.type, Error::error);
  }
};

struct TextCase {
  std::string file;   // bytes of main.epl
  std::string text;   // the stored text
  std::string lines;  // the line table
};

TEST_F(SourceFilesTest, StoresLinesOfOneFile) {
  const TextCase cases[] = {
      {"", "", ""},
      {"a", "a", "0:1@0"},
      {"a\nb\n", "a\nb\n", "0:1@0 0:2@2"},
      // Only a CR right before an LF is dropped.
      {"a\r\nb\r\n", "a\nb\n", "0:1@0 0:2@2"},
      {"\r\n", "\n", "0:1@0"},
      {"a\rb\r\r\n", "a\rb\r\n", "0:1@0"},
      {"a\rb", "a\rb", "0:1@0"},
      // A NUL cuts its line there, LF included.
      {"ab\0cd\nef\n"s, "abef\n", "0:1@0 0:2@2"},
      {"\0\nx\n"s, "x\n", "0:1@0 0:2@0"},
      {"  \0#include \"nosuch\"\n"s, "  ", "0:1@0"},
      // Lines cut at a NUL, empty ones among them, start where the line
      // before them ends.
      {"a\n\0\n\0\nb\0c"s, "a\nb", "0:1@0 0:2@2 0:3@2 0:4@2"},
      {"\0\n\0\n"s, "", "0:1@0 0:2@0"},
      // Directive lines are not stored, but they count: every line keeps
      // its number in the file.
      {"#define X\n a\n", " a\n", "0:2@0"},
      {"# include \"nosuch\"\nb\n", "b\n", "0:2@0"},
      {"x\n  \t#x\n   \n#\n\ny", "x\n   \n\ny", "0:1@0 0:3@2 0:5@6 0:6@7"},
      {"#a\n#b\n#c", "", ""},
  };
  for (const TextCase& c : cases) {
    Write("main.epl", c.file);
    SourceFiles files("main.epl");
    EXPECT_EQ(files.Text(), c.text) << c.file;
    EXPECT_EQ(Lines(files), c.lines) << c.file;
    EXPECT_EQ(files.Text().data()[files.Text().size()], '\0');
  }
}

TEST_F(SourceFilesTest, IncludesNestInReadingOrder) {
  Write("main.epl", "A\n#include \"b.epl\"\nC\n");
  Write("b.epl", "B1\n#include \"c.epl\"\nB2\n");
  Write("c.epl", "C1\n");
  SourceFiles files("main.epl");
  EXPECT_EQ(files.Text(), "A\nB1\nC1\nB2\nC\n");
  EXPECT_EQ(Lines(files), "0:1@0 1:1@2 2:1@5 1:3@8 0:3@11");
  ASSERT_EQ(files.GetSources(), 3);
  EXPECT_STREQ(files.GetSourceFilename(0), "main.epl");
  EXPECT_STREQ(files.GetSourceFilename(1), "b.epl");
  EXPECT_STREQ(files.GetSourceFilename(2), "c.epl");
  EXPECT_EQ(files.GetSourceFilename(3), nullptr);
}

// The lines of an included file that keep no LF (cut at a NUL, the last
// line of the file) run on into the lines that follow them in the text.
TEST_F(SourceFilesTest, IncludedLinesWithoutLineFeed) {
  Write("main.epl", "A\n#include \"b.epl\"\n#include \"c.epl\"\nC\n");
  Write("b.epl", "B1\0x\nB2"s);
  Write("c.epl", "\0\nC1"s);
  SourceFiles files("main.epl");
  EXPECT_EQ(files.Text(), "A\nB1B2C1C\n");
  EXPECT_EQ(Lines(files), "0:1@0 1:1@2 1:2@4 2:1@6 2:2@6 0:4@8");
}

TEST_F(SourceFilesTest, IncludeSpellings) {
  const std::string_view mains[] = {
      "#include \"b.epl\"\n",
      "#INCLUDE \"b.epl\"\n",
      "#Include\"b.epl\"\n",
      "   #include  \"b.epl\" anything after\n",
      "\t#include\t\"b.epl\"\r\n",
      "#include \"b.epl\"",
  };
  Write("b.epl", "B\n");
  for (std::string_view main : mains) {
    Write("main.epl", main);
    SourceFiles files("main.epl");
    EXPECT_EQ(files.Text(), "B\n") << main;
    EXPECT_EQ(files.GetSources(), 2) << main;
  }
}

// Errors of reading carry no location, but name the innermost "#include"
// line that led to them, counting every line of its file.
TEST_F(SourceFilesTest, ReadingErrorsCarryNoLocation) {
  struct ErrorCase {
    std::string main;
    std::string msg;
    std::string site;  // "FILE LINE"
  };
  const ErrorCase cases[] = {
      {"#includeb.epl\n", "#includeの構文が違います。", "main.epl 1"},
      {"#include\n", "#includeの構文が違います。", "main.epl 1"},
      {"#include b.epl\"\n", "#includeの構文が違います。", "main.epl 1"},
      {"#include \"b.epl\n", "#includeの構文が違います。", "main.epl 1"},
      {"#include \"b.epl\0\"\n"s, "#includeの構文が違います。", "main.epl 1"},
      {"x\n#include \"nosuch.epl\"\n", "ファイルが見つかりません 'nosuch.epl'", "main.epl 2"},
      {"#include \"\x8A\xBF.epl\"\n", "ファイルが見つかりません '漢.epl'", "main.epl 1"},
      {"#include \"\"\n", "ファイルが見つかりません ''", "main.epl 1"},
      {"#include \"dir\"\n", "フォルダはファイルとして読めません 'dir'", "main.epl 1"},
      {"x\n#include \"main.epl\"\n", "#includeするファイル数が多すぎます", "main.epl 2"},
      // "#" lines, blank lines and lines of a CR count; a line cut at a NUL
      // too; lines of included files do not.
      {"#x\n\n\r\n\0#\n#include \"b.epl\"\n#include \"nosuch\"\n"s,
       "ファイルが見つかりません 'nosuch'", "main.epl 6"},
      // Nested: the line in the file that holds it, named as written.
      {"\n#include \"sub/c.epl\"\n", "ファイルが見つかりません 'nosuch'", "sub/c.epl 3"},
      {"#include \"sub/d.epl\"\n", "#includeの構文が違います。", "sub/d.epl 2"},
  };
  std::filesystem::create_directory("dir");
  std::filesystem::create_directory("sub");
  Write("b.epl", "B\n");
  Write("sub/c.epl", "C\n#include \"b.epl\"\n#include \"nosuch\"\n");
  Write("sub/d.epl", "D\n#include\n");
  for (const ErrorCase& c : cases) {
    Error e = ReadError(c.main);
    EXPECT_EQ(e.msg, c.msg) << c.main;
    EXPECT_EQ(e.sitefname + " " + std::to_string(e.sitelineno), c.site) << c.main;
    // Every file here is opened by its name as written.
    EXPECT_EQ(e.sitepath, e.sitefname) << c.main;
    ExpectNoLocation(e);
  }
}

// An include not found relative to the working folder is read from the
// folder of the file that names it, the working folder first; the name is
// kept as written.
TEST_F(SourceFilesTest, IncludesAreFoundBesideTheFileThatNamesThem) {
  std::filesystem::create_directories("shows/inc");
  Write("shows/show.epl", "S\n#include \"inc/a.epl\"\n#include \"l.epl\"\n");
  Write("shows/inc/a.epl", "A\n#include \"b.epl\"\n");
  Write("shows/inc/b.epl", "B\n");
  Write("shows/l.epl", "L\n");
  SourceFiles files("shows/show.epl");
  EXPECT_EQ(files.Text(), "S\nA\nB\nL\n");
  EXPECT_STREQ(files.GetSourceFilename(1), "inc/a.epl");
  EXPECT_STREQ(files.GetSourceFilename(2), "b.epl");
  // The names they were opened by.
  EXPECT_STREQ(files.GetSourcePath(0), "shows/show.epl");
  EXPECT_STREQ(files.GetSourcePath(1), "shows/inc/a.epl");
  EXPECT_STREQ(files.GetSourcePath(2), "shows/inc/b.epl");
  EXPECT_STREQ(files.GetSourcePath(3), "shows/l.epl");
  EXPECT_EQ(files.GetSourcePath(4), nullptr);
  EXPECT_EQ(files.GetSourcePath(-1), nullptr);
  // An error of reading in a file found beside names the "#include" line
  // by the file's name as written and by the name it was opened by.
  Write("shows/inc/bad.epl", "\n\n#include \"nosuch.epl\"\n");
  Write("shows/bad.epl", "#include \"inc/bad.epl\"\n");
  try {
    SourceFiles bad("shows/bad.epl");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.sitefname, "inc/bad.epl");
    EXPECT_EQ(e.sitepath, "shows/inc/bad.epl");
    EXPECT_EQ(e.sitelineno, 3);
  }
  // Kept first: the working folder.
  Write("b.epl", "W\n");
  EXPECT_EQ(SourceFiles("shows/show.epl").Text(), "S\nA\nW\nL\n");
  // FindBeside: absolute names and names found in the working folder as
  // they are; a name found nowhere as written.
  EXPECT_EQ(files.FindBeside("l.epl", 0), "shows/l.epl");
  EXPECT_EQ(files.FindBeside("b.epl", 1), "b.epl");
  EXPECT_EQ(files.FindBeside("a.epl", 1), "shows/inc/a.epl");
  EXPECT_EQ(files.FindBeside("none.bmp", 1), "none.bmp");
  EXPECT_EQ(files.FindBeside("/none/l.epl", 0), "/none/l.epl");
  EXPECT_EQ(files.FindBeside("", 0), "");
  // The same from memory.
  const SourceFiles::FileMap map = {{"m/main.epl", "M\n#include \"x.epl\"\n"}, {"m/x.epl", "X\n"}};
  EXPECT_EQ(SourceFiles("m/main.epl", map).Text(), "M\nX\n");
}

// A file read as Shift-JIS whose bytes are UTF-8 holding characters of more
// than one byte is noted; ASCII, Shift-JIS and files read as UTF-8 are not.
TEST_F(SourceFilesTest, FilesThatLookLikeUtf8AreNoted) {
  Write("ascii.epl", "A\n");
  Write("sjis.epl", "$\x82\xA0\n");            // あ in Shift-JIS
  Write("utf8.epl", "$\xE3\x81\x82\n");         // あ in UTF-8
  Write("mark.epl", "\xEF\xBB\xBF$\xE3\x81\x82\n");  // with the byte order mark
  struct Case {
    std::string main;
    ScriptEncoding encoding;
    int source;
  };
  const Case cases[] = {
      {"#include \"ascii.epl\"\n", ScriptEncoding::ByMark, -1},
      {"#include \"sjis.epl\"\n", ScriptEncoding::ByMark, -1},
      {"#include \"mark.epl\"\n", ScriptEncoding::ByMark, -1},
      {"#include \"utf8.epl\"\n", ScriptEncoding::Utf8, -1},
      {"#include \"sjis.epl\"\n#include \"utf8.epl\"\n", ScriptEncoding::ByMark, 2},
      {"$\xE3\x81\x82\n#include \"utf8.epl\"\n", ScriptEncoding::ByMark, 0},
      // Valid UTF-8 up to a Shift-JIS character further on: not UTF-8.
      {"$\xE3\x81\x82\n$\x82\xA0\n", ScriptEncoding::ByMark, -1},
  };
  for (const Case& c : cases) {
    Write("main.epl", c.main);
    EXPECT_EQ(SourceFiles("main.epl", c.encoding).LooksLikeUtf8(), c.source) << c.main;
  }
}

TEST_F(SourceFilesTest, MainFileThatCannotBeRead) {
  std::filesystem::create_directory("dir");
  const std::pair<const char*, std::string> cases[] = {
      {"nosuch.epl", "ファイルが見つかりません 'nosuch.epl'"},
      {"dir", "フォルダはファイルとして読めません 'dir'"},
  };
  for (const auto& [name, msg] : cases) {
    try {
      SourceFiles files(name);
      ADD_FAILURE() << name;
    } catch (const Error& e) {
      EXPECT_EQ(e.msg, msg);
      ExpectNoLocation(e);
    }
  }
}

TEST_F(SourceFilesTest, HundredFilesAtMost) {
  std::string main;
  for (int i = 1; i <= 99; ++i) {
    std::string name = "f" + std::to_string(i) + ".epl";
    Write(name, "x\n");
    main += "#include \"" + name + "\"\n";
  }
  Write("main.epl", main);
  EXPECT_EQ(SourceFiles("main.epl").GetSources(), 100);
  // The 101st read fails on the count, before the file is looked for.
  Error e = ReadError(main + "#include \"nosuch.epl\"\n");
  EXPECT_EQ(e.msg, "#includeするファイル数が多すぎます");
}

TEST_F(SourceFilesTest, LastLineWithoutLineFeedRunsOn) {
  Write("b.epl", "x\n$abc");
  Write("main.epl", "#include \"b.epl\"\nX;\nY\n");
  SourceFiles files("main.epl");
  EXPECT_EQ(files.Text(), "x\n$abcX;\nY\n");
  EXPECT_EQ(Lines(files), "1:1@0 1:2@2 0:2@6 0:3@9");
  files.GetToken();
  const Token* text = files.GetToken();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->type, TokenType::TextStart);
  EXPECT_EQ(text->str, "abcX;");
  EXPECT_EQ(files.GetToken()->str, "Y");
}

TEST_F(SourceFilesTest, LongLineStaysOneLine) {
  std::string line = "a" + std::string(2047, ' ') + "#include \"nosuch\"";
  line += std::string(5000 - line.size(), 'y');
  Write("main.epl", line + "\nb\n");
  SourceFiles files("main.epl");
  EXPECT_EQ(files.Text(), line + "\nb\n");
  EXPECT_EQ(Lines(files), "0:1@0 0:2@5001");
  EXPECT_EQ(files.GetLineData(2048)->line, 1);
}

// Files are read a piece at a time (64 KiB): a line may span pieces.
TEST_F(SourceFilesTest, LinesSpanningPiecesOfTheFile) {
  std::string lng(200000, 'x');
  lng[65535] = '\r';  // a CR inside a line is kept
  Write("main.epl", "a\r\n" + lng + "\r\n#define X\n" + lng + "\0cut\nend"s);
  SourceFiles files("main.epl");
  EXPECT_EQ(files.Text(), "a\n" + lng + "\n" + lng + "end");
  EXPECT_EQ(Lines(files), "0:1@0 0:2@2 0:4@200003 0:5@400003");
}

// Many short lines over several pieces, of every length modulo 8 (lines
// are counted eight bytes at a time), plain pieces among pieces that hold
// a directive, a CR or a NUL: every line where it is in the file.
TEST_F(SourceFilesTest, ManyShortLinesOverPieces) {
  std::string file;
  std::string text;
  std::vector<std::size_t> starts;
  for (int i = 0; i < 60000; ++i) {
    std::string line(static_cast<std::size_t>(i % 13), static_cast<char>('a' + i % 26));
    starts.push_back(text.size());
    if (i == 20000) file += "#define X\n";  // not stored, but counted
    if (i == 30000) {
      file += line + "\r\n";
    } else if (i == 40000) {
      file += line + "\0cut\n"s;
    } else {
      file += line + "\n";
    }
    text += line + (i == 40000 ? "" : "\n");
  }
  Write("main.epl", file);
  SourceFiles files("main.epl");
  // Compared by their first difference: a diff of such texts takes long.
  std::string_view got = files.Text();
  std::size_t same = 0;
  while (same < got.size() && same < text.size() && got[same] == text[same]) ++same;
  ASSERT_EQ(same, text.size()) << "sizes " << got.size() << " " << text.size();
  ASSERT_EQ(got.size(), text.size());
  std::vector<SourceFiles::Line> lines = files.GetLines();
  for (std::size_t i = 0; i < 60000 && i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].line, static_cast<int>(i < 20000 ? i + 1 : i + 2)) << i;
    ASSERT_EQ(lines[i].pointer, static_cast<int>(starts[i])) << i;
  }
  EXPECT_EQ(lines.size(), 60000u);
}

// A line cut by a NUL keeps nothing after the NUL, even across pieces,
// so that a file of NUL bytes costs no memory.
TEST_F(SourceFilesTest, BytesAfterANulAreSkippedAcrossPieces) {
  std::string x(70000, 'x');
  Write("main.epl", x + "\0"s + std::string(200000, 'y') + "\n" + x + "\nz");
  SourceFiles files("main.epl");
  EXPECT_EQ(files.Text(), x + x + "\nz");
  EXPECT_EQ(Lines(files), "0:1@0 0:2@70000 0:3@140001");
}

// The text read from all files together is bounded: a file larger than
// what is left is refused from its size, a device as it is read.
TEST_F(SourceFilesTest, TextOfAllFilesIsBounded) {
  const std::string too = "ファイルが大きすぎます '";
  const std::string why = "' (スクリプトとインクルードファイルは合わせて 1 GiB まで)";
  Write("b.epl", std::string(40000, 'b'));
  Write("main.epl", "#include \"b.epl\"\n#include \"b.epl\"\n");
  EXPECT_EQ(SourceFiles("main.epl", 100000).TextRead(), 34u + 2 * 40000);
  struct Case { const char* script; size_t limit; std::string msg; };
  const Case cases[] = {
      {"#include \"b.epl\"\n#include \"b.epl\"\n#include \"b.epl\"\n", 100000,
       too + "b.epl" + why},
      {"#include \"/dev/zero\"\n", 1 << 20, too + "/dev/zero" + why},
      {"x\n", 1, too + "main.epl" + why},
  };
  for (const Case& c : cases) {
    Write("main.epl", c.script);
    try {
      SourceFiles files("main.epl", c.limit);
      ADD_FAILURE() << c.script << ": accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.msg, c.msg);
      EXPECT_EQ(e.type, Error::error);
    }
  }
}

// Files served from memory read as the same files on disk do.
TEST_F(SourceFilesTest, FilesServedFromMemoryReadAsFilesOnDisk) {
  const SourceFiles::FileMap files = {
      {"main.epl", "a\r\n#include \"b.epl\"\nc\0d\nlast"s},
      {"b.epl", "b1\n#include \"c.epl\"\n" + std::string(70000, 'b')},
      {"c.epl", ""},
  };
  for (const auto& [name, bytes] : files) Write(name, bytes);
  SourceFiles disk("main.epl");
  SourceFiles memory("main.epl", files);
  EXPECT_EQ(memory.Text(), disk.Text());
  EXPECT_EQ(Lines(memory), Lines(disk));
  EXPECT_EQ(memory.GetSources(), 3);
  // Every byte read counts, also the CR, the directives and the bytes after
  // a NUL that are not stored.
  EXPECT_EQ(memory.TextRead(), disk.TextRead());
  EXPECT_EQ(disk.TextRead(), files.at("main.epl").size() + files.at("b.epl").size());
  EXPECT_EQ(memory.GetFileIdentities()[1].ino, 0u);  // b.epl is first in the map

  const SourceFiles::FileMap missing = {{"main.epl", "#include \"gone.epl\"\n"}};
  try {
    SourceFiles sources("main.epl", missing);
    ADD_FAILURE() << "gone.epl was found";
  } catch (const Error& e) {
    EXPECT_EQ(e.msg, "ファイルが見つかりません 'gone.epl'");
  }
}

// Files from memory over the file system: a name found in the map, as
// written or beside the file that names it, is read from there as UTF-8;
// any other from disk by the file's own rule (Shift-JIS here).
TEST_F(SourceFilesTest, FilesFromMemoryOverTheFileSystem) {
  std::filesystem::create_directories("m");
  Write("m/main.epl", "on disk\n");
  Write("m/disk.epl", "$\x82\xA0\n#include \"y.epl\"\n");  // あ in Shift-JIS
  Write("m/y.epl", "Y on disk\n");
  const SourceFiles::FileMap open = {
      {"m/main.epl", "$\xE3\x81\x82\n#include \"disk.epl\"\n#include \"y.epl\"\n"},
      {"m/y.epl", "$\xE3\x81\x84\n"},  // い in UTF-8
  };
  SourceFiles files("m/main.epl", open, ScriptEncoding::Utf8, ScriptEncoding::ByMark);
  EXPECT_EQ(files.Text(), "$\x82\xA0\n$\x82\xA0\n$\x82\xA2\n$\x82\xA2\n");
  ASSERT_EQ(files.GetSources(), 4);
  EXPECT_STREQ(files.GetSourceFilename(1), "disk.epl");
  EXPECT_STREQ(files.GetSourcePath(0), "m/main.epl");
  EXPECT_STREQ(files.GetSourcePath(1), "m/disk.epl");
  EXPECT_STREQ(files.GetSourcePath(2), "m/y.epl");
  EXPECT_EQ(files.GetSourcePath(4), nullptr);
  EXPECT_EQ(files.GetSourcePath(-1), nullptr);
  EXPECT_EQ(files.GetFileIdentities()[0].dev, 0u);  // from memory
  EXPECT_NE(files.GetFileIdentities()[1].ino, 0u);  // from disk
  EXPECT_TRUE(files.ReadErrors().empty());
  // A name in neither is not found; the map alone keeps its old rule.
  const SourceFiles::FileMap gone = {{"m/main.epl", "#include \"gone.epl\"\n"}};
  EXPECT_THROW(SourceFiles("m/main.epl", gone, ScriptEncoding::Utf8, ScriptEncoding::ByMark),
               Error);
  const SourceFiles::FileMap alone = {{"m/main.epl", "#include \"disk.epl\"\n"}};
  EXPECT_THROW(SourceFiles("m/main.epl", alone), Error);
}

TEST_F(SourceFilesTest, ForwardSearchAgreesWithTheBinarySearch) {
  Write("main.epl", "a\n#include \"b.epl\"\nbb\n\n#x\ncc\n");
  Write("b.epl", "1\n22\n#include \"c.epl\"\n333\n");
  Write("c.epl", "c");  // no LF: runs on into b.epl's next line
  SourceFiles files("main.epl");
  const int size = static_cast<int>(files.Text().size());
  std::size_t hint = 0;
  // Forward over every position, then back to the start, then a jump.
  std::vector<int> positions;
  for (int pos = -1; pos <= size + 1; ++pos) positions.push_back(pos);
  positions.insert(positions.end(), {0, 5, 2, size});
  for (int pos : positions) {
    SourceFiles::Line found{};
    ASSERT_TRUE(files.GetLineDataFrom(pos, hint, found));
    std::optional<SourceFiles::Line> expected = files.GetLineData(pos);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(found.source, expected->source) << pos;
    EXPECT_EQ(found.line, expected->line) << pos;
    EXPECT_EQ(found.pointer, expected->pointer) << pos;
  }
  // Directive lines are not stored, but they count.
  EXPECT_EQ(Lines(files), "0:1@0 1:1@2 1:2@4 2:1@7 1:4@8 0:3@12 0:4@15 0:6@16");
}

TEST_F(SourceFilesTest, RecordsTheIdentityOfEveryFileRead) {
  Write("main.epl", "#include \"b.epl\"\n#include \"b.epl\"\n");
  Write("b.epl", "B\n");
  SourceFiles files("main.epl");
  const auto& ids = files.GetFileIdentities();
  ASSERT_EQ(ids.size(), 3u);
  const char* names[] = {"main.epl", "b.epl", "b.epl"};
  for (size_t i = 0; i < ids.size(); ++i) {
    struct stat st;
    ASSERT_EQ(stat(names[i], &st), 0);
    EXPECT_EQ(ids[i].dev, static_cast<uint64_t>(st.st_dev));
    EXPECT_EQ(ids[i].ino, static_cast<uint64_t>(st.st_ino));
  }
  EXPECT_NE(ids[0].ino, ids[1].ino);
}

TEST_F(SourceFilesTest, GetLineDataFindsTheLastLineStartingAtOrBefore) {
  // Lines at 0, 3, 6 and (the NUL-cut line being empty) 6 again.
  Write("main.epl", "ab\ncd\n\0\nef"s);
  SourceFiles files("main.epl");
  ASSERT_EQ(Lines(files), "0:1@0 0:2@3 0:3@6 0:4@6");
  const std::pair<int, int> cases[] = {{-1, 1}, {0, 1}, {2, 1}, {3, 2},
                                       {5, 2},  {6, 4}, {7, 4}, {100, 4}};
  for (auto [pos, line] : cases) {
    ASSERT_TRUE(files.GetLineData(pos).has_value());
    EXPECT_EQ(files.GetLineData(pos)->line, line) << pos;
  }
}

TEST_F(SourceFilesTest, ErrorMessageLocatesThePosition) {
  Write("main.epl", "x\n#include \"b.epl\"\ny\n");
  Write("b.epl", "1\n2\n3\n4\n5\n6\nline7 text\n8\n");
  SourceFiles files("main.epl");
  int line7 = static_cast<int>(files.Text().find("line7"));
  try {
    files.ErrorMessage("メッセージ", Error::warnning, line7 + 5);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.msg, "メッセージ");
    EXPECT_EQ(e.type, Error::warnning);
    EXPECT_STREQ(e.fname, "b.epl");
    EXPECT_EQ(e.fname, files.GetSourceFilename(1));
    EXPECT_EQ(e.lineno, 7);
    EXPECT_EQ(e.point, 5);
    EXPECT_EQ(e.line, files.Text().data() + line7);
  }
}

TEST_F(SourceFilesTest, ErrorMessageAtTheReadPosition) {
  Write("main.epl", "a\nbc d\n");
  SourceFiles files("main.epl");
  files.GetToken();
  files.GetToken();  // "bc", leaving the read position at offset 4
  try {
    files.ErrorMessage("m", Error::fatal);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.type, Error::fatal);
    EXPECT_STREQ(e.fname, "main.epl");
    EXPECT_EQ(e.lineno, 2);
    EXPECT_EQ(e.point, 2);
  }
}

TEST_F(SourceFilesTest, EmptyMainFileGivesErrorsWithoutLine) {
  Write("main.epl", "");
  SourceFiles files("main.epl");
  EXPECT_FALSE(files.GetLineData(0).has_value());
  EXPECT_EQ(files.GetToken(), nullptr);
  EXPECT_EQ(files.GetSources(), 1);
  try {
    files.ErrorMessage("m", Error::error, 0);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.msg, "m");
    ExpectNoLocation(e);
  }
}

}  // namespace
