// The watermark plug-in loaded by the print dialog and driven through its window: the stored
// list of printer T, written by another program, offered in the panel and carried by the job.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "VRT-CocoaPDE/WatermarkPDE/testing/BmpCheck.h"
#include "platform/defaults/CFPreferences.h"
#include "platform/print/testing/PrivateScheduler.h"
#include "platform/spawn/ChildProcess.h"

namespace {

namespace testing = trav::watermark::testing;
// Put before each entry's name by entry(), so the tests write just the part that starts with
// WMARK.
const std::string kPrefix = "com.korvalen.nd.kqm.printsettings.";

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// MFP_SOURCE_DIR has to be set, as a string cannot be made from a null pointer.
std::string source(const std::string& path) {
    return std::string(std::getenv("MFP_SOURCE_DIR")) + "/" + path;
}

// A failing program marks the test as failed and shows its output, but the test goes on with
// whatever was printed.
std::string run(const std::string& program, const std::vector<std::string>& args) {
    const auto ran =
        platform::spawn::runCapturingOutput(program, args, std::chrono::seconds(90), 1 << 20);
    EXPECT_EQ(ran.exitStatus, 0) << program << "\n" << ran.output;
    return ran.output;
}

// With -c the script finds the first of the arguments in sys.argv[1].
std::string python(const std::string& script, std::vector<std::string> args) {
    args.insert(args.begin(), {"-c", script});
    return run(std::getenv("MFP_PYTHON3"), args);
}

// The value of `key` in the dump's "key<TAB>value" lines; "<none>" when it has none.
std::string dumped(const std::string& dump, const std::string& key) {
    // The line break in front ties the key to the start of a line, so it cannot match as the tail
    // of a longer key. The dump gets one too, so that its first line can match.
    const std::string line = "\n" + key + "\t";
    const auto at = ("\n" + dump).find(line);
    if (at == std::string::npos) return "<none>";
    // The searched text is one character longer than the dump, hence the minus one. In "k<TAB>v"
    // the match is at 0 and the line has 3 characters, so the value starts at 2. On a last line
    // without a line break, the count runs past the end and substr stops there.
    const auto from = at + line.size() - 1;
    return dump.substr(from, dump.find('\n', from) - from);
}

std::string entry(const std::string& dump, const std::string& name) {
    return dumped(dump, kPrefix + name);
}

// A text written as "/" and the decimal value of each byte, as the printer reads it back.
std::string unescaped(const std::string& text) {
    std::string bytes;
    std::istringstream groups(text);
    // "/66/77" splits into an empty group, "66" and "77". The empty one before the first slash is
    // skipped, and the other two give "BM".
    for (std::string group; std::getline(groups, group, '/');) {
        if (!group.empty()) bytes += static_cast<char>(std::stoi(group));
    }
    return bytes;
}

// One stored watermark as the edit window leaves it: name, text, path, type, font, size, unit,
// positions in tenths of an inch and in millimetres.
struct Stored {
    // All fields are text because the stored arrays hold strings. With unit "0" the offsets come
    // from h and v, with "1" from hmm and vmm.
    std::string name, text, path, type, font, unit, h, v, hmm, vmm;
};

// Gives every test a folder of its own for the preferences, the temporary files, the script and
// the output. The dialog runs as a child process whose environment points there, so what one run
// stores or remembers is found by the next run of the same test and by no other test.
class WatermarkPlugIn : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mfp-wm-plugin-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        // The host's preferences of any application, current user and host, as it finds them.
        ::setenv("XDG_DATA_HOME", (folder_ + "/user").c_str(), 1);
        // Comes after the variable is set and before the path is asked for, so that store_ lies in
        // this test's folder.
        platform::CFPreferencesResetForTesting();
        store_ = *platform::CFPreferencesDomainPath(platform::kCFPreferencesAnyApplication,
                                                    platform::kCFPreferencesCurrentUser,
                                                    platform::kCFPreferencesCurrentHost);
        std::filesystem::create_directories(folder_ + "/tmp");
        // mkdtemp makes the folder with mode 0700. Other users must be able to pass through it to
        // reach the picture copies in tmp below.
        std::filesystem::permissions(folder_, std::filesystem::perms(0755));
        // Open to everyone with the sticky bit, as /tmp is. The execute bit for others is also
        // what makes the plug-in accept the folder as TMPDIR; otherwise the copies would go to
        // /tmp and bmpCopies() would miss them.
        std::filesystem::permissions(folder_ + "/tmp", std::filesystem::perms(01777));
        // A copy, because one test deletes the picture.
        std::filesystem::copy_file(source("testdata/watermark/photo.jpg"), folder_ + "/photo.jpg");
        ppd_ = source("testdata/watermark/wm.ppd");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The eighteen arrays of printer T, written with python's plistlib.
    void storeList(const std::vector<Stored>& list) {
        // Each row follows the order of the script's keys: ten values from Stored and eight fixed
        // ones. The fixed ones are an opaque red, size 36, angle 45, density 50 and scale 100.
        std::ostringstream rows;
        for (const Stored& s : list) {
            rows << "[" << quoted(s.name) << "," << quoted(s.text) << "," << quoted(s.path) << ","
                 << quoted(s.type) << ",'1.000000','0.000000','0.000000','1.000000',"
                 << quoted(s.font) << ",'36.000000','45','50','100'," << quoted(s.unit) << ","
                 << quoted(s.h) << "," << quoted(s.v) << "," << quoted(s.hmm) << ","
                 << quoted(s.vmm) << "],\n";
        }
        // The comprehension turns the rows into columns: array i takes element i of every row. One
        // watermark is thus spread over eighteen arrays at the same index, and the arrays must
        // stay equally long.
        const std::string script =
            "import plistlib,os,sys\n"
            "keys=['NAME','TEXT','PATH','TYPE','RED','GREEN','BLUE','ALPHA','FONTNAME','SIZE',"
            "'ANGEL','DENSITY','SCALE','SIZERADIO','HOFFSET','VOFFSET','HMMOFFSET','VMMOFFSET']\n"
            "rows=[" +
            rows.str() +
            "]\n"
            "d={'T'+'WMARK'+k+'ARRAYReference':[r[i] for r in rows] for i,k in enumerate(keys)}\n"
            "os.makedirs(os.path.dirname(sys.argv[1]),exist_ok=True)\n"
            "plistlib.dump(d,open(sys.argv[1],'wb'))\n";
        python(script, {store_});
    }

    // Makes a Python literal: It's becomes 'It\'s'. Backslashes are doubled for the same reason,
    // or Python would read them as escapes.
    static std::string quoted(const std::string& text) {
        std::string out = "'";
        for (const char c : text) {
            if (c == '\'' || c == '\\') out += '\\';
            out += c;
        }
        return out + "'";
    }

    // The dialog on the PPD with the script's lines after opening the watermark panel; prints
    // to a file and answers the job's options as dumped.
    std::string printWith(const std::string& lines, const std::string& ppd = "") {
        // The given lines run between the opening of the panel and the click that prints. The
        // stream is a temporary, closed at the end of the statement, so the script is complete on
        // disk before the dialog starts.
        std::ofstream(folder_ + "/script") << "wait Print\nselect Print panelMenu Watermark\n"
                                           << lines << "click Print print\n";
        // env sets these variables for the dialog alone and passes on the rest of this process's
        // environment. The printer id is T on every call, so a later run finds the settings an
        // earlier one left.
        run("/usr/bin/env",
            {"XDG_DATA_HOME=" + folder_ + "/user", "TMPDIR=" + folder_ + "/tmp",
             "UI_SCRIPT=" + folder_ + "/script", std::getenv("MFP_PRINT_DIALOG_HOST"), "--ppd",
             ppd.empty() ? ppd_ : ppd, "--printer-id", "T", "--device-uri", "socket://127.0.0.1",
             "--destination", "file", "--output", folder_ + "/out.pdf", "--dump-options",
             folder_ + "/o.txt"});
        return read(folder_ + "/o.txt");
    }

    // The picture copies made in the temporary folder.
    std::size_t bmpCopies() const {
        // The folder is given to the dialog as TMPDIR, so comparing counts before and after a run
        // shows whether that run made a copy.
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/tmp")) {
            count += entry.is_regular_file() ? 1 : 0;
        }
        return count;
    }

    // The same through the private scheduler's queue T: the options its filter was given.
    std::string printToQueue(platform::print::testing::PrivateScheduler& scheduler,
                             const std::string& lines) {
        // No PPD and no output file are named here: the dialog gets the printer from the queue,
        // and the options come back from the scheduler instead of a dump.
        std::ofstream(folder_ + "/script") << "wait Print\nselect Print panelMenu Watermark\n"
                                           << lines << "click Print print\n";
        const std::string output =
            run("/usr/bin/env",
                {"XDG_DATA_HOME=" + folder_ + "/user", "TMPDIR=" + folder_ + "/tmp",
                 "CUPS_SERVER=" + scheduler.server(), "UI_SCRIPT=" + folder_ + "/script",
                 std::getenv("MFP_PRINT_DIALOG_HOST"), "--queue", "T"});
        // The job id is the line of digits the host prints.
        int job = 0;
        // The trailing underscore keeps the stream apart from the parameter called lines.
        std::istringstream lines_(output);
        for (std::string line; std::getline(lines_, line);) {
            // A line counts just when every character is a digit; if there are several, the last
            // one wins.
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
                job = std::stoi(line);
            }
        }
        // Still 0 when no such line was printed, which means no job was made.
        EXPECT_GT(job, 0) << output;
        return scheduler.jobOptions(job, std::chrono::seconds(30)).value_or("");
    }

    std::string storedXml() {
        // Converted to XML so that the tests can search the file as text, whichever plist format
        // it was saved in.
        return run("/usr/bin/plistutil", {"-i", store_, "-f", "xml", "-o", "-"});
    }

    std::string folder_, store_, ppd_;
};

// 15 tenths of an inch are 1.5 inches, so the job must carry 108 points. The apostrophe tests the
// quoting on the way.
const Stored kItIs{"It's", "It's", "", "0", "Courier", "0", "15", "0", "0", "0"};
// The text has parentheses of its own. 60 tenths of an inch would be 432 points, more than the
// page allows on one side of its middle.
const Stored kWide{"Wide", "(A)", "", "0", "Helvetica", "0", "60", "0", "0", "0"};
// One character of three UTF-8 bytes, then a backslash and a tilde. The unit is "1", so the -500
// counts as millimetres: about -1417 points, far beyond the page.
const Stored kLow{"Low", "\xE6\x97\xA5\\~", "", "0", "HeiseiMin-W3-78-RKSJ-H", "1", "0", "0", "0",
                  "-500"};
// The font is one the printer does not have.
const Stored kABC{"ABC", "ABC", "", "0", "Foo", "0", "0", "0", "0", "0"};

// Prints once for each watermark and compares the entries of the job with the table; each row
// lists what is special to that watermark, and the first row nearly the whole set.
TEST_F(WatermarkPlugIn, TextWatermarksCarryTheirEntries) {
    storeList({kItIs, kWide, kLow, kABC});
    struct Case {
        std::string item;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    // Names are the hexadecimal bytes: 49 74 27 73 is It's. The text is a PostScript string in
    // parentheses, here with each byte in decimal: 40 and 41 are the outer parentheses, and 92 is
    // the backslash before the inner ones of "(A)". The offsets that are too large end one point
    // short of half the paper: 612 / 2 - 1 = 305 across and 792 / 2 - 1 = 395 down.
    const Case cases[] = {
        {"It's",
         {{"WMARKNameTicket", "49742773"},
          {"WMARKTextTicket", "/40/73/116/39/115/41"},
          {"WMARKFontTicket", "Courier"},
          {"WMARKFontTypeTicket", "0"},
          {"WMARKhOffsetTicket", "108.00"},
          {"WMARKvOffsetTicket", "0.00"},
          {"WMARKTypeTicket", "0"},
          {"WMARKColorRTicket", "1.000000"},
          {"WMARKFontSizeTicket", "36.000000"},
          {"WMARKAngleTicket", "45"},
          {"WMARKDensityTicket", "50"},
          {"WMARKScaleTicket", "100"},
          {"WMARKOrientationTicket", "1"},
          {"WMARKPaperHeightTicket", "792"},
          {"WMARKPaperWidthTicket", "612"},
          {"WMARKOptionsTicket", "1"},
          {"WMARKFilePathTicket", "<none>"}}},
        {"Wide",
         {{"WMARKTextTicket", "/40/92/40/65/92/41/41"},
          {"WMARKFontTicket", "Helvetica"},
          {"WMARKhOffsetTicket", "305.00"}}},
        // Japanese: hexadecimal Shift_JIS X0213, "\" and "~" as their own bytes.
        {"Low",
         {{"WMARKTextTicket", "<93fa5c7e>"},
          {"WMARKFontTypeTicket", "1"},
          {"WMARKFontTicket", "HeiseiMin-W3-78-RKSJ-H"},
          {"WMARKvOffsetTicket", "-395.00"}}},
        // A font the printer lacks prints as Courier.
        {"ABC", {{"WMARKNameTicket", "414243"}, {"WMARKFontTicket", "Courier"}}},
    };
    for (const Case& c : cases) {
        // The item is quoted in the script because a name may hold characters such as the
        // apostrophe.
        const std::string dump = printWith("select Print #1003 \"" + c.item + "\"\n");
        for (const auto& [name, value] : c.entries) {
            EXPECT_EQ(entry(dump, name), value) << c.item << " " << name;
        }
        // The measured size, in points scaled by the printer font's rates.
        EXPECT_GT(std::atof(entry(dump, "WMARKWidthTicket").c_str()), 0.0) << c.item;
        EXPECT_GT(std::atof(entry(dump, "WMARKHeightTicket").c_str()), 0.0) << c.item;
    }
}

// With nothing chosen the job still carries an empty name and the state of the panel's two
// controls, and no other watermark entry.
TEST_F(WatermarkPlugIn, NoneWritesOnlyTheControlsEntries) {
    storeList({kItIs});
    const std::string dump = printWith("");
    std::istringstream lines(dump);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        // Gathers whatever starts with WMARK, so that an entry nobody expected also breaks the
        // comparison below.
        if (line.starts_with(kPrefix + "WMARK")) names.push_back(line);
    }
    // Sorted so that the order of the dump does not matter.
    std::sort(names.begin(), names.end());
    // A line that ends in the tab is an entry with an empty value, which differs from a missing
    // entry.
    EXPECT_EQ(names, (std::vector<std::string>{kPrefix + "WMARKNameTicket\t",
                                               kPrefix + "WMARKOnlyFirstTicket\t0",
                                               kPrefix + "WMARKOptionsTicket\t1"}))
        << dump;
}

// Follows a picture from the stored list to the BMP copy and the job's entries, then prints again
// after the picture is gone.
TEST_F(WatermarkPlugIn, PictureWatermarkGoesAsABmpOthersCanRead) {
    storeList(
        {kItIs, {"Photo", "photo.jpg", folder_ + "/photo.jpg", "1", "", "0", "0", "0", "0", "0"}});
    const std::string dump = printWith("select Print #1003 Photo\n");
    // The path is written as decimal bytes and has to be turned back before the file can be looked
    // at.
    const std::string bmp = unescaped(entry(dump, "WMARKFilePathTicket"));
    // An assertion, because the checks that follow open the file at this path.
    ASSERT_EQ(std::filesystem::path(bmp).parent_path(), folder_ + "/tmp") << dump;
    EXPECT_EQ(run("/usr/bin/stat", {"-c", "%a", bmp}), "644\n");
    EXPECT_EQ(python(testing::kBmpCheckScript, {bmp}), testing::kPhotoBmpCheck);
    // 90 x 60 pixels at 144 dots an inch.
    EXPECT_EQ(entry(dump, "WMARKWidthTicket"), "45.000000");
    // 60 pixels x 72 / 144 = 30 points.
    EXPECT_EQ(entry(dump, "WMARKHeightTicket"), "30.000000");
    EXPECT_EQ(entry(dump, "WMARKhOffsetTicket"), "0.00");
    // A picture watermark carries a path in place of a text.
    EXPECT_EQ(entry(dump, "WMARKTextTicket"), "<none>");
    EXPECT_EQ(entry(dump, "WMARKTypeTicket"), "1");

    // A picture whose file went restores as None and makes no copy. (The job's remembered
    // settings still hold the last job's entries; with an empty name they describe nothing.)
    const std::size_t copies = bmpCopies();
    // The copies were counted just before, while the settings of printer T still name Photo. The
    // next run therefore tries to restore it and finds no file.
    std::filesystem::remove(folder_ + "/photo.jpg");
    EXPECT_EQ(entry(printWith(""), "WMARKNameTicket"), "");
    EXPECT_EQ(bmpCopies(), copies);
}

// Prints twice without touching the panel the second time: what the second job carries can come
// just from the settings the first one left.
TEST_F(WatermarkPlugIn, ChosenWatermarkIsRestoredFromTheRememberedSettings) {
    storeList({kItIs, kWide, kABC});
    const std::string first = printWith(
        "select Print #1003 ABC\nselect Print #1008 \"Behind the page\"\nclick Print #1009\n");
    EXPECT_EQ(entry(first, "WMARKNameTicket"), "414243");
    // "Behind the page" gives 2, where an untouched list gives 1.
    EXPECT_EQ(entry(first, "WMARKOptionsTicket"), "2");
    EXPECT_EQ(entry(first, "WMARKOnlyFirstTicket"), "1");
    // The printer's remembered settings hold 414243: the list restores value 4, ABC.
    const std::string dump = printWith("");
    EXPECT_EQ(entry(dump, "WMARKNameTicket"), "414243");
    // This text comes as plain characters between parentheses, unlike that of It's, which is
    // written byte by byte.
    EXPECT_EQ(entry(dump, "WMARKTextTicket"), "(ABC)");
    EXPECT_EQ(entry(dump, "WMARKOnlyFirstTicket"), "1");
}

TEST_F(WatermarkPlugIn, TextOnlyPrinterNeitherOffersNorRestoresAPicture) {
    storeList({{"Photo", "photo.jpg", folder_ + "/photo.jpg", "1", "", "0", "0", "0", "0", "0"}});
    // The first run uses the usual PPD, so that Photo is what the printer's settings remember: 50
    // 68 6f 74 6f.
    EXPECT_EQ(entry(printWith("select Print #1003 Photo\n"), "WMARKNameTicket"), "50686f746f");
    const std::size_t copies = bmpCopies();
    const std::string textOnly = folder_ + "/text-only.ppd";
    std::string ppd = read(ppd_);
    // Both words have twelve characters. If the PPD lacked the first one, find would give npos and
    // replace would throw, so the test cannot go on with an unchanged PPD.
    ppd.replace(ppd.find("Default01-WM"), 12, "Default00-WM");
    std::ofstream(textOnly) << ppd;
    // The printer id is still T, so the remembered Photo is there to be restored, and the empty
    // name shows that it was refused.
    EXPECT_EQ(entry(printWith("", textOnly), "WMARKNameTicket"), "");
    EXPECT_EQ(bmpCopies(), copies);
}

TEST_F(WatermarkPlugIn, DeleteRemovesTheChosenRecordFromAllArrays) {
    storeList({kItIs, kWide, kABC});
    // #1005 is the delete button, which acts on the item chosen in list #1003.
    const std::string dump = printWith("select Print #1003 ABC\nclick Print #1005\n");
    // After the deletion no watermark is chosen, so the job is printed as with None.
    EXPECT_EQ(entry(dump, "WMARKNameTicket"), "");
    const std::string xml = storedXml();
    // ABC is both the name and the text of the record, so this covers two of the arrays.
    EXPECT_EQ(xml.find("<string>ABC</string>"), std::string::npos) << xml;
    // The line breaks and tabs are matched as plistutil writes them. The two records left must
    // keep their order.
    EXPECT_NE(xml.find("<key>TWMARKNAMEARRAYReference</key>\n\t<array>\n\t\t<string>It's"
                       "</string>\n\t\t<string>Wide</string>\n\t</array>"),
              std::string::npos)
        << xml;
    // A second array shows that the same index was removed there: 15 and 60 stay, and the 0 of ABC
    // is gone. Had another index been taken, the names would no longer fit their offsets.
    EXPECT_NE(xml.find("<key>TWMARKHOFFSETARRAYReference</key>\n\t<array>\n\t\t<string>15"
                       "</string>\n\t\t<string>60</string>\n\t</array>"),
              std::string::npos)
        << xml;
}

// Presses New without a choice and Edit with ABC chosen, and expects the edit window to open as a
// modal window both times.
TEST_F(WatermarkPlugIn, NewAndEditOpenTheEditWindowInTheDialog) {
    storeList({kABC});
    for (const std::string press :
         {"click Print #1006\n", "select Print #1003 ABC\nclick Print #1004\n"}) {
        // The two scripts have 18 and 41 characters, so each press gets a folder of its own and
        // cannot pass on the other's screenshot.
        const std::string shots = folder_ + "/shots" + std::to_string(press.size());
        std::filesystem::create_directories(shots);
        // Ends with quit instead of the print click, since the edit window is still open. That is
        // why printWith is not used here.
        std::ofstream(folder_ + "/script")
            << "wait Print\nselect Print panelMenu Watermark\n"
            << press << "wait \"Edit Watermark\"\nscreenshot \"Edit Watermark\"\nquit\n";
        run("/usr/bin/env", {"XDG_DATA_HOME=" + folder_ + "/user", "TMPDIR=" + folder_ + "/tmp",
                             "UI_SCRIPT=" + folder_ + "/script", "UI_SCREENSHOT_DIR=" + shots,
                             std::getenv("MFP_PRINT_DIALOG_HOST"), "--ppd", ppd_, "--printer-id",
                             "T", "--device-uri", "socket://127.0.0.1", "--destination", "file",
                             "--output", folder_ + "/out.pdf"});
        bool modal = false;
        for (const auto& entry : std::filesystem::directory_iterator(shots)) {
            // The window's title is part of the file's name, with the space written as an
            // underscore.
            modal =
                modal || entry.path().filename().string().ends_with("-Edit_Watermark-modal.png");
        }
        EXPECT_TRUE(modal) << press;
    }
}

// The eighteen arrays of T as plistutil shows the file, each with one element; the name's.
void expectOneStoredWatermark(const std::string& xml, const std::string& name) {
    // Spelled as the keys are in the stored file; "ANGEL" has to stay as it is or the search finds
    // nothing.
    const char* keys[] = {"NAME",  "TEXT",      "PATH",     "TYPE",    "RED",       "GREEN",
                          "BLUE",  "ALPHA",     "FONTNAME", "SIZE",    "ANGEL",     "DENSITY",
                          "SCALE", "SIZERADIO", "HOFFSET",  "VOFFSET", "HMMOFFSET", "VMMOFFSET"};
    for (const std::string key : keys) {
        // Just the name is compared. "[^<]*" takes any value, even an empty one, but cannot run on
        // into the next element.
        const std::string element = key == "NAME" ? name : "[^<]*";
        // The array must close right after its one string, so a second element makes the search
        // fail. The name goes into the pattern as it is and should hold no characters with a
        // meaning in a regular expression.
        const std::regex one("<key>TWMARK" + key + "ARRAYReference</key>\\s*<array>\\s*<string>" +
                             element + "</string>\\s*</array>");
        EXPECT_TRUE(std::regex_search(xml, one)) << key << "\n" << xml;
    }
}

// Makes the watermark Draft in the edit window twice, checks the job and the stored list after
// each run, and then measures the colours in a screenshot of the window.
TEST_F(WatermarkPlugIn, NewWatermarkIsStoredAndPrintedAndItsNameReplacedOnlyAfterAsking) {
    const std::string shots = folder_ + "/shots";
    std::filesystem::create_directories(shots);
    // #1006 opens the window from the panel. Inside it #2000 takes the name and #1002 the text.
    // Both are cleared first, so that the typed words are not added to what a field already holds.
    // The click on #1030 that accepts the window is left to the caller.
    const std::string newDraft =
        "click Print #1006\nwait \"Edit Watermark\"\n"
        "clear \"Edit Watermark\" #2000\ntype \"Edit Watermark\" #2000 Draft\n"
        "clear \"Edit Watermark\" #1002\ntype \"Edit Watermark\" #1002 DRAFT\n"
        "screenshot \"Edit Watermark\"\n";
    ::setenv("UI_SCREENSHOT_DIR", shots.c_str(), 1);
    // The dialog inherits the screenshot folder from this process. After #1030 the script goes on
    // to print, so the job shows that the new watermark is also the chosen one.
    const std::string dump = printWith(newDraft + "click \"Edit Watermark\" #1030\n");
    // The bytes of Draft: 44 72 61 66 74.
    EXPECT_EQ(entry(dump, "WMARKNameTicket"), "4472616674");
    EXPECT_EQ(entry(dump, "WMARKTextTicket"), "(DRAFT)");
    // The script sets no angle, so this is the value the edit window starts with.
    EXPECT_EQ(entry(dump, "WMARKAngleTicket"), "45");
    expectOneStoredWatermark(storedXml(), "Draft");

    // The same name again: the replace alert's OK keeps one watermark of it.
    const std::string again = printWith(newDraft + "alert OK\nclick \"Edit Watermark\" #1030\n");
    ::unsetenv("UI_SCREENSHOT_DIR");
    // The script gives the alert's answer before the click that raises the alert.
    EXPECT_EQ(entry(again, "WMARKNameTicket"), "4472616674");
    // A second record of the name would add an element to the arrays, which the pattern does not
    // accept.
    expectOneStoredWatermark(storedXml(), "Draft");

    // The window as the user saw it: the blue colour well and the preview's text in the 25%
    // blend of blue over white.
    std::string shot;
    // Both runs fill in the window alike, so it does not matter which screenshot is found last.
    for (const auto& file : std::filesystem::directory_iterator(shots)) {
        if (file.path().filename().string().find("Edit_Watermark-script") != std::string::npos) {
            shot = file.path();
        }
    }
    // The script below needs a file to open.
    ASSERT_FALSE(shot.empty());
    // Counts the pixels whose channels all lie within a tolerance of a colour. Pure blue is the
    // colour well. A quarter of blue over white leaves 0.75 x 255 = 191 in red and green and 255
    // in blue, the colour of the preview's text.
    const std::string counted = python(
        "import sys\nfrom PIL import Image\n"
        "im=Image.open(sys.argv[1]).convert('RGB');w,h=im.size;px=im.load()\n"
        "def count(c,t):\n"
        "  return sum(1 for y in range(h) for x in range(w)"
        " if all(abs(a-b)<=t for a,b in zip(px[x,y],c)))\n"
        "print(w,h,count((0,0,255),2),count((191,191,255),3))\n",
        {shot});
    std::istringstream numbers(counted);
    // Start at 0, so that output which cannot be read as numbers fails the checks below.
    int width = 0, height = 0, well = 0, blend = 0;
    numbers >> width >> height >> well >> blend;
    EXPECT_GE(width, 400) << counted;
    EXPECT_GE(height, 300) << counted;
    // Lower bounds, because the exact counts change with the font and the drawing of the controls.
    EXPECT_GT(well, 100) << counted;
    EXPECT_GT(blend, 20) << counted;
}

// The same entries on the way through a real queue: they are read from what the filter was given
// and not from the dialog's own dump.
TEST_F(WatermarkPlugIn, FilterOfAPrivateQueueReceivesTheEntriesAndCanReadThePicture) {
    std::string error;
    auto* scheduler = platform::print::testing::PrivateScheduler::shared(&error);
    ASSERT_NE(scheduler, nullptr) << error;
    std::string output;
    // The device is /dev/null, so the job passes through the filter and nothing is printed.
    // Without the queue no job could be made, hence the assertion.
    ASSERT_TRUE(scheduler->addQueue("T", "file:///dev/null", ppd_, &output)) << output;
    storeList(
        {kItIs, {"Photo", "photo.jpg", folder_ + "/photo.jpg", "1", "", "0", "0", "0", "0", "0"}});
    const std::string text = printToQueue(*scheduler, "select Print #1003 \"It's\"\n");
    EXPECT_EQ(entry(text, "WMARKNameTicket"), "49742773") << text;
    EXPECT_EQ(entry(text, "WMARKTextTicket"), "/40/73/116/39/115/41");
    // The same 108 points as in the dump of the first test.
    EXPECT_EQ(entry(text, "WMARKhOffsetTicket"), "108.00");

    const std::string picture = printToQueue(*scheduler, "select Print #1003 Photo\n");
    // Decoded as in the picture test; the file must still be there after the dialog has ended,
    // because the filter reads it later.
    const std::string bmp = unescaped(entry(picture, "WMARKFilePathTicket"));
    ASSERT_EQ(std::filesystem::path(bmp).parent_path(), folder_ + "/tmp") << picture;
    EXPECT_EQ(run("/usr/bin/stat", {"-c", "%a", bmp}), "644\n");
    // The filter's user, not the one who printed, reads it.
    if (::geteuid() == 0) {
        // runuser needs root, so this is checked just when the tests run as root. A BMP file
        // begins with "BM". Reading these two bytes as lp needs the file's mode and also passage
        // through both folders above it.
        EXPECT_EQ(run("/usr/sbin/runuser", {"-u", "lp", "--", "/usr/bin/head", "-c", "2", bmp}),
                  "BM");
    }
}

}  // namespace
