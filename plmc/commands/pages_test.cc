// The page commands, compiled in process: records and diagnostics of each
// argument form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plmc/commands/testing/handler_fixture.h"

namespace plmtest {
namespace {

using PagesTest = HandlerTest;

const std::string kPageRange = "値がオーバーしています 値域 = 0.000000～32767.000000";

TEST_F(PagesTest, AllocatePage) {
  Run({
      {"AllocatePage(3);\n", {"0 +0 AllocateScreen scr=3 size=640x480 transparent=0"}, {}},
      {"AllocPage(3, 320, 200);\n", {"0 +0 AllocateScreen scr=3 size=320x200 transparent=0"}, {}},
      {"AllocatePage(3, 320, 200, 1);\n", {"0 +0 AllocateScreen scr=3 size=320x200 transparent=1"}, {}},
      // Empty places stand for their defaults; the height must follow a width.
      {"AllocatePage(,,,);\n", {"0 +0 AllocateScreen scr=0 size=640x480 transparent=0"}, {}},
      {"AllocatePage(3, 320);\n", {}, {"2:19: " + kMissing}},
      {"AllocatePage();\n", {}, {"2:13: " + kMissing}},
      {"AllocatePage(32768);\n", {}, {"2:13: " + kPageRange}},
      {"AllocatePage(1, 65536, 1);\n",
       {}, {"2:16: 値がオーバーしています 値域 = 0.000000～65535.000000"}},
      {"AllocatePage(1, 2, 3, 256);\n",
       {}, {"2:22: 値がオーバーしています 値域 = 0.000000～255.000000"}},
      {"AllocatePage(1, 2, 3, 4, 5);\n", {}, {"2:25: " + kSurplus}},
      {"AllocatePage(\"a\");\n", {}, {"2:13: " + kMissing}},
  });
}

// Pages are freed as they are read: a bad argument leaves the ones before.
TEST_F(PagesTest, FreePage) {
  Run({
      {"FreePage(1, 2, 3);\n",
       {"0 +0 FreeScreen scr=1", "0 +0 FreeScreen scr=2", "0 +0 FreeScreen scr=3"}, {}},
      {"FreePage(1, 2, 40000);\n",
       {"0 +0 FreeScreen scr=1", "0 +0 FreeScreen scr=2"}, {"2:15: " + kPageRange}},
      {"FreePage();\n", {}, {"2:9: " + kMissing}},
      {"FreePage(1,);\n", {"0 +0 FreeScreen scr=1"}, {}},
      {"FreePage(1,,2);\n", {"0 +0 FreeScreen scr=1"}, {"2:11: " + kMissing}},
  });
}

// DisplayPage writes nothing itself: the repaint of its time slot (here
// the last, repainted when the compilation ends) lays the new pages into
// the display screen, the whole screen, bottom first.
TEST_F(PagesTest, DisplayPage) {
  Run({
      {"DisplayPage(2);\n",
       {"0 +0 Move src=2 dest=65535 mask=255 trp=0 srcr=(0,0)-(639,479) destp=(0,0)",
        "0 +0 StoreVRAM scr=65535 p=(0,0) p2=(0,0) p3=(640,480)"},
       {}},
      {"DPage(1, 2, 3, 4);\n",
       {"0 +0 Move src=1 dest=65535 mask=255 trp=0 srcr=(0,0)-(639,479) destp=(0,0)",
        "0 +0 Move src=2 dest=65535 mask=255 trp=1 srcr=(0,0)-(639,479) destp=(0,0)",
        "0 +0 Move src=3 dest=65535 mask=255 trp=1 srcr=(0,0)-(639,479) destp=(0,0)",
        "0 +0 Move src=4 dest=65535 mask=255 trp=1 srcr=(0,0)-(639,479) destp=(0,0)",
        "0 +0 StoreVRAM scr=65535 p=(0,0) p2=(0,0) p3=(640,480)"},
       {}},
      // A fifth page is one too many, but the four are stored.
      {"DisplayPage(1, 2, 3, 4, 5);\nDisplayPage(6, 7);\nDisplayPage(8, 9, 40000);\n"
       "",
       {"0 +0 Move src=8 dest=65535 mask=255 trp=0 srcr=(0,0)-(639,479) destp=(0,0)",
        "0 +0 Move src=9 dest=65535 mask=255 trp=1 srcr=(0,0)-(639,479) destp=(0,0)",
        "0 +0 StoreVRAM scr=65535 p=(0,0) p2=(0,0) p3=(640,480)"},
       {"2:24: " + kSurplus, "4:18: " + kPageRange}},
      {"DisplayPage();\n", {}, {"2:12: " + kMissing}},
  });
}

TEST_F(PagesTest, ActivePage) {
  // The page drawn on follows ActivePage, and only a displayed one is
  // repainted.
  Run({
      {"APage(3);\nDrawPicture(\"p.png\", 0, 0, 1, 1, 5, 5);\n",
       {"0 +0 AllocateScreenWithLoad scr=65532 pal=65535 file=\"p.png\"",
        "0 +0 Move src=65532 dest=3 mask=255 trp=0 srcr=(0,0)-(1,1) destp=(5,5)",
        "0 +0 FreeScreen scr=65532"},
       {}},
      {"ActivePage(3, 4);\nDrawPicture(\"p.png\", 0, 0, 1, 1, 5, 5);\n",
       {"0 +0 AllocateScreenWithLoad scr=65532 pal=65535 file=\"p.png\"",
        "0 +0 Move src=65532 dest=3 mask=255 trp=0 srcr=(0,0)-(1,1) destp=(5,5)",
        "0 +0 FreeScreen scr=65532"},
       {"2:14: " + kSurplus}},
      {"ActivePage();\n", {}, {"2:11: " + kMissing}},
  });
}

}  // namespace
}  // namespace plmtest
